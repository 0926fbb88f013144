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
#include "untMagentoSOAPDravi.h"
#include "untMagentoSOAPFenwa.h"
#include "untMagentoSoap.h"
#include "untMagentoSoap_Tarsi.h"

namespace {

using magento::test::PhpSoapStore;
using magento::test::SchemaValidator;
namespace T = untMagentoSoap_Tarsi;
namespace F = untMagentoSOAPFenwa;
namespace S = untMagentoSoap;
namespace D = untMagentoSOAPDravi;

// Port name from the reference description's literal WS-I service; the RPC test passes its own V2
// port name to Start instead.
constexpr const char* kPort = "Mage_Api_Model_Server_Wsi_HandlerPort";

// Each test starts a PhpSoapStore and binds a RemoteInterface to it over HTTP. Every outgoing
// request message is recorded in sent_, so ExpectValidRequests can check the bodies after the
// calls have run.
class MagentoPeer : public ::testing::Test {
 protected:
  // Registers the bindings once for the suite, before any test asks the interface for a port type
  // with As<>.
  static void SetUpTestSuite() { magento::RegisterMagentoBindings(); }
  void SetUp() override {
    // Unavailable returns an empty string when the peer can run and otherwise the reason it
    // cannot. In that case the test is skipped rather than failed.
    if (std::string why = PhpSoapStore::Unavailable(); !why.empty())
      GTEST_SKIP() << "No SOAP peer: " << why;
  }
  // A store serving the description wsdl, and a remote interface bound to its port.
  void Start(const std::string& wsdl, const char* port) {
    // Kept so ExpectValidRequests builds its schema from the same description the store serves.
    wsdl_ = wsdl;
    // store_ is replaced, not reused, so Requests() holds only the calls of the current test.
    store_ = std::make_unique<PhpSoapStore>(wsdl);
    net::HttpClient client;
    // Bounds each call to the peer at 20 seconds, so a hung store fails the test instead of
    // blocking it.
    client.SetTimeout(std::chrono::seconds(20));
    rio_ =
        std::make_unique<soap::RemoteInterface>(std::make_unique<soap::HttpSoapTransport>(client));
    // The description is read from the store's own URL, so the service, port and endpoint come
    // from what the peer serves.
    rio_->SetWSDLLocation(store_->WsdlUrl());
    rio_->SetService("MagentoService");
    rio_->SetPort(port);
    // The hook sees each message before it is sent, including calls whose reply is a fault. sent_
    // therefore gets one entry per call, in call order.
    rio_->SetOnBeforeExecute([this](std::string_view, std::string& m) { sent_.push_back(m); });
  }
  // The literal tests all use the reference description and the WS-I port.
  void StartLiteral() { Start(magento::test::ReferenceWsdl(), kPort); }
  void ExpectValidRequests() {
    // Without xmllint the structural checks are skipped silently; the peer-side assertions above
    // them still run.
    if (!magento::test::ProgramAvailable("xmllint")) return;
    SchemaValidator schema(wsdl_);
    // ValidateBody returns an empty string when a body conforms and a report otherwise; the
    // offending message is printed on failure.
    for (const std::string& m : sent_) EXPECT_EQ(schema.ValidateBody(m), "") << m;
  }
  std::string wsdl_;
  std::unique_ptr<PhpSoapStore> store_;
  std::unique_ptr<soap::RemoteInterface> rio_;
  std::vector<std::string> sent_;
};

// Port is given as decltype(*port), which is a reference type, so Port& collapses to it. Login is
// the binding's own login request type, which differs in each namespace.
template <class Port, class Login>
std::string LogIn(Port& port, const std::string& key) {
  Login p;
  p.username() = "jovsync";
  p.apiKey() = key;
  // Returns the session id from the reply. A rejected key shows up as a soap::SoapFault thrown
  // from login, not as an empty result.
  return port.login(p)->result();
}

TEST_F(MagentoPeer, TarsiSessionAndDirectory) {
  StartLiteral();
  auto port = rio_->As<T::Mage_Api_Model_Server_Wsi_HandlerPortType>();
  try {
    // The template arguments are spelled out because Login cannot be deduced from the call.
    LogIn<decltype(*port), T::loginParam>(*port, "wrong-key");
    // This line is reached only if login returned normally; the catch below checks the peer's
    // fault text.
    ADD_FAILURE() << "a bad key must fail";
  } catch (const soap::SoapFault& f) {
    EXPECT_EQ(f.Message(), "Access denied.");
  }
  // The good key yields a fixed session id, which every later call in this test reuses.
  const std::string session = LogIn<decltype(*port), T::loginParam>(*port, "good-key");
  EXPECT_EQ(session, "SESSION-7f3a");

  T::directoryCountryListRequestParam countries;
  countries.sessionId() = session;
  auto c = port->directoryCountryList(countries);
  // Array results are sequences of pointers. The size is asserted first so the index reads below
  // stay in range.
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
  // An unknown country gives an empty list, not a fault.
  EXPECT_TRUE(port->directoryRegionList(regions)->result().empty());

  T::customerCustomerListRequestParam list;
  list.sessionId() = session;
  // filters is a pointer member, so it must be allocated before Setcomplex_filter is called
  // through it.
  list.filters() = std::make_unique<T::filters>();
  T::complexFilterArray conditions;
  conditions.push_back(std::make_unique<T::complexFilter>());
  conditions[0]->key() = "taxvat";
  conditions[0]->value() = std::make_unique<T::associativeEntity>();
  conditions[0]->value()->key() = "EQ";
  conditions[0]->value()->value() = "123.456.789-09";
  // Only complex_filter is set, so the request must carry no plain filter member; request 5 below
  // checks this.
  list.filters()->Setcomplex_filter(std::move(conditions));
  auto customers = port->customerCustomerList(list);
  ASSERT_EQ(customers->result().size(), 1u);
  EXPECT_EQ(customers->result()[0]->customer_id(), 12);
  // The _Specified flags tell whether the reply carried an optional member: customer_id came back,
  // lastname did not.
  EXPECT_TRUE(customers->result()[0]->customer_id_Specified());
  EXPECT_FALSE(customers->result()[0]->lastname_Specified());

  T::endSessionParam end;
  end.sessionId() = session;
  EXPECT_TRUE(port->endSession(end)->result());

  const auto requests = store_->Requests();
  // Seven requests in order: the rejected login, the good login, the country list, two region
  // lists, the customer list and endSession.
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(requests[0]["params"]["apiKey"], "wrong-key");
  const net::Json& filter =
      requests[5]["params"]["filters"]["complex_filter"]["complexObjectArray"];
  EXPECT_EQ(filter["key"], "taxvat");
  EXPECT_EQ(filter["value"]["key"], "EQ");
  EXPECT_EQ(filter["value"]["value"], "123.456.789-09");
  EXPECT_FALSE(requests[5]["params"]["filters"].contains("filter"));
  EXPECT_EQ(requests[6]["op"], "endSession");
  // The rejected login's body is validated too, since sent_ holds every call.
  ExpectValidRequests();
}

TEST_F(MagentoPeer, FenwaStoreInformationAndProductUpdate) {
  StartLiteral();
  // The same store and description serve this binding; only the generated port type differs.
  auto port = rio_->As<F::PortType>();
  const std::string session = LogIn<decltype(*port), F::loginParam>(*port, "good-key");

  F::storeListRequestParam stores;
  stores.sessionId() = session;
  auto s = port->storeList(stores);
  ASSERT_EQ(s->result().size(), 1u);
  EXPECT_EQ(s->result()[0]->name_(), "Loja");
  // is_active is numeric in this binding and compared with 1.
  EXPECT_EQ(s->result()[0]->is_active(), 1);

  F::magentoInfoRequestParam info;
  info.sessionId() = session;
  EXPECT_EQ(port->magentoInfo(info)->result()->magento_version(), "1.9.4.5");

  F::catalogProductUpdateRequestParam update;
  update.sessionId() = session;
  update.productId() = "SKU-1";
  update.productData() = std::make_unique<F::catalogProductCreateEntity>();
  update.productData()->Setprice("10.5");
  // An explicitly set empty weight is still sent, as an empty string (request 3 below), unlike
  // members that were never set.
  update.productData()->Setweight("");
  update.productData()->Setstock_data(std::make_unique<F::catalogInventoryStockItemUpdateEntity>());
  update.productData()->stock_data()->Setqty("3");
  // Zero counts as a set value: is_in_stock travels as 0.
  update.productData()->stock_data()->Setis_in_stock(0);
  EXPECT_TRUE(port->catalogProductUpdate(update)->result());

  F::directoryCountryListRequestParam expired;
  expired.sessionId() = "stale";
  // A stale session makes the peer fault, but the request is still recorded, so it becomes the
  // fifth of five.
  EXPECT_THROW(port->directoryCountryList(expired), soap::SoapFault);

  const auto requests = store_->Requests();
  // Five requests: login, store list, info, product update and the stale country list.
  ASSERT_EQ(requests.size(), 5u);
  // Request 3 is the product update.
  const net::Json& data = requests[3]["params"]["productData"];
  EXPECT_EQ(data["price"], "10.5");
  EXPECT_EQ(data["weight"], "");
  EXPECT_EQ(data["stock_data"]["qty"], "3");
  EXPECT_EQ(data["stock_data"]["is_in_stock"], 0);
  // name and manage_stock were never set, so they must not appear in the body at all.
  EXPECT_FALSE(data.contains("name"));
  EXPECT_FALSE(data["stock_data"].contains("manage_stock"));
  ExpectValidRequests();
}

// The operations the Magento connectors use, over the WS-I port of untMagentoSoap.
TEST_F(MagentoPeer, UntMagentoSoapRoundOfTheConnectorOperations) {
  StartLiteral();
  auto port = rio_->As<S::Mage_Api_Model_Server_Wsi_HandlerPortType>();
  const std::string session = LogIn<decltype(*port), S::loginParam>(*port, "good-key");
  ASSERT_EQ(session, "SESSION-7f3a");

  S::salesOrderListRequestParam list;
  list.sessionId() = session;
  list.filters() = std::make_unique<S::filters>();
  S::associativeArray pending;
  pending.push_back(std::make_unique<S::associativeEntity>());
  pending[0]->key() = "status";
  pending[0]->value() = "pending";
  // The plain filter (an associativeArray) is used here instead of complex_filter; request 1 below
  // must carry filter and no complex_filter.
  list.filters()->Setfilter(std::move(pending));
  auto orders = port->salesOrderList(list);
  ASSERT_EQ(orders->result().size(), 2u);
  EXPECT_EQ(orders->result()[1]->increment_id(), "100000032");
  // The reply omits grand_total for the second order, so its flag is false.
  EXPECT_FALSE(orders->result()[1]->grand_total_Specified());

  S::salesOrderInfoRequestParam info;
  info.sessionId() = session;
  info.orderIncrementId() = "100000031";
  auto order = port->salesOrderInfo(info);
  // o borrows from order, which stays alive for the rest of the test.
  const S::salesOrderEntity* o = order->result().get();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->customer_id(), "12");
  // Amounts in this binding are strings, compared exactly as the peer formats them, sign and four
  // decimals included.
  EXPECT_EQ(o->discount_amount(), "-5.0000");
  ASSERT_EQ(o->items().size(), 2u);
  EXPECT_EQ(o->items()[0]->sku(), "CAM-AZ-M");
  EXPECT_EQ(o->items()[0]->qty_ordered(), "2.0000");
  EXPECT_EQ(o->items()[0]->original_price(), "75.0000");
  EXPECT_EQ(o->items()[0]->name_(), "Camisa");
  EXPECT_FALSE(o->items()[1]->original_price_Specified());
  ASSERT_NE(o->payment(), nullptr);
  EXPECT_EQ(o->payment()->method(), "checkmo");
  EXPECT_EQ(o->shipping_address()->street(), "Rua das Flores, 10");

  S::customerCustomerInfoRequestParam customer;
  customer.sessionId() = session;
  customer.customerId() = 12;
  auto c = port->customerCustomerInfo(customer);
  EXPECT_EQ(c->result()->lastname(), "Souza");
  // confirmation was present in the reply and false, which differs from being absent.
  EXPECT_TRUE(c->result()->confirmation_Specified());
  EXPECT_FALSE(c->result()->confirmation());

  S::customerAddressListRequestParam addresses;
  addresses.sessionId() = session;
  addresses.customerId() = 12;
  auto a = port->customerAddressList(addresses);
  ASSERT_EQ(a->result().size(), 2u);
  // The street keeps its embedded newline through the reply.
  EXPECT_EQ(a->result()[0]->street(), "Rua das Flores, 10\nCentro");
  EXPECT_EQ(a->result()[0]->city(), "São Paulo");
  EXPECT_TRUE(a->result()[0]->is_default_billing());
  EXPECT_FALSE(a->result()[1]->postcode_Specified());

  S::catalogProductListRequestParam products;
  products.sessionId() = session;
  products.filters() = std::make_unique<S::filters>();
  S::associativeArray bySku;
  bySku.push_back(std::make_unique<S::associativeEntity>());
  bySku[0]->key() = "sku";
  bySku[0]->value() = "CAM-AZ-M";
  products.filters()->Setfilter(std::move(bySku));
  auto p = port->catalogProductList(products);
  ASSERT_EQ(p->result().size(), 1u);
  EXPECT_EQ(p->result()[0]->product_id(), "41");
  EXPECT_EQ(p->result()[0]->type_(), "simple");
  EXPECT_EQ(p->result()[0]->set_(), "4");
  // category_ids arrives as a list of strings and is compared whole.
  EXPECT_EQ(p->result()[0]->category_ids(), (S::ArrayOfString{"3", "5"}));

  S::catalogProductCreateRequestParam create;
  create.sessionId() = session;
  // type_ and set_ travel as type and set, as request 6 shows.
  create.type_() = "simple";
  create.set_() = "4";
  create.sku() = "CAM-VD-P";
  create.productData() = std::make_unique<S::catalogProductCreateEntity>();
  create.productData()->Setname_("Camisa verde");
  create.productData()->Setprice("79.90");
  create.productData()->Setstatus("1");
  create.productData()->Setstock_data(std::make_unique<S::catalogInventoryStockItemUpdateEntity>());
  create.productData()->stock_data()->Setqty("4");
  create.productData()->stock_data()->Setis_in_stock(1);
  // The peer returns the new product id as an integer.
  EXPECT_EQ(port->catalogProductCreate(create)->result(), 321);

  S::catalogProductUpdateRequestParam update;
  update.sessionId() = session;
  update.productId() = "41";
  update.productData() = std::make_unique<S::catalogProductCreateEntity>();
  // Only weight is set on this update; every other member is left out of the body.
  update.productData()->Setweight("0.3");
  EXPECT_TRUE(port->catalogProductUpdate(update)->result());

  S::catalogInventoryStockItemUpdateRequestParam stock;
  stock.sessionId() = session;
  stock.productId() = "41";
  stock.data() = std::make_unique<S::catalogInventoryStockItemUpdateEntity>();
  stock.data()->Setqty("7");
  // manage_stock set to 1 is sent, as request 8 checks.
  stock.data()->Setmanage_stock(1);
  EXPECT_EQ(port->catalogInventoryStockItemUpdate(stock)->result(), 1);

  S::catalogCategoryTreeRequestParam tree;
  tree.sessionId() = session;
  tree.parentId() = "1";
  auto t = port->catalogCategoryTree(tree);
  // The tree nests through children: the root, one child, then one grandchild named Camisas.
  ASSERT_EQ(t->result()->children().size(), 1u);
  ASSERT_EQ(t->result()->children()[0]->children().size(), 1u);
  EXPECT_EQ(t->result()->children()[0]->children()[0]->name_(), "Camisas");

  S::catalogProductAttributeOptionsRequestParam options;
  options.sessionId() = session;
  options.attributeId() = 92;
  auto opts = port->catalogProductAttributeOptions(options);
  ASSERT_EQ(opts->result().size(), 2u);
  EXPECT_EQ(opts->result()[1]->label_(), "Verde");
  EXPECT_EQ(opts->result()[1]->value(), "13");

  S::salesOrderShipmentCreateRequestParam ship;
  ship.sessionId() = session;
  ship.orderIncrementId() = "100000031";
  ship.itemsQty().push_back(std::make_unique<S::orderItemIdQty>());
  ship.itemsQty()[0]->order_item_id() = 1;
  // qty is set to 2 here and seen as 2 at request 11.
  ship.itemsQty()[0]->qty() = 2;
  ship.email() = 1;
  EXPECT_EQ(port->salesOrderShipmentCreate(ship)->result(), "200000007");

  S::salesOrderShipmentAddCommentRequestParam shipComment;
  shipComment.sessionId() = session;
  shipComment.shipmentIncrementId() = "200000007";
  // comment is set through its setter here. The shipment create above never set it, and request 11
  // checks that it is absent.
  shipComment.Setcomment("Rastreio BR123");
  shipComment.email() = "1";
  shipComment.includeInEmail() = "1";
  EXPECT_EQ(port->salesOrderShipmentAddComment(shipComment)->result(), 1);

  S::salesOrderAddCommentRequestParam comment;
  comment.sessionId() = session;
  comment.orderIncrementId() = "100000031";
  comment.status() = "processing";
  comment.Setcomment("Faturado");
  EXPECT_EQ(port->salesOrderAddComment(comment)->result(), 1);

  S::catalogProductDeleteRequestParam del;
  del.sessionId() = session;
  del.productId() = "41";
  EXPECT_EQ(port->catalogProductDelete(del)->result(), 1);

  S::endSessionParam end;
  end.sessionId() = session;
  EXPECT_TRUE(port->endSession(end)->result());

  const auto r = store_->Requests();
  // Sixteen requests, one for each call from login to endSession; none of them faulted.
  ASSERT_EQ(r.size(), 16u);
  // Every request on the WS-I port must carry the quoted empty action; a failing entry prints its
  // operation name.
  for (const net::Json& request : r) EXPECT_EQ(request["action"], "\"\"") << request["op"];
  // Request 1 is the order list, where the one-element filter array again appears as a single
  // object.
  EXPECT_EQ(r[1]["params"]["filters"]["filter"]["complexObjectArray"]["key"], "status");
  EXPECT_FALSE(r[1]["params"]["filters"].contains("complex_filter"));
  const net::Json& created = r[6]["params"];
  EXPECT_EQ(created["type"], "simple");
  EXPECT_EQ(created["set"], "4");
  EXPECT_EQ(created["productData"]["name"], "Camisa verde");
  EXPECT_EQ(created["productData"]["stock_data"]["is_in_stock"], 1);
  // store was never set on create, so it must be absent, and the same holds for description inside
  // productData.
  EXPECT_FALSE(created.contains("store"));
  EXPECT_FALSE(created["productData"].contains("description"));
  EXPECT_EQ(r[8]["params"]["data"]["manage_stock"], 1);
  EXPECT_EQ(r[11]["params"]["itemsQty"]["complexObjectArray"]["qty"], 2);
  // Request 11 is the shipment create, where comment was never set.
  EXPECT_FALSE(r[11]["params"].contains("comment"));
  // Request 13 is the order comment without notify; request 14 is the product delete without
  // identifierType.
  EXPECT_FALSE(r[13]["params"].contains("notify"));
  EXPECT_FALSE(r[14]["params"].contains("identifierType"));
  ExpectValidRequests();
}

// The same round over the RPC/encoded port of untMagentoSOAPDravi.
TEST_F(MagentoPeer, DraviRoundOfTheConnectorOperations) {
  // This uses the RPC/encoded description and the V2 port; this test does not call
  // ExpectValidRequests.
  Start(magento::test::RpcReferenceWsdl(), "Mage_Api_Model_Server_V2_HandlerPort");
  // RPC methods take the message parts as plain arguments and return the results directly, without
  // request or response objects.
  auto port = rio_->As<D::PortType>();
  EXPECT_THROW(port->login("jovsync", "wrong-key"), soap::SoapFault);
  const std::string session = port->login("jovsync", "good-key");
  ASSERT_EQ(session, "SESSION-7f3a");

  D::filters pending;
  D::complexFilterArray conditions;
  conditions.push_back(std::make_unique<D::complexFilter>());
  conditions[0]->key() = "status";
  conditions[0]->value() = std::make_unique<D::associativeEntity>();
  conditions[0]->value()->key() = "eq";
  conditions[0]->value()->value() = "pending";
  // pending is passed by pointer below, so it must live until salesOrderList returns.
  pending.Setcomplex_filter(std::move(conditions));
  D::salesOrderListEntityArray orders = port->salesOrderList(session, &pending);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0]->increment_id(), "100000031");
  EXPECT_EQ(orders[0]->grand_total(), "150.00");

  std::unique_ptr<D::salesOrderEntity> o = port->salesOrderInfo(session, "100000031");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->shipping_method(), "flatrate_flatrate");
  ASSERT_EQ(o->items().size(), 2u);
  EXPECT_EQ(o->items()[0]->discount_amount(), "5.0000");
  EXPECT_EQ(o->items()[1]->sku(), "MEIA");
  EXPECT_EQ(o->payment()->method(), "checkmo");
  // A nil return part decodes to a null pointer, while the id "1" on the next line makes the peer
  // fault.
  EXPECT_EQ(port->salesOrderInfo(session, "100000099"), nullptr);  // a nil return part
  EXPECT_THROW(port->salesOrderInfo(session, "1"), soap::SoapFault);

  // The empty braces pass an empty attribute list.
  std::unique_ptr<D::customerCustomerEntity> c = port->customerCustomerInfo(session, 12, {});
  EXPECT_EQ(c->email(), "ana@example.com");
  EXPECT_EQ(c->middlename(), "M.");
  EXPECT_FALSE(c->rg_Specified());

  D::customerAddressEntityArray addresses = port->customerAddressList(session, 12);
  ASSERT_EQ(addresses.size(), 2u);
  EXPECT_EQ(addresses[0]->postcode(), "01001-000");
  EXPECT_TRUE(addresses[1]->is_default_shipping());
  // is_default_shipping came back both present and true.
  EXPECT_TRUE(addresses[1]->is_default_shipping_Specified());

  D::filters bySku;
  D::associativeArray sku;
  sku.push_back(std::make_unique<D::associativeEntity>());
  sku[0]->key() = "sku";
  sku[0]->value() = "CAM-AZ-M";
  bySku.Setfilter(std::move(sku));
  // The trailing empty string fills the last parameter with an empty value.
  D::catalogProductEntityArray products = port->catalogProductList(session, &bySku, "");
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0]->type_(), "simple");
  EXPECT_EQ(products[0]->name_(), "Camisa");
  EXPECT_EQ(products[0]->website_ids(), (D::ArrayOfString{"1"}));

  // One product entity is built once and passed by pointer to both create and update.
  D::catalogProductCreateEntity product;
  product.Setname_("Camisa verde");
  product.Setprice("79.90");
  product.Setstatus("1");
  product.Setadditional_attributes(std::make_unique<D::catalogProductAdditionalAttributesEntity>());
  D::associativeArray single;
  single.push_back(std::make_unique<D::associativeEntity>());
  single[0]->key() = "cor";
  single[0]->value() = "verde";
  // single_data is a list of key/value pairs under additional_attributes; request 9 checks its
  // first value.
  product.additional_attributes()->Setsingle_data(std::move(single));
  EXPECT_EQ(port->catalogProductCreate(session, "simple", "4", "CAM-VD-P", &product, ""), 321);
  // The last argument becomes identifierType, seen as "sku" at request 10.
  EXPECT_TRUE(port->catalogProductUpdate(session, "41", &product, "", "sku"));

  D::catalogInventoryStockItemUpdateEntity stock;
  stock.Setqty("7");
  stock.Setis_in_stock(1);
  EXPECT_EQ(port->catalogInventoryStockItemUpdate(session, "41", &stock), 1);

  std::unique_ptr<D::catalogCategoryTree> tree = port->catalogCategoryTree(session, "1", "");
  ASSERT_EQ(tree->children().size(), 1u);
  EXPECT_EQ(tree->children()[0]->children()[0]->name_(), "Camisas");
  // level is numeric, 2 for the grandchild.
  EXPECT_EQ(tree->children()[0]->children()[0]->level(), 2);

  D::catalogAttributeOptionEntityArray options =
      port->catalogProductAttributeOptions(session, "92", "");
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0]->label_(), "Azul");

  D::orderItemIdQtyArray items;
  items.push_back(std::make_unique<D::orderItemIdQty>());
  items[0]->order_item_id() = 1;
  // qty is fractional on this port, and request 14 expects 2.5 to arrive unchanged.
  items[0]->qty() = 2.5;
  // The last three arguments become the comment, email and includeComment; request 14 shows email
  // 1 and includeComment 0.
  EXPECT_EQ(port->salesOrderShipmentCreate(session, "100000031", items, "Enviado", 1, 0),
            "200000007");
  EXPECT_TRUE(port->salesOrderShipmentAddComment(session, "200000007", "Rastreio", "1", "0"));
  EXPECT_TRUE(port->salesOrderAddComment(session, "100000031", "processing", "Faturado", "1"));
  EXPECT_TRUE(port->endSession(session));

  const auto r = store_->Requests();
  // Eighteen requests: both logins, the order list, three order infos (found, nil and fault),
  // customer, addresses, product list, create, update, stock, tree, options, shipment, two
  // comments and endSession.
  ASSERT_EQ(r.size(), 18u);
  for (const net::Json& request : r)
    EXPECT_EQ(request["action"], "\"urn:Action\"") << request["op"];
  EXPECT_EQ(r[0]["params"]["apiKey"], "wrong-key");
  // Arrays on this port are JSON arrays indexed from 0, unlike the single object the literal port
  // yields for one element.
  const net::Json& filter = r[2]["params"]["filters"]["complex_filter"][0];
  EXPECT_EQ(filter["key"], "status");
  EXPECT_EQ(filter["value"]["value"], "pending");
  EXPECT_FALSE(r[2]["params"]["filters"].contains("filter"));
  const net::Json& created = r[9]["params"];
  EXPECT_EQ(created["type"], "simple");
  EXPECT_EQ(created["set"], "4");
  EXPECT_EQ(created["sku"], "CAM-VD-P");
  EXPECT_EQ(created["productData"]["name"], "Camisa verde");
  EXPECT_EQ(created["productData"]["additional_attributes"]["single_data"][0]["value"], "verde");
  EXPECT_FALSE(created["productData"].contains("description"));
  EXPECT_EQ(r[10]["params"]["identifierType"], "sku");
  EXPECT_EQ(r[11]["params"]["data"]["is_in_stock"], 1);
  // Only qty and is_in_stock were set on the stock entity, so manage_stock must be absent.
  EXPECT_FALSE(r[11]["params"]["data"].contains("manage_stock"));
  const net::Json& shipped = r[14]["params"];
  EXPECT_EQ(shipped["itemsQty"][0]["qty"], 2.5);
  EXPECT_EQ(shipped["email"], 1);
  EXPECT_EQ(shipped["includeComment"], 0);
}

// Request bodies of more shapes, checked against the reference schema without a peer.
TEST(MagentoSchema, FenwaRequestsMatchTheReferenceSchema) {
  // This test needs only the description file and xmllint. No peer is started, so it runs where
  // the store cannot.
  if (magento::test::ReferenceWsdl().empty() || !magento::test::ProgramAvailable("xmllint"))
    GTEST_SKIP() << "No reference description under " << magento::test::SharedDir()
                 << " or no xmllint";
  // Registered directly, since this plain TEST has no fixture suite setup.
  magento::RegisterMagentoBindings();
  // The log is shared with the transport, so the bodies it records stay readable here after the
  // calls.
  auto log = std::make_shared<soap::FakeSoapTransport::Log>();
  soap::RemoteInterface rio(std::make_unique<soap::FakeSoapTransport>(log));
  // A fixed endpoint replaces the description lookup; the fake transport carries the send.
  rio.SetURL("http://127.0.0.1:1/api");
  auto port = rio.As<F::PortType>();
  // send runs one request builder. A SoapError from the call is swallowed so the remaining
  // builders still run.
  auto send = [&](auto call) {
    try {
      call();
    } catch (const soap::SoapError&) {
    }  // no reply queued: only the request matters here
  };
  send([&] {
    F::customerCustomerInfoRequestParam p;
    // An optional string list; both attributes must be written in a form the schema accepts.
    p.Setattributes({"email", "taxvat"});
    port->customerCustomerInfo(p);
  });
  send([&] {
    F::salesOrderListRequestParam p;
    p.filters() = std::make_unique<F::filters>();
    F::associativeArray a;
    a.push_back(std::make_unique<F::associativeEntity>());
    p.filters()->Setfilter(std::move(a));
    // complex_filter is explicitly set but empty, next to a one-entry filter whose key and value
    // keep their defaults.
    p.filters()->Setcomplex_filter({});
    port->salesOrderList(p);
  });
  send([&] {
    F::customerAddressCreateRequestParam p;
    p.addressData() = std::make_unique<F::customerAddressEntityCreate>();
    p.addressData()->Setstreet({"Rua A, 1", "Centro"});
    p.addressData()->Setis_default_billing(true);
    // Zero and true are set values and must still validate.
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
  // A default request with nothing set checks the minimal body.
  send([&] { port->salesOrderShipmentList(F::salesOrderShipmentListRequestParam{}); });
  // One body per call, including calls that threw.
  ASSERT_EQ(log->bodies.size(), 5u);
  SchemaValidator schema(magento::test::ReferenceWsdl());
  for (const std::string& body : log->bodies) EXPECT_EQ(schema.ValidateBody(body), "") << body;
  // An element the schema does not allow fails, as a check of the check.
  EXPECT_NE(
      schema.ValidateBody("<e:Envelope xmlns:e=\"x\"><e:Body><m:loginParam xmlns:m=\"urn:Magento\">"
                          "<apiKey/></m:loginParam></e:Body></e:Envelope>"),
      "");
}

// untMagentoSoap requests whose members travel under other names, against the schema.
TEST(MagentoSchema, UntMagentoSoapRequestsMatchTheReferenceSchema) {
  if (magento::test::ReferenceWsdl().empty() || !magento::test::ProgramAvailable("xmllint"))
    GTEST_SKIP() << "No reference description under " << magento::test::SharedDir()
                 << " or no xmllint";
  magento::RegisterMagentoBindings();
  auto log = std::make_shared<soap::FakeSoapTransport::Log>();
  soap::RemoteInterface rio(std::make_unique<soap::FakeSoapTransport>(log));
  rio.SetURL("http://127.0.0.1:1/api");
  // Uses the same fake-transport setup as the test above, but with the WS-I port type of this
  // binding.
  auto port = rio.As<S::Mage_Api_Model_Server_Wsi_HandlerPortType>();
  auto send = [&](auto call) {
    try {
      call();
    } catch (const soap::SoapError&) {
    }  // no reply queued: only the request matters here
  };
  send([&] {
    S::catalogProductAttributeMediaCreateRequestParam p;
    p.productId() = "41";
    p.data() = std::make_unique<S::catalogProductAttributeMediaCreateEntity>();
    // file_, name_ and label_ must be written as file, name and label, which the first fragment
    // below checks in order.
    p.data()->Setfile_(std::make_unique<S::catalogProductImageFileEntity>());
    p.data()->file_()->content() = "aGVsbG8=";
    p.data()->file_()->mime() = "image/png";
    p.data()->file_()->Setname_("foto");
    p.data()->Setlabel_("Frente");
    p.data()->Settypes({"image", "thumbnail"});
    port->catalogProductAttributeMediaCreate(p);
  });
  send([&] {
    S::catalogProductAttributeMediaRemoveRequestParam p;
    // A plain string member that also travels as file.
    p.file_() = "/f/o/foto.png";
    port->catalogProductAttributeMediaRemove(p);
  });
  send([&] {
    S::catalogProductLinkAssignRequestParam p;
    // type_ on the request and type_ on the link entity are both written as type.
    p.type_() = "related";
    p.Setdata(std::make_unique<S::catalogProductLinkEntity>());
    p.data()->Settype_("related");
    p.data()->Setset_("4");
    port->catalogProductLinkAssign(p);
  });
  send([&] {
    S::giftMessageForQuoteRequestParam p;
    p.giftMessage() = std::make_unique<S::giftMessageEntity>();
    p.giftMessage()->Setto_("Ana");
    p.giftMessage()->Setmessage_("Parabéns");
    port->giftMessageSetForQuote(p);
  });
  // One item with default fields, plus an email given as a string.
  send([&] {
    S::salesOrderInvoiceCreateRequestParam p;
    p.itemsQty().push_back(std::make_unique<S::orderItemIdQty>());
    p.Setemail("1");
    port->salesOrderInvoiceCreate(p);
  });
  send([&] {
    S::customerAddressCreateRequestParam p;
    p.addressData() = std::make_unique<S::customerAddressEntityCreate>();
    p.addressData()->Setstreet({"Rua A, 1", "Centro"});
    p.addressData()->Setis_default_shipping(false);
    port->customerAddressCreate(p);
  });
  // Six bodies, one per call.
  ASSERT_EQ(log->bodies.size(), 6u);
  SchemaValidator schema(magento::test::ReferenceWsdl());
  for (const std::string& body : log->bodies) EXPECT_EQ(schema.ValidateBody(body), "") << body;
  // Each fragment shows underscored members written under their plain element names, in the order
  // given.
  for (const char* part :
       {"<file><content>aGVsbG8=</content><mime>image/png</mime><name>foto</name>"
        "</file><label>Frente</label>",
        "<file>/f/o/foto.png</file>", "<type>related</type>",
        "<to>Ana</to><message>Parabéns</message>"}) {
    bool found = false;
    // found accumulates over all bodies, so a fragment may come from any of the calls.
    for (const std::string& body : log->bodies) found |= body.find(part) != std::string::npos;
    EXPECT_TRUE(found) << part;
  }
}

}  // namespace
