/*
 * Checks what RegisterMagentoBindings leaves in the SOAP type and interface registries and how the
 * registered records behave. It covers per-unit counts, the XML names of members and parameters
 * ending in an underscore, and the simple-type wrappers of the encoded port. It also checks which
 * members are written, how replies fill records and their Specified flags, and the order in which
 * an owned tree is freed. Two round trips go through a fake transport that logs bodies and
 * actions. Registration runs once per suite, so every test reads the same process-wide registries.
 */
#include "magento/MagentoBindings.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "net/soap/FakeSoapTransport.h"
#include "net/soap/InvokableRegistry.h"
#include "net/soap/RemoteInterface.h"
#include "net/soap/SoapError.h"
#include "net/soap/SoapReader.h"
#include "net/soap/SoapWriter.h"
#include "net/soap/TypeRegistry.h"
#include "untMagentoSOAPDravi.h"
#include "untMagentoSOAPFenwa.h"
#include "untMagentoSoap.h"
#include "untMagentoSoap_Tarsi.h"

namespace {

namespace T = untMagentoSoap_Tarsi;
namespace F = untMagentoSOAPFenwa;
namespace S = untMagentoSoap;
namespace D = untMagentoSOAPDravi;
using soap::RecordXml;

// Runs once before the suite's first test; the registries are process-wide, so all later tests see
// the registrations.
class MagentoBindings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { magento::RegisterMagentoBindings(); }
};

// Reads a record of type R from the XML of its element.
template <class R>
std::unique_ptr<R> Read(const std::string& xml) {
  // Parses the element text, reads it with the literal encoding into a fresh R and hands the
  // record to the caller; a parse failure is recorded, but the read still runs on the empty
  // document.
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str()));
  auto r = std::make_unique<R>();
  soap::SoapReader(doc, soap::Encoding::Literal).ReadRecord(doc.document_element(), *r);
  return r;
}

// Expected figures for one binding unit: classes is the unit's list of record types, the counts
// are checked against the type registry, and the port fields are checked against the interface
// entry found by iid.
struct UnitCounts {
  const char* unit;
  std::span<const soap::RecordType* const> classes;
  // extNames and itemNames count members with an external or array item name, destructors counts
  // types with ownsRecords set, and params counts the port's parameter entries.
  std::size_t classCount, arrays, operations, withOptions, extNames, itemNames, memberEntries,
      destructors, params;
  const char* iid;
  const char* soapAction;
  bool document;
};

TEST_F(MagentoBindings, RegistrationCountsOfTheFourPorts) {
  // The fourth unit is the only one with a SOAP action, with document false and with no types
  // carrying options; the other three declare an empty action.
  const UnitCounts units[] = {
      // 248 wrappers plus comprejunto and the array comprejuntoArray carry literal-param.
      {"untMagentoSoap_Tarsi", T::Classes(), 339, 62, 129, 250, 62, 114, 175, 120, 1,
       "{C02BACF8-EEE1-3E0C-81F2-05603908F0DE}", "", true},
      {"untMagentoSOAPFenwa", F::Classes(), 397, 64, 149, 297, 69, 127, 195, 137, 0,
       "{0952B232-FF88-2567-CFE1-036676CDCAAC}", "", true},
      // 216 wrappers and 71 records; 53 external names and 90 item names.
      {"untMagentoSoap", S::Classes(), 287, 49, 109, 216, 53, 90, 143, 96, 0,
       "{C02BACF8-EEE1-3E0C-81F2-05603908F0DF}", "", true},
      // 102 records and 12 wrappers of simple types; 10 parameter names.
      {"untMagentoSOAPDravi", D::Classes(), 114, 65, 152, 0, 59, 0, 59, 31, 10,
       "{0952B232-FF88-2567-CFE1-036676CDCAAB}", "urn:Action", false},
  };
  for (const UnitCounts& c : units) {
    SCOPED_TRACE(c.unit);
    // CountUnit counts by the unit name the types were registered under, while the span size
    // checks that Classes() lists exactly as many.
    const auto counts = soap::TypeRegistry::Instance().CountUnit(c.unit);
    EXPECT_EQ(counts.classes, c.classCount);
    EXPECT_EQ(c.classes.size(), c.classCount);
    EXPECT_EQ(counts.arrays, c.arrays);
    EXPECT_EQ(counts.withOptions, c.withOptions);
    EXPECT_EQ(counts.memberRegistrations, c.memberEntries);
    std::size_t ext = 0, items = 0, destructors = 0;
    for (const soap::RecordType* t : c.classes) {
      // ownsRecords adds as 0 or 1, so destructors ends as the number of types with it set.
      destructors += t->ownsRecords;
      // Walks every registered member of each type to count external and item names.
      for (const auto& [member, o] : soap::TypeRegistry::Instance().Find(*t)->members) {
        ext += !o.extName.empty();
        items += !o.arrayItemName.empty();
        // A member gets an external name exactly when its name ends in an underscore; for example,
        // name_ travels as name.
        EXPECT_EQ(member.back() == '_', !o.extName.empty()) << t->name << "." << member;
      }
    }
    EXPECT_EQ(ext, c.extNames);
    EXPECT_EQ(items, c.itemNames);
    EXPECT_EQ(destructors, c.destructors);
    // On a missing port, ASSERT_NE leaves the whole test, not just this unit.
    const soap::InterfaceEntry* port = soap::InvokableRegistry::Instance().Find(c.iid);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->info->operations.size(), c.operations);
    EXPECT_EQ(port->ns, "urn:Magento");
    EXPECT_EQ(port->encoding, "UTF-8");
    // login serves as one sample operation; only the fourth unit answers urn:Action.
    EXPECT_EQ(port->SoapAction("login"), c.soapAction);
    EXPECT_EQ(port->document, c.document);
    // literal must equal document: the first three ports are both, the fourth neither.
    EXPECT_EQ(port->literal, c.document);
    EXPECT_EQ(port->params.size(), c.params);
  }
  // Beyond the counts, Tarsi's compreJuntoList parameter carries complexObjectArray as its array
  // item name, and its comprejuntoArray type is flagged literal-param.
  const soap::InterfaceEntry* tarsi = soap::InvokableRegistry::Instance().Find(
      T::Mage_Api_Model_Server_Wsi_HandlerPortType::Info().iid);
  const soap::ParamEntry* p = tarsi->Param("compreJuntoList", "parameters");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Options().arrayItemName, "complexObjectArray");
  EXPECT_TRUE(
      soap::TypeRegistry::Instance().Find(T::array_types::comprejuntoArray)->options.literalParam);
}

// The parameters held with a trailing underscore travel under their XML names.
TEST_F(MagentoBindings, DraviParameterNames) {
  // Each Dravi parameter held with a trailing underscore is looked up by its C++ name and must
  // carry the XML name without the underscore.
  const soap::InterfaceEntry* dravi =
      soap::InvokableRegistry::Instance().Find(D::PortType::Info().iid);
  ASSERT_NE(dravi, nullptr);
  const struct {
    const char* op;
    const char* param;
    const char* xml;
  } names[] = {{"catalogProductCreate", "type_", "type"},
               {"catalogProductCreate", "set_", "set"},
               {"catalogProductAttributeMediaInfo", "file_", "file"},
               {"catalogProductAttributeMediaUpdate", "file_", "file"},
               {"catalogProductAttributeMediaRemove", "file_", "file"},
               {"catalogProductLinkList", "type_", "type"},
               {"catalogProductLinkAssign", "type_", "type"},
               {"catalogProductLinkUpdate", "type_", "type"},
               {"catalogProductLinkRemove", "type_", "type"},
               {"catalogProductLinkAttributes", "type_", "type"}};
  for (const auto& n : names) {
    const soap::ParamEntry* p = dravi->Param(n.op, n.param);
    ASSERT_NE(p, nullptr) << n.op << "." << n.param;
    EXPECT_EQ(p->extName, n.xml);
  }
  // The ten entries above match the port's ten parameter entries, so tier_price, which needs no
  // renaming, has none and Param returns null.
  EXPECT_EQ(dravi->Param("catalogProductAttributeTierPriceUpdate", "tier_price"), nullptr);
  // resourceFaults names the resource before the session.
  for (const soap::OperationInfo& op : D::PortType::Info().operations) {
    if (op.name == "resourceFaults") {
      EXPECT_EQ(op.params[0].name, "resourceName");
    }
  }
}

// The wrappers of SOAP-encoding simple types: registered in the encoding namespace under the
// simple type's name, the class ending in "2" found first, written with their value as text.
TEST_F(MagentoBindings, DraviSimpleTypeWrappers) {
  // Two classes map to each of string and int; both are registered under the same XML name, and
  // FindClass answers with the one ending in 2.
  auto& reg = soap::TypeRegistry::Instance();
  constexpr std::string_view enc = "http://schemas.xmlsoap.org/soap/encoding/";
  const struct {
    const soap::RecordType* type;
    const char* xmlName;
  } wrappers[] = {{&D::string_2::SoapType, "string"},  {&D::string_::SoapType, "string"},
                  {&D::int2::SoapType, "int"},         {&D::int_::SoapType, "int"},
                  {&D::boolean_::SoapType, "boolean"}, {&D::ID::SoapType, "ID"},
                  {&D::anyURI::SoapType, "anyURI"},    {&D::double_::SoapType, "double"}};
  for (const auto& w : wrappers) {
    const soap::TypeEntry* e = reg.Find(*w.type);
    ASSERT_NE(e, nullptr) << w.type->name;
    EXPECT_EQ(e->ns, enc);
    EXPECT_EQ(e->TypeName(), w.xmlName) << w.type->name;
  }
  // int_ has no external name of its own; its XML name comes from the entry's TypeName.
  EXPECT_EQ(reg.Find(D::int_::SoapType)->extName, "");
  EXPECT_EQ(reg.FindClass(enc, "string"), &D::string_2::SoapType);
  EXPECT_EQ(reg.FindClass(enc, "int"), &D::int2::SoapType);
  EXPECT_TRUE(D::string_::SoapType.DerivesFrom(D::string_2::SoapType));

  D::int_ value;
  value.Text() = 42;
  value.Setid("v1");
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("r");
  soap::SoapWriter w(root, soap::Encoding::Encoded);
  // An int_ value written under a member declared as int2 gets the simple type's xsi:type and its
  // id attribute, with the value as element text.
  w.WriteValue(root, {"n", soap::MemberKind::Record, &D::int2::SoapType, nullptr}, &value);
  std::ostringstream xml;
  // format_raw prints without indentation or newlines, so the comparison is exact.
  root.first_child().print(xml, "", pugi::format_raw);
  EXPECT_EQ(xml.str(), "<n xsi:type=\"SOAP-ENC:int\" id=\"v1\">42</n>");

  // Reading sets the id attribute and its Specified flag, while href, which is absent from the
  // element, stays unspecified.
  auto back = Read<D::string_2>("<s id=\"a\">texto</s>");
  EXPECT_EQ(back->Text(), "texto");
  EXPECT_TRUE(back->id_Specified());
  EXPECT_EQ(back->id(), "a");
  EXPECT_FALSE(back->href_Specified());
}

TEST_F(MagentoBindings, LikeNamedClassesOfTheTwoBindingsAreSeparate) {
  auto& reg = soap::TypeRegistry::Instance();
  // The like-named entities are separate types with separate registry entries that share one XML
  // name.
  EXPECT_NE(&T::catalogProductEntity::SoapType, &F::catalogProductEntity::SoapType);
  const soap::TypeEntry* t = reg.Find(T::catalogProductEntity::SoapType);
  const soap::TypeEntry* f = reg.Find(F::catalogProductEntity::SoapType);
  ASSERT_TRUE(t && f);
  EXPECT_NE(t, f);
  EXPECT_EQ(t->xmlName, f->xmlName);
  EXPECT_EQ(t->ns, "urn:Magento");
  // Tarsi's list entry has one member more than Fenwa's.
  EXPECT_EQ(T::catalogProductEntity::SoapType.members.size(),
            F::catalogProductEntity::SoapType.members.size() + 1);
}

TEST_F(MagentoBindings, LiteralParamOnWrappersAndComprejuntoOnly) {
  // literal-param is set on the request and response wrapper records and on comprejunto, and not
  // on plain records such as filters or comprejuntoProduct.
  EXPECT_TRUE(T::loginParam().Options().literalParam);
  EXPECT_TRUE(T::catalogattributerequestparam().Options().literalParam);
  EXPECT_TRUE(T::catalogAttributeResponseParam().Options().literalParam);
  EXPECT_TRUE(T::comprejunto().Options().literalParam);
  EXPECT_TRUE(F::storeListResponseParam().Options().literalParam);
  EXPECT_FALSE(T::filters().Options().literalParam);
  EXPECT_FALSE(F::catalogProductCreateEntity().Options().literalParam);
  for (const auto* t : {&T::filters::SoapType, &T::comprejuntoProduct::SoapType})
    EXPECT_FALSE(soap::TypeRegistry::Instance().Find(*t)->options.literalParam) << t->name;
}

TEST_F(MagentoBindings, SessionIdLeadsEveryRequestButLogin) {
  // Checks both document ports: startSession has no request record, login's first member is not
  // sessionId, and every other request starts with sessionId.
  for (const auto& ops : {T::Mage_Api_Model_Server_Wsi_HandlerPortType::Info().operations,
                          F::PortType::Info().operations}) {
    for (const soap::OperationInfo& op : ops) {
      if (op.name == "startSession") {
        EXPECT_EQ(op.request, nullptr);
        continue;
      }
      ASSERT_NE(op.request, nullptr) << op.name;
      const bool session = op.request->members[0].name == "sessionId";
      EXPECT_EQ(session, op.name != "login") << op.name;
    }
  }
}

// Each case builds a record, writes it with RecordXml and compares the XML text. Members appear in
// declaration order, whatever order they were set in. Optional members appear only once a setter
// ran, and required ones always appear. Names lose their trailing underscore.
TEST_F(MagentoBindings, OptionalElementsAreWrittenOnlyWhenAssigned) {
  struct Case {
    const char* what;
    std::function<std::string()> write;
    std::string xml;
  } cases[] = {
      {"filters without accessors", [] { return RecordXml(T::filters()); }, "<out/>"},
      {"filter and complex filter, filter first",
       [] {
         // complex_filter is set before filter but written after it, because the order follows the
         // declaration.
         F::filters f;
         F::complexFilterArray cf;
         cf.push_back(std::make_unique<F::complexFilter>());
         cf[0]->key() = "status";
         cf[0]->value() = std::make_unique<F::associativeEntity>();
         cf[0]->value()->key() = "in";
         cf[0]->value()->value() = "pending,processing";
         f.Setcomplex_filter(std::move(cf));
         F::associativeArray pairs;
         for (const char* k : {"status", "store_id"}) {
           pairs.push_back(std::make_unique<F::associativeEntity>());
           pairs.back()->key() = k;
         }
         f.Setfilter(std::move(pairs));
         return RecordXml(f);
       },
       "<out><filter><complexObjectArray><key>status</key><value/></complexObjectArray>"
       "<complexObjectArray><key>store_id</key><value/></complexObjectArray></filter>"
       "<complex_filter><complexObjectArray><key>status</key><value><key>in</key>"
       "<value>pending,processing</value></value></complexObjectArray></complex_filter></out>"},
      {"customer with four fields, in declaration order",
       [] {
         T::customerCustomerEntityToCreate c;
         c.Settaxvat("123");
         c.Setlastname("Silva");
         c.Setfirstname("Ana");
         c.Setemail("a@b.c");
         return RecordXml(c);
       },
       "<out><email>a@b.c</email><firstname>Ana</firstname><lastname>Silva</lastname>"
       "<taxvat>123</taxvat></out>"},
      {"zero, false and empty text are written once assigned",
       [] {
         // An assigned false, zero or empty text is still written, so the assignment decides, not
         // the value.
         F::customerAddressEntityCreate a;
         a.Setis_default_billing(false);
         a.Setregion_id(0);
         a.Setcity("");
         return RecordXml(a);
       },
       "<out><city/><region_id>0</region_id><is_default_billing>false</is_default_billing></out>"},
      {"required members always, also empty or zero",
       [] { return RecordXml(F::customerCustomerDeleteRequestParam()); },
       "<out><sessionId/><customerId>0</customerId></out>"},
      {"optional filters of a shipment list left out",
       [] { return RecordXml(T::salesOrderShipmentListRequestParam()); },
       "<out><sessionId/></out>"},
      {"underscore members travel without the underscore",
       [] {
         // type_ is written as type, and set and sku, which are required but unassigned, still
         // appear as empty elements.
         T::catalogProductCreateRequestParam p;
         p.type_() = "simple";
         p.productData() = std::make_unique<T::catalogProductCreateEntity>();
         // Setting price to empty text still writes it, as <price/>.
         p.productData()->Setname_("Camisa");
         p.productData()->Setprice("");
         p.productData()->Setstock_data(
             std::make_unique<T::catalogInventoryStockItemUpdateEntity>());
         p.productData()->stock_data()->Setis_in_stock(0);
         return RecordXml(p);
       },
       "<out><sessionId/><type>simple</type><set/><sku/><productData><name>Camisa</name>"
       "<price/><stock_data><is_in_stock>0</is_in_stock></stock_data></productData></out>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.write(), c.xml) << c.what;
}

TEST_F(MagentoBindings, ItemElementNamesOfTarsiConfigurableProducts) {
  // Record arrays name each item after the element's type, while the string array associated_skus
  // uses complexObjectArray.
  T::catalogProductCreateEntity p;
  T::dadosProdutosConfigurados variants;
  for (const char* id : {"11", "12"}) {
    variants.push_back(std::make_unique<T::dadoProdutoConfigurado>());
    variants.back()->Setproduto_id(id);
  }
  p.Setconfigurable_products_data(std::move(variants));
  T::dadosAtributosConfigurados attrs;
  attrs.push_back(std::make_unique<T::dadoAtributoConfigurado>());
  T::dadoAtributoConfiguradoValores values;
  values.push_back(std::make_unique<T::dadoAtributoConfiguradoValor>());
  values[0]->Setattribute_id(92);
  values[0]->Setlabel_("Azul");
  attrs[0]->Setvalues(std::move(values));
  p.Setconfigurable_attributes_data(std::move(attrs));
  p.Setassociated_skus({"A-1"});
  EXPECT_EQ(
      RecordXml(p),
      "<out><configurable_products_data><dadoProdutoConfigurado><produto_id>11</produto_id>"
      "</dadoProdutoConfigurado><dadoProdutoConfigurado><produto_id>12</produto_id>"
      "</dadoProdutoConfigurado></configurable_products_data><configurable_attributes_data>"
      "<dadoAtributoConfigurado><values><dadoAtributoConfiguradoValor><attribute_id>92"
      "</attribute_id><label>Azul</label></dadoAtributoConfiguradoValor></values>"
      "</dadoAtributoConfigurado></configurable_attributes_data>"
      "<associated_skus><complexObjectArray>A-1</complexObjectArray></associated_skus></out>");

  // These values repeat as sibling <values> elements with no wrapper, and the unassigned frontend
  // is written empty.
  T::catalogproductattributeoptions o;
  o.order() = 1;
  for (const char* a : {"Azul", "Verde"}) {
    o.values().push_back(std::make_unique<T::catalogproductattributevalues>());
    o.values().back()->admin() = a;
  }
  EXPECT_EQ(RecordXml(o),
            "<out><order>1</order><values><admin>Azul</admin><frontend/></values>"
            "<values><admin>Verde</admin><frontend/></values></out>");
}

TEST_F(MagentoBindings, RepliesFillUnderscoreMembersAndOnlyThePresentFlags) {
  // The reply's name, type and set elements fill name_, type_ and set_.
  auto e = Read<T::catalogProductEntity>(
      "<e><product_id>7</product_id><sku>X</sku><name>Camisa</name><set>4</set>"
      "<type>configurable</type><category_ids><complexObjectArray>3</complexObjectArray>"
      "</category_ids><website_ids/></e>");
  EXPECT_EQ(e->name_(), "Camisa");
  EXPECT_EQ(e->type_(), "configurable");
  EXPECT_EQ(e->set_(), "4");
  EXPECT_EQ(e->category_ids(), std::vector<std::string>{"3"});
  EXPECT_FALSE(e->updated_Specified());
  auto f = Read<F::existsFaltureEntity>("<f><code>1</code><message>Internal Error</message></f>");
  EXPECT_EQ(f->message_(), "Internal Error");
  // Flags follow presence, not content: customer_id 0 and the empty tipopessoa count as specified,
  // while the absent firstname and updated do not.
  auto c = Read<T::customerCustomerEntity>(
      "<c><customer_id>0</customer_id><email>a@b.c</email><tipopessoa/></c>");
  EXPECT_TRUE(c->customer_id_Specified());
  EXPECT_TRUE(c->email_Specified());
  EXPECT_TRUE(c->tipopessoa_Specified());
  EXPECT_FALSE(c->firstname_Specified());
  EXPECT_FALSE(c->updated_Specified());
}

// The destroy observer is a plain function pointer, so it reaches the collecting vector through
// this global while a test sets it.
std::vector<std::string>* trace = nullptr;
void Trace(const soap::TRemotable& r) {
  if (trace) trace->push_back(std::string(r.Type().name));
}

// Expected order: the filter's entity, then each complexFilter after its value entity, then
// filters and finally the request, so children go before their parent and siblings go in member
// order.
TEST_F(MagentoBindings, FreeingARequestFreesItsTreeDepthFirstInMemberOrder) {
  std::vector<std::string> seen;
  trace = &seen;
  soap::TRemotable::SetDestroyObserver(&Trace);
  {
    auto req = std::make_unique<T::customerCustomerListRequestParam>();
    req->filters() = std::make_unique<T::filters>();
    T::associativeArray pairs;
    pairs.push_back(std::make_unique<T::associativeEntity>());
    req->filters()->Setfilter(std::move(pairs));
    T::complexFilterArray conditions;
    for (int i = 0; i < 2; ++i) {
      conditions.push_back(std::make_unique<T::complexFilter>());
      conditions.back()->value() = std::make_unique<T::associativeEntity>();
    }
    req->filters()->Setcomplex_filter(std::move(conditions));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"associativeEntity", "associativeEntity",
                                            "complexFilter", "associativeEntity", "complexFilter",
                                            "filters", "customerCustomerListRequestParam"}));
  seen.clear();
  {
    auto resp = std::make_unique<F::customerCustomerListResponseParam>();
    for (int i = 0; i < 50; ++i)
      resp->result().push_back(std::make_unique<F::customerCustomerEntity>());
  }
  // Fifty entities plus the response itself give 51 notifications.
  EXPECT_EQ(seen.size(), 51u);
  // Both are reset so that later tests run untraced.
  soap::TRemotable::SetDestroyObserver(nullptr);
  trace = nullptr;
}

TEST_F(MagentoBindings, TarsiDirectResultsAndOptionalResult) {
  // Each reply is queued in the shared log before its call, and the log keeps every request body
  // sent.
  auto log = std::make_shared<soap::FakeSoapTransport::Log>();
  soap::RemoteInterface rio(std::make_unique<soap::FakeSoapTransport>(log));
  rio.SetURL("http://127.0.0.1:1/api");
  auto port = rio.As<T::Mage_Api_Model_Server_Wsi_HandlerPortType>();
  log->replies.push_back(
      {200, soap::ReplyEnvelope(
                "<ns1:compreJuntoListResponseParam><complexObjectArray><entity_id>1</entity_id>"
                "<type>x</type><status>true</status><products><complexObjectArray><name>P</name>"
                "</complexObjectArray></products></complexObjectArray></"
                "ns1:compreJuntoListResponseParam>")});
  // The list operation returns the array unwrapped from its response element.
  T::comprejuntoArray list = port->compreJuntoList(T::compreJuntoListRequestParam{});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->type_(), "x");
  EXPECT_TRUE(list[0]->status());
  EXPECT_EQ(list[0]->products()[0]->name_(), "P");
  log->replies.push_back(
      {200, soap::ReplyEnvelope(
                "<ns1:compreJuntoDeleteResponseParam>false</ns1:compreJuntoDeleteResponseParam>")});
  EXPECT_FALSE(port->compreJuntoDelete(T::compreJuntoDeleteRequestParam{}));
  log->replies.push_back({200, soap::ReplyEnvelope("<ns1:salesOrderListV2ResponseParam/>")});
  // An empty response element leaves result unspecified rather than failing.
  EXPECT_FALSE(port->salesOrderListV2(T::salesOrderListV2RequestParam{})->result_Specified());
  log->replies.push_back({200, soap::ReplyEnvelope("<ns1:startSessionResponseParam><result>s"
                                                   "</result></ns1:startSessionResponseParam>")});
  EXPECT_EQ(port->startSession()->result(), "s");
  // startSession sends an empty SOAP body.
  EXPECT_NE(log->bodies.back().find("<SOAP-ENV:Body/>"), std::string::npos);
}

// The store's two operations beyond the public service, as TMagentoDravi sends them.
TEST_F(MagentoBindings, DraviReservedQuantityAndStockAdd) {
  auto log = std::make_shared<soap::FakeSoapTransport::Log>();
  soap::RemoteInterface rio(std::make_unique<soap::FakeSoapTransport>(log));
  rio.SetURL("http://127.0.0.1:1/api");
  auto port = rio.As<D::PortType>();
  log->replies.push_back(
      {200, soap::ReplyEnvelope("<ns1:salesOrderReservedQtyResponse><result xsi:type=\"xsd:int\">"
                                "3</result></ns1:salesOrderReservedQtyResponse>")});
  EXPECT_EQ(port->salesOrderReservedQty("sid", 41), 3);
  D::catalogInventoryStockItemUpdateEntity stock;
  stock.Setqty("0");
  stock.Setis_in_stock(1);
  stock.Setmanage_stock(1);
  stock.Setuse_config_manage_stock(0);
  log->replies.push_back(
      {200, soap::ReplyEnvelope("<ns1:catalogInventoryStockItemAddResponse><result>1</result>"
                                "</ns1:catalogInventoryStockItemAddResponse>")});
  EXPECT_EQ(port->catalogInventoryStockItemAdd("sid", "41", &stock), 1);
  // One body per call, in call order.
  ASSERT_EQ(log->bodies.size(), 2u);
  EXPECT_NE(log->bodies[0].find("<ns1:salesOrderReservedQty><sessionId xsi:type=\"xsd:string\">"
                                "sid</sessionId><product_id xsi:type=\"xsd:int\">41</product_id>"
                                "</ns1:salesOrderReservedQty>"),
            std::string::npos)
      << log->bodies[0];
  EXPECT_NE(
      log->bodies[1].find(
          "<ns1:catalogInventoryStockItemAdd><sessionId xsi:type=\"xsd:string\">sid"
          "</sessionId><product xsi:type=\"xsd:string\">41</product><data "
          "xsi:type=\"ns1:catalogInventoryStockItemUpdateEntity\"><qty xsi:type=\"xsd:string\">"
          "0</qty><is_in_stock xsi:type=\"xsd:int\">1</is_in_stock><manage_stock "
          "xsi:type=\"xsd:int\">1</manage_stock><use_config_manage_stock "
          "xsi:type=\"xsd:int\">0</use_config_manage_stock></data>"
          "</ns1:catalogInventoryStockItemAdd>"),
      std::string::npos)
      << log->bodies[1];
  for (const std::string& action : log->actions) EXPECT_EQ(action, "urn:Action");
}

}  // namespace
