// The bindings against a real SOAP peer: PHP's SoapServer decoding the requests from the
// reference service description, as a store does.
#include <gtest/gtest.h>

#include "magento/MagentoBindings.h"
#include "magento/PhpSoapStore.h"
#include "net/HttpClient.h"
#include "net/soap/FakeSoapTransport.h"
#include "net/soap/HttpSoapTransport.h"
#include "net/soap/RemoteInterface.h"
#include "net/soap/SoapError.h"
#include "untMagentoSOAPFenwa.h"
#include "untMagentoSoap_Tarsi.h"

namespace {

using magento::test::PhpSoapStore;
using magento::test::SchemaValidator;
namespace T = untMagentoSoap_Tarsi;
namespace F = untMagentoSOAPFenwa;

constexpr const char* kPort = "Mage_Api_Model_Server_Wsi_HandlerPort";

class MagentoPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { magento::RegisterMagentoBindings(); }
  void SetUp() override {
    if (std::string why = PhpSoapStore::Unavailable(); !why.empty())
      GTEST_SKIP() << "No SOAP peer: " << why;
    store_ = std::make_unique<PhpSoapStore>(magento::test::ReferenceWsdl());
    net::HttpClient client;
    client.SetTimeout(std::chrono::seconds(20));
    rio_ =
        std::make_unique<soap::RemoteInterface>(std::make_unique<soap::HttpSoapTransport>(client));
    rio_->SetWSDLLocation(store_->WsdlUrl());
    rio_->SetService("MagentoService");
    rio_->SetPort(kPort);
    rio_->SetOnBeforeExecute([this](std::string_view, std::string& m) { sent_.push_back(m); });
  }
  void ExpectValidRequests() {
    if (!magento::test::ProgramAvailable("xmllint")) return;
    SchemaValidator schema(magento::test::ReferenceWsdl());
    for (const std::string& m : sent_) EXPECT_EQ(schema.ValidateBody(m), "") << m;
  }
  std::unique_ptr<PhpSoapStore> store_;
  std::unique_ptr<soap::RemoteInterface> rio_;
  std::vector<std::string> sent_;
};

template <class Port, class Login>
std::string LogIn(Port& port, const std::string& key) {
  Login p;
  p.username() = "jovsync";
  p.apiKey() = key;
  return port.login(p)->result();
}

TEST_F(MagentoPeer, TarsiSessionAndDirectory) {
  auto port = rio_->As<T::Mage_Api_Model_Server_Wsi_HandlerPortType>();
  try {
    LogIn<decltype(*port), T::loginParam>(*port, "wrong-key");
    ADD_FAILURE() << "a bad key must fail";
  } catch (const soap::SoapFault& f) {
    EXPECT_EQ(f.Message(), "Access denied.");
  }
  const std::string session = LogIn<decltype(*port), T::loginParam>(*port, "good-key");
  EXPECT_EQ(session, "SESSION-7f3a");

  T::directoryCountryListRequestParam countries;
  countries.sessionId() = session;
  auto c = port->directoryCountryList(countries);
  ASSERT_EQ(c->result().size(), 2u);
  EXPECT_EQ(c->result()[1]->name_(), "Portugal");
  EXPECT_EQ(c->result()[0]->iso3_code(), "BRA");

  T::directoryRegionListRequestParam regions;
  regions.sessionId() = session;
  regions.country() = "BR";
  auto r = port->directoryRegionList(regions);
  ASSERT_EQ(r->result().size(), 2u);
  EXPECT_EQ(r->result()[0]->name_(), "São Paulo");
  regions.country() = "XX";
  EXPECT_TRUE(port->directoryRegionList(regions)->result().empty());

  T::customerCustomerListRequestParam list;
  list.sessionId() = session;
  list.filters() = std::make_unique<T::filters>();
  T::complexFilterArray conditions;
  conditions.push_back(std::make_unique<T::complexFilter>());
  conditions[0]->key() = "taxvat";
  conditions[0]->value() = std::make_unique<T::associativeEntity>();
  conditions[0]->value()->key() = "EQ";
  conditions[0]->value()->value() = "123.456.789-09";
  list.filters()->Setcomplex_filter(std::move(conditions));
  auto customers = port->customerCustomerList(list);
  ASSERT_EQ(customers->result().size(), 1u);
  EXPECT_EQ(customers->result()[0]->customer_id(), 12);
  EXPECT_TRUE(customers->result()[0]->customer_id_Specified());
  EXPECT_FALSE(customers->result()[0]->lastname_Specified());

  T::endSessionParam end;
  end.sessionId() = session;
  EXPECT_TRUE(port->endSession(end)->result());

  const auto requests = store_->Requests();
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(requests[0]["params"]["apiKey"], "wrong-key");
  const net::Json& filter =
      requests[5]["params"]["filters"]["complex_filter"]["complexObjectArray"];
  EXPECT_EQ(filter["key"], "taxvat");
  EXPECT_EQ(filter["value"]["key"], "EQ");
  EXPECT_EQ(filter["value"]["value"], "123.456.789-09");
  EXPECT_FALSE(requests[5]["params"]["filters"].contains("filter"));
  EXPECT_EQ(requests[6]["op"], "endSession");
  ExpectValidRequests();
}

TEST_F(MagentoPeer, FenwaStoreInformationAndProductUpdate) {
  auto port = rio_->As<F::PortType>();
  const std::string session = LogIn<decltype(*port), F::loginParam>(*port, "good-key");

  F::storeListRequestParam stores;
  stores.sessionId() = session;
  auto s = port->storeList(stores);
  ASSERT_EQ(s->result().size(), 1u);
  EXPECT_EQ(s->result()[0]->name_(), "Loja");
  EXPECT_EQ(s->result()[0]->is_active(), 1);

  F::magentoInfoRequestParam info;
  info.sessionId() = session;
  EXPECT_EQ(port->magentoInfo(info)->result()->magento_version(), "1.9.4.5");

  F::catalogProductUpdateRequestParam update;
  update.sessionId() = session;
  update.productId() = "SKU-1";
  update.productData() = std::make_unique<F::catalogProductCreateEntity>();
  update.productData()->Setprice("10.5");
  update.productData()->Setweight("");
  update.productData()->Setstock_data(std::make_unique<F::catalogInventoryStockItemUpdateEntity>());
  update.productData()->stock_data()->Setqty("3");
  update.productData()->stock_data()->Setis_in_stock(0);
  EXPECT_TRUE(port->catalogProductUpdate(update)->result());

  F::directoryCountryListRequestParam expired;
  expired.sessionId() = "stale";
  EXPECT_THROW(port->directoryCountryList(expired), soap::SoapFault);

  const auto requests = store_->Requests();
  ASSERT_EQ(requests.size(), 5u);
  const net::Json& data = requests[3]["params"]["productData"];
  EXPECT_EQ(data["price"], "10.5");
  EXPECT_EQ(data["weight"], "");
  EXPECT_EQ(data["stock_data"]["qty"], "3");
  EXPECT_EQ(data["stock_data"]["is_in_stock"], 0);
  EXPECT_FALSE(data.contains("name"));
  EXPECT_FALSE(data["stock_data"].contains("manage_stock"));
  ExpectValidRequests();
}

// Request bodies of more shapes, checked against the reference schema without a peer.
TEST(MagentoSchema, FenwaRequestsMatchTheReferenceSchema) {
  if (magento::test::ReferenceWsdl().empty() || !magento::test::ProgramAvailable("xmllint"))
    GTEST_SKIP() << "No reference description under " << magento::test::SharedDir()
                 << " or no xmllint";
  magento::RegisterMagentoBindings();
  auto log = std::make_shared<soap::FakeSoapTransport::Log>();
  soap::RemoteInterface rio(std::make_unique<soap::FakeSoapTransport>(log));
  rio.SetURL("http://127.0.0.1:1/api");
  auto port = rio.As<F::PortType>();
  auto send = [&](auto call) {
    try {
      call();
    } catch (const soap::SoapError&) {
    }  // no reply queued: only the request matters here
  };
  send([&] {
    F::customerCustomerInfoRequestParam p;
    p.Setattributes({"email", "taxvat"});
    port->customerCustomerInfo(p);
  });
  send([&] {
    F::salesOrderListRequestParam p;
    p.filters() = std::make_unique<F::filters>();
    F::associativeArray a;
    a.push_back(std::make_unique<F::associativeEntity>());
    p.filters()->Setfilter(std::move(a));
    p.filters()->Setcomplex_filter({});
    port->salesOrderList(p);
  });
  send([&] {
    F::customerAddressCreateRequestParam p;
    p.addressData() = std::make_unique<F::customerAddressEntityCreate>();
    p.addressData()->Setstreet({"Rua A, 1", "Centro"});
    p.addressData()->Setis_default_billing(true);
    p.addressData()->Setregion_id(0);
    port->customerAddressCreate(p);
  });
  send([&] {
    F::catalogProductCreateRequestParam p;
    p.type_() = "simple";
    p.set_() = "4";
    p.productData() = std::make_unique<F::catalogProductCreateEntity>();
    p.productData()->Setname_("Camisa");
    p.Setstore("1");
    port->catalogProductCreate(p);
  });
  send([&] { port->salesOrderShipmentList(F::salesOrderShipmentListRequestParam{}); });
  ASSERT_EQ(log->bodies.size(), 5u);
  SchemaValidator schema(magento::test::ReferenceWsdl());
  for (const std::string& body : log->bodies) EXPECT_EQ(schema.ValidateBody(body), "") << body;
  // An element the schema does not allow fails, as a check of the check.
  EXPECT_NE(
      schema.ValidateBody("<e:Envelope xmlns:e=\"x\"><e:Body><m:loginParam xmlns:m=\"urn:Magento\">"
                          "<apiKey/></m:loginParam></e:Body></e:Envelope>"),
      "");
}

}  // namespace
