/*
 * Tests the SOAP runtime end to end against a fake transport, which records each request's URL,
 * action and body and answers from a queue of canned replies. One test pairs a fake HTTP server
 * with the real HTTP transport instead. The document and RPC bindings, registered once per suite,
 * supply the port classes. The tests cover writing (optional flags, text cleaning, array item
 * names, variants) and reading (local names, nil, references, direct results). They also cover the
 * error classes for faults and HTTP statuses, binding from a service description, the hooks, and
 * the order in which records are freed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>

#include "SoapRpcTestBinding.h"
#include "SoapTestBinding.h"
#include "fakes/FakePlatformServer.h"
#include "net/soap/HttpSoapTransport.h"
#include "net/soap/FakeSoapTransport.h"
#include "net/soap/RemoteInterface.h"
#include "net/soap/SoapEnvelope.h"
#include "net/soap/SoapError.h"
#include "net/soap/SoapReader.h"
#include "net/soap/SoapWriter.h"

namespace soap {
namespace {

namespace T = SoapTestBinding;
namespace R = SoapRpcTestBinding;

// Serialises one record on its own; for sample records the expected root is <out> with unqualified
// children.
std::string Write(const TRemotable& r) {
  return RecordXml(r);
}

class SoapRuntime : public ::testing::Test {
 protected:
  // Registration is process-wide, so it is done once for the suite; the HTTP test outside this
  // fixture registers for itself.
  static void SetUpTestSuite() {
    T::Register();
    R::Register();
  }
  // Each test gets a fresh log and a RemoteInterface with a fixed URL, so no service description
  // is read unless a test sets one up.
  void SetUp() override {
    log_ = std::make_shared<FakeSoapTransport::Log>();
    rio_ = std::make_unique<RemoteInterface>(std::make_unique<FakeSoapTransport>(log_));
    rio_->SetURL("http://127.0.0.1:1/soap");
  }
  // Wraps content in a full reply envelope; tests queue one reply per call and expect them
  // answered in the order queued.
  void Reply(const std::string& content, int status = 200) {
    log_->replies.push_back({status, ReplyEnvelope(content)});
  }
  std::shared_ptr<FakeSoapTransport::Log> log_;
  std::unique_ptr<RemoteInterface> rio_;
};

// Required members are always written, with their defaults when unset. An optional member appears
// only once its setter ran, even with an empty, zero or false value, so the Specified flag decides
// and not the value.
TEST_F(SoapRuntime, OptionalMembersAreWrittenOnlyOnceAssigned) {
  const std::string required =
      "<text/><count>0</count><ratio>0</ratio><small>0</small><flag>false</flag><name/>";
  struct Case {
    const char* what;
    std::function<void(T::sample&)> set;
    std::string body;
  } cases[] = {
      {"nothing assigned", [](T::sample&) {}, required},
      {"required values",
       [](T::sample& s) {
         s.text() = "a<b";
         s.count() = -3;
         s.flag() = true;
       },
       "<text>a&lt;b</text><count>-3</count><ratio>0</ratio><small>0</small><flag>true</flag>"
       "<name/>"},
      {"empty text", [](T::sample& s) { s.Setnote(""); }, required + "<note/>"},
      {"zero", [](T::sample& s) { s.Setqty(0); }, required + "<qty>0</qty>"},
      {"zero double", [](T::sample& s) { s.Setprice(0); }, required + "<price>0</price>"},
      {"false", [](T::sample& s) { s.Seton(false); }, required + "<on>false</on>"},
      {"underscore member", [](T::sample& s) { s.Setfile_("f.jpg"); },
       required + "<file>f.jpg</file>"},
      {"empty array", [](T::sample& s) { s.Setpairs({}); }, required + "<pairs/>"},
      {"text array",
       [](T::sample& s) {
         // An empty string in a text array still gives an item element, so the item count
         // survives.
         s.Setlines({"a", ""});
       },
       required + "<lines><complexObjectArray>a</complexObjectArray><complexObjectArray/>"
                  "</lines>"},
      {"record", [](T::sample& s) { s.Setchild(std::make_unique<T::pair>()); },
       required + "<child><key/><value/></child>"},
  };
  // Each case starts from a fresh sample, so no case sees another's assignments; the label names a
  // failing case.
  for (const Case& c : cases) {
    T::sample s;
    c.set(s);
    EXPECT_EQ(Write(s), "<out>" + c.body + "</out>") << c.what;
  }
}

// A store's XML parser refuses the whole call for one byte that is not UTF-8 or one
// character XML 1.0 forbids: every text leaves valid.
TEST_F(SoapRuntime, TextLeavesAsValidXml10Utf8) {
  // Each pair is raw input and the text expected on the wire. The output is cut at the first
  // </text> so only that element is compared, and parsing the whole output checks it is
  // well-formed.
  const std::pair<std::string, std::string> cases[] = {
      {"Caf\xE9 \x80 5", "Café € 5"},                   // Windows-1252 bytes
      {"a\x0C" "b\x01\x1F\x7F" "c", "ab\x7F" "c"},         // control characters
      {"tab\tline\n", "tab\tline\n"},                      // allowed ones
      {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "abc"},          // U+FFFE, U+FFFF
      {"ação \xF0\x9F\x98\x80", "ação \xF0\x9F\x98\x80"},  // valid UTF-8 kept
      {"fim\xC3", "fimÃ"},                               // a sequence cut short
      {"\xC0\xAF", "À¯"},                                // an overlong form
  };
  for (const auto& [text, sent] : cases) {
    T::sample s;
    s.text() = text;
    const std::string xml = Write(s);
    EXPECT_EQ(xml.substr(0, xml.find("</text>")), "<out><text>" + sent) << text;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << text;
  }
  // Variant map keys and values are cleaned the same way as member texts.
  T::sample s;
  s.Setany(Variant::Map{{"n\xE3o\x0C", std::string("\x0Bv\xE1lido")}});
  const std::string xml = Write(s);
  EXPECT_NE(xml.find(">não</key>"), std::string::npos) << xml;
  EXPECT_NE(xml.find(">válido</value>"), std::string::npos) << xml;
}

// A reply declared ISO-8859-1 is decoded once, whether the HTTP layer converted it (the
// Content-Type says so) or the XML reader does (only the declaration says so).
TEST(SoapHttp, Latin1RepliesAreDecodedOnce) {
  T::Register();
  fakes::FakePlatformServer store;
  // The standard reply with its UTF-8 declaration cut off the front and a Latin-1 one put in its
  // place.
  const std::string envelope =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
      ReplyEnvelope("<ns1:loginResponseParam><result>S\xE3o</result></ns1:loginResponseParam>")
          .substr(std::string_view("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size());
  // The same bytes are served with and without a charset in the Content-Type; both runs must give
  // one decoded result.
  for (const char* type : {"text/xml; charset=ISO-8859-1", "text/xml"}) {
    store.On("POST", "/soap", {200, envelope, type});
    RemoteInterface rio(std::make_unique<HttpSoapTransport>());
    rio.SetURL(store.BaseUrl() + "/soap");
    T::loginParam p;
    p.username() = "api";
    EXPECT_EQ(rio.As<T::TestPortType>()->login(p)->result(), "São") << type;
  }
}

// Two array forms: a registered item name, where named writes entry items, and an unbounded
// member, where loose repeats its own element per item with no wrapper.
TEST_F(SoapRuntime, ArraysUseTheirRegisteredItemNamesOrRepeatInline) {
  T::sample s;
  T::pairArray two;
  for (const char* k : {"k1", "k2"}) {
    auto p = std::make_unique<T::pair>();
    p->key() = k;
    two.push_back(std::move(p));
  }
  T::namedArray named;
  named.push_back(std::make_unique<T::pair>());
  s.Setnamed(std::move(named));
  s.loose() = std::move(two);
  EXPECT_EQ(Write(s),
            "<out><text/><count>0</count><ratio>0</ratio><small>0</small><flag>false</flag>"
            "<name/><named><entry><key/><value/></entry></named>"
            "<loose><key>k1</key><value/></loose><loose><key>k2</key><value/></loose></out>");
}

// A literal-param request is the body's first element, in the port's namespace with unqualified
// members. It goes out with an empty action, and the declaration says UTF-8.
TEST_F(SoapRuntime, RequestIsTheWrapperElementWithUnqualifiedMembers) {
  Reply("<ns1:loginResponseParam><result>sess</result></ns1:loginResponseParam>");
  auto port = rio_->As<T::TestPortType>();
  T::loginParam p;
  p.username() = "api";
  p.apiKey() = "key";
  EXPECT_EQ(port->login(p)->result(), "sess");
  ASSERT_EQ(log_->bodies.size(), 1u);
  EXPECT_EQ(log_->actions[0], "");
  EXPECT_EQ(log_->urls[0], "http://127.0.0.1:1/soap");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(log_->bodies[0].c_str()));
  pugi::xml_node env = doc.document_element();
  EXPECT_STREQ(env.name(), "SOAP-ENV:Envelope");
  pugi::xml_node wrapper = env.child("SOAP-ENV:Body").first_child();
  EXPECT_EQ(NamespaceOf(wrapper, Prefix(wrapper.name())), "urn:Test");
  EXPECT_EQ(LocalName(wrapper.name()), "loginParam");
  std::ostringstream s;
  wrapper.print(s, "", pugi::format_raw);
  EXPECT_EQ(s.str(),
            "<ns1:loginParam><username>api</username><apiKey>key</apiKey></ns1:loginParam>");
  EXPECT_NE(log_->bodies[0].find("encoding=\"UTF-8\""), std::string::npos);
}

// One reply uses every leniency the reader allows: a foreign prefix, unknown elements at any
// depth, and members out of order. It also has blanks around a number but kept in text, an
// exponent double, an entity, and array children of the wrong name.
TEST_F(SoapRuntime, ReplyIsReadByLocalNameSkippingUnknownElementsAndBlanks) {
  Reply(R"(<m:echoResponseParam xmlns:m="urn:Test">
      <unknown><deep>x</deep></unknown>
      <result>
        <text> keep  blanks </text>
        <count>
          12
        </count>
        <ratio>2.5E1</ratio>
        <name>Sul &amp; Norte</name>
        <extra>ignored</extra>
        <qty>0</qty>
        <file>img.png</file>
        <pairs>
          <complexObjectArray><key>a</key><value>1</value></complexObjectArray>
          <other><key>no</key></other>
          <complexObjectArray><value>2</value><key>b</key></complexObjectArray>
        </pairs>
        <lines/>
        <loose><key>x</key></loose>
        <loose><key>y</key></loose>
        <child xsi:nil="true"/>
      </result>
    </m:echoResponseParam>)");
  auto port = rio_->As<T::TestPortType>();
  T::echoRequestParam req;
  req.data() = std::make_unique<T::sample>();
  auto resp = port->echo(req);
  const T::sample* s = resp->result().get();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->text(), " keep  blanks ");
  EXPECT_EQ(s->count(), 12);
  EXPECT_DOUBLE_EQ(s->ratio(), 25);
  EXPECT_EQ(s->name_(), "Sul & Norte");
  // Presence, not value, sets the flag: qty is specified with 0, while the absent note and price
  // stay unspecified.
  EXPECT_TRUE(s->qty_Specified());
  EXPECT_EQ(s->qty(), 0);
  EXPECT_FALSE(s->note_Specified());
  EXPECT_FALSE(s->price_Specified());
  EXPECT_TRUE(s->file_Specified());
  EXPECT_EQ(s->file_(), "img.png");
  ASSERT_EQ(s->pairs().size(), 2u);
  EXPECT_EQ(s->pairs()[1]->key(), "b");
  EXPECT_EQ(s->pairs()[1]->value(), "2");
  EXPECT_TRUE(s->lines_Specified());
  EXPECT_TRUE(s->lines().empty());
  ASSERT_EQ(s->loose().size(), 2u);
  EXPECT_EQ(s->loose()[1]->key(), "y");
  // A nil record child is specified and null at once.
  EXPECT_TRUE(s->child_Specified());
  EXPECT_EQ(s->child(), nullptr);
}

// A fault raises SoapFault whatever the status. Any other body with a status of 300 or more raises
// SoapHttpStatus with a bounded excerpt, e.g. 400 bytes give 300 of them plus the total. An
// unparsable or non-envelope 200 reply raises plain SoapError.
TEST_F(SoapRuntime, FaultsAndTransportErrorsRaise) {
  const std::string fault =
      "<SOAP-ENV:Fault><faultcode>2</faultcode><faultstring>Access denied.</faultstring>"
      "</SOAP-ENV:Fault>";
  struct Case {
    int status;
    std::string body;
    std::string message;
    bool isFault;
  } cases[] = {
      {500, ReplyEnvelope(fault), "Access denied.", true},
      {200, ReplyEnvelope(fault), "Access denied.", true},
      {502, "<html>Bad gateway</html>",
       "HTTP status 502 from http://127.0.0.1:1/soap: <html>Bad gateway</html>", false},
      {500, std::string(400, 'x'),
       "HTTP status 500 from http://127.0.0.1:1/soap: " + std::string(300, 'x') +
           " [... 400 bytes]",
       false},
      {200, "<html>", "Unreadable reply", false},
      {200, "<a/>", "The reply is not a SOAP envelope", false},
  };
  auto port = rio_->As<T::TestPortType>();
  for (const Case& c : cases) {
    // Queued directly rather than through Reply, because most bodies here must not be wrapped in
    // an envelope.
    log_->replies.push_back({c.status, c.body});
    try {
      port->login(T::loginParam{});
      ADD_FAILURE() << c.message;
    } catch (const SoapFault& f) {
      EXPECT_TRUE(c.isFault);
      EXPECT_EQ(f.Message(), c.message);
      EXPECT_EQ(f.FaultCode(), "2");
    } catch (const SoapError& e) {
      EXPECT_FALSE(c.isFault);
      // Only the start is compared, since parse errors append the parser's own description.
      EXPECT_EQ(e.Message().substr(0, c.message.size()), c.message);
      // SoapHttpStatus must appear exactly for the cases with a status of 300 or more that reach
      // this handler.
      EXPECT_EQ(dynamic_cast<const SoapHttpStatus*>(&e) != nullptr, c.status >= 300) << c.message;
    }
  }
}

// The endpoint is looked up lazily: across two calls the description is fetched once, and the
// named port's address is the POST target. startSession sends no request record, so the body is
// empty.
TEST_F(SoapRuntime, BindsThePortFromTheServiceDescription) {
  log_->wsdl = R"(<definitions xmlns="http://schemas.xmlsoap.org/wsdl/"
      xmlns:soap="http://schemas.xmlsoap.org/wsdl/soap/">
      <service name="MagentoService"><port name="TestPort">
      <soap:address location="http://127.0.0.1:2/index.php/api/v2_soap/index/"/>
      </port></service></definitions>)";
  RemoteInterface rio(std::make_unique<FakeSoapTransport>(log_));
  rio.SetWSDLLocation("http://127.0.0.1:2/index.php/api/v2_soap/?wsdl=1");
  rio.SetService("MagentoService");
  rio.SetPort("TestPort");
  auto port = rio.As<T::TestPortType>();
  Reply("<ns1:startSessionResponseParam><result>s</result></ns1:startSessionResponseParam>");
  Reply("<ns1:startSessionResponseParam><result>t</result></ns1:startSessionResponseParam>");
  EXPECT_EQ(port->startSession()->result(), "s");
  EXPECT_EQ(port->startSession()->result(), "t");
  EXPECT_EQ(log_->gets,
            std::vector<std::string>{"http://127.0.0.1:2/index.php/api/v2_soap/?wsdl=1"});
  EXPECT_EQ(log_->urls[0], "http://127.0.0.1:2/index.php/api/v2_soap/index/");
  EXPECT_NE(log_->bodies[0].find("<SOAP-ENV:Body/>"), std::string::npos) << log_->bodies[0];

  // A port name absent from the description ends in SoapError by the first call.
  RemoteInterface unbound(std::make_unique<FakeSoapTransport>(log_));
  unbound.SetWSDLLocation("http://127.0.0.1:2/?wsdl");
  unbound.SetService("MagentoService");
  unbound.SetPort("NoSuchPort");
  EXPECT_THROW(unbound.As<T::TestPortType>()->startSession(), SoapError);
}

// The before-hook sees the request text and its edit is what gets posted; the after-hook sees the
// reply; both are given the operation name.
TEST_F(SoapRuntime, HooksSeeEveryRequestAndReply) {
  std::vector<std::string> seen;
  rio_->SetOnBeforeExecute([&](std::string_view op, std::string& request) {
    seen.push_back(std::string(op) + ">" +
                   std::to_string(request.find("<apiKey>k</apiKey>") != std::string::npos));
    // 22 is the length of "<username>u</username>" (10 + 1 + 11), so the replacement swaps exactly
    // that element.
    request.replace(request.find("<username>u</username>"), 22, "<username>v</username>");
  });
  rio_->SetOnAfterExecute([&](std::string_view op, std::string& reply) {
    seen.push_back(std::string(op) + "<" +
                   std::to_string(reply.find("<result>r</result>") != std::string::npos));
  });
  Reply("<ns1:loginResponseParam><result>r</result></ns1:loginResponseParam>");
  T::loginParam p;
  p.username() = "u";
  p.apiKey() = "k";
  rio_->As<T::TestPortType>()->login(p);
  EXPECT_EQ(seen, (std::vector<std::string>{"login>1", "login<1"}));
  EXPECT_NE(log_->bodies[0].find("<username>v</username>"), std::string::npos);
}

// Direct results: a boolean from the content's text, a record read from the content element
// itself, and an array of the content's children of the registered item name. An empty response
// leaves its optional member unspecified.
TEST_F(SoapRuntime, DirectResultsAreReadAsTheirTypes) {
  auto port = rio_->As<T::TestPortType>();
  T::flagItRequestParam f;
  Reply("<ns1:flagItResponseParam>true</ns1:flagItResponseParam>");
  EXPECT_TRUE(port->flagIt(f));
  Reply("<ns1:getDirectResponseParam><id>7</id></ns1:getDirectResponseParam>");
  EXPECT_EQ(port->getDirect(T::getDirectRequestParam{})->id(), 7);
  Reply(
      "<ns1:listDirectResponseParam><row><id>1</id></row><complexObjectArray><id>9</id>"
      "</complexObjectArray><row><id>2</id></row></ns1:listDirectResponseParam>");
  T::directArray list = port->listDirect(T::listDirectRequestParam{});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->id(), 2);
  Reply("<ns1:maybeResponseParam/>");
  EXPECT_FALSE(port->maybe(T::maybeRequestParam{})->result_Specified());
}

// literalParam is set by the constructors of request and response classes and of the direct
// record; plain member records keep default options.
TEST_F(SoapRuntime, LiteralParamOptionComesWithConstruction) {
  EXPECT_TRUE(T::loginParam().Options().literalParam);
  EXPECT_TRUE(T::maybeResponseParam().Options().literalParam);
  EXPECT_TRUE(T::direct().Options().literalParam);
  EXPECT_EQ(T::pair().Options(), SerializationOptions{});
  EXPECT_EQ(T::sample().Options(), SerializationOptions{});
}

// A file-scope pointer, because the destroy observer is a plain function pointer with no context;
// it is nulled afterwards so later destructions are not recorded.
std::vector<const TRemotable*>* trace = nullptr;
void Trace(const TRemotable& r) {
  if (trace) trace->push_back(&r);
}

// Expected order: the three list items in order, then the record members in member order, then the
// holder itself.
TEST_F(SoapRuntime, DestroyingFreesArraysItemByItemThenRecordsThenItself) {
  std::vector<const TRemotable*> seen;
  trace = &seen;
  TRemotable::SetDestroyObserver(&Trace);
  auto h = std::make_unique<T::holder>();
  std::vector<const TRemotable*> want;
  for (int i = 0; i < 3; ++i) {
    h->list().push_back(std::make_unique<T::pair>());
    want.push_back(h->list().back());
  }
  h->first() = std::make_unique<T::pair>();
  want.push_back(h->first().get());
  auto second = std::make_unique<T::pair>();
  want.push_back(second.get());
  // Setsecond hands back the record it replaced, null the first time. The replaced record then
  // belongs to the test, not the holder, so the expected list swaps it for the replacement.
  EXPECT_EQ(h->Setsecond(std::move(second)), nullptr);
  auto replacement = std::make_unique<T::pair>();
  const TRemotable* kept = replacement.get();
  std::unique_ptr<T::pair> previous = h->Setsecond(std::move(replacement));
  EXPECT_EQ(previous.get(), want.back());
  want.back() = kept;
  want.push_back(h.get());
  h.reset();
  EXPECT_EQ(seen, want);
  seen.clear();
  // A temporary holder whose first member is only read, never set, frees nothing but itself.
  T::holder().first();
  EXPECT_EQ(seen.size(), 1u);  // nothing owned, only itself
  TRemotable::SetDestroyObserver(nullptr);
  trace = nullptr;
}

// A variant map round-trips: every key and value is written with xsi:type, then read back and
// compared whole.
TEST_F(SoapRuntime, VariantsTravelWithTheirTypes) {
  T::sample s;
  s.Setany(Variant::Map{{"sku", "A1"}, {"qty", 2}, {"list", Variant::List{true, 1.5, Variant()}}});
  const std::string xml = Write(s);
  EXPECT_NE(xml.find("<key xsi:type=\"xsd:string\">qty</key><value xsi:type=\"xsd:int\">2</value>"),
            std::string::npos)
      << xml;
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(("<r xmlns:xsi=\"x\" xmlns:xsd=\"y\" xmlns:SOAP-ENC=\"z\" "
                               "xmlns:ns1=\"w\">" +
                               xml + "</r>")
                                  .c_str()));
  T::sample back;
  // The added root declares the prefixes the fragment uses so it parses standalone; the reader is
  // handed the <out> record element beneath it.
  SoapReader(doc, Encoding::Literal).ReadRecord(doc.first_child().first_child(), back);
  EXPECT_EQ(back.any(), s.any());
}

// Stray has a class description but is never registered, so the writer refuses it.
class Stray : public TRemotable {
 public:
  Stray() : TRemotable(SoapType) {}
  static const RecordType SoapType;
};
const RecordType Stray::SoapType = MakeRecordType<Stray>("Stray", "none", {}, &NoFields, false);

TEST_F(SoapRuntime, UnregisteredTypesCannotBeWritten) {
  EXPECT_THROW(Write(Stray()), SoapError);
}

// RPC encoding: every value carries xsi:type, arrays carry SOAP-ENC:arrayType with item type and
// count, and records are typed by their registered name. The action is the port's registered one.
TEST_F(SoapRuntime, RpcCallsAreEncodedWithParameterNamesAndTypes) {
  auto port = rio_->As<R::RpcPortType>();
  R::entity e;
  e.id() = 5;
  e.name_() = "N";
  e.tags() = {"t1"};
  e.pairs().push_back(std::make_unique<R::pair>());
  Reply(
      "<ns1:createResponse><createReturn xsi:type=\"xsd:int\">77</createReturn>"
      "</ns1:createResponse>");
  EXPECT_EQ(port->create("sid", "simple", &e), 77);
  EXPECT_EQ(log_->actions[0], "urn:Action");
  const std::string& body = log_->bodies[0];
  for (const char* part :
       {"SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"",
        "<ns1:create><sessionId xsi:type=\"xsd:string\">sid</sessionId>",
        "<type xsi:type=\"xsd:string\">simple</type>", "<data xsi:type=\"ns1:entity\">",
        "<id xsi:type=\"xsd:int\">5</id><name xsi:type=\"xsd:string\">N</name>",
        "<tags xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[1]\">"
        "<item xsi:type=\"xsd:string\">t1</item></tags>",
        "SOAP-ENC:arrayType=\"ns1:pair[1]\"><item xsi:type=\"ns1:pair\">"})
    EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
  // Every prefix the request uses is declared on the envelope.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(body.c_str()));
  // Each prefix is checked as an xmlns attribute on the document element itself, not merely
  // somewhere in the body.
  for (const char* prefix : {"SOAP-ENV", "SOAP-ENC", "xsi", "xsd", "ns1"})
    EXPECT_TRUE(doc.document_element().attribute((std::string("xmlns:") + prefix).c_str()))
        << prefix << "\n"
        << body;
}

// A nil return part leaves the caller's slot null; a typed one yields a new record of that class.
TEST_F(SoapRuntime, RpcRecordResultsMayBeNil) {
  auto port = rio_->As<R::RpcPortType>();
  Reply("<ns1:infoResponse><r xsi:nil=\"true\"/></ns1:infoResponse>");
  EXPECT_EQ(port->info("sid", 3), nullptr);
  Reply("<ns1:infoResponse><r xsi:type=\"ns1:entity\"><id>4</id></r></ns1:infoResponse>");
  auto e = port->info("sid", 4);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->id(), 4);
}

// Values may sit in separate multiRef elements after the response. The return part, a text item
// and the record itself are reached through href, and an array whose arrayType count is 0 reads as
// empty.
TEST_F(SoapRuntime, RpcRepliesFollowReferences) {
  auto port = rio_->As<R::RpcPortType>();
  Reply(R"(<ns1:infoResponse><anyName href="#id1"/></ns1:infoResponse>
      <multiRef id="id1" xsi:type="ns1:entity"><id>3</id><name>X</name>
        <tags SOAP-ENC:arrayType="xsd:string[2]"><item>a</item><item href="#id2"/></tags>
        <pairs><item><key>k</key><value>v</value></item></pairs></multiRef>
      <multiRef id="id2" xsi:type="xsd:string">b</multiRef>)");
  auto e = port->info("sid", 3);
  EXPECT_EQ(e->id(), 3);
  EXPECT_EQ(e->name_(), "X");
  EXPECT_EQ(e->tags(), (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(e->pairs().size(), 1u);
  EXPECT_EQ(e->pairs()[0]->value(), "v");
  Reply("<ns1:listResponse><r SOAP-ENC:arrayType=\"ns1:pair[0]\"/></ns1:listResponse>");
  EXPECT_TRUE(port->list("sid", R::pairArray{}).empty());
}

}  // namespace
}  // namespace soap

namespace soap {
namespace {

// Found by fuzzing: references that loop sent the reader into endless recursion, and
// references that multiply (each level referring twice to the next) made it build
// millions of values from a few hundred bytes.
TEST_F(SoapRuntime, RepliesWhoseReferencesLoopOrMultiplyAreRefused) {
  // Forty levels, each pointing twice at the next, would mean 2^40 leaves if followed in full; the
  // reference budget, about the element count, stops it long before.
  std::string multiplying =
      "<ns1:echoResponseParam><result><any href=\"#l0\"/></result>"
      "</ns1:echoResponseParam>";
  for (int i = 0; i < 40; ++i) {
    const std::string next = "#l" + std::to_string(i + 1);
    multiplying += "<v id=\"l" + std::to_string(i) + "\"><item href=\"" + next +
                   "\"/><item href=\"" + next + "\"/></v>";
  }
  multiplying += "<v id=\"l40\">x</v>";
  // 5000 nested elements pass kMaxDepth (100) through the Level guard of each nested variant read.
  std::string deep = "<ns1:echoResponseParam><result><any>";
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 5000; ++i) deep += "</a>";
  deep += "</any></result></ns1:echoResponseParam>";
  // The first case is an element whose item refers back to the element itself.
  const std::string cases[] = {
      "<ns1:echoResponseParam><result><any id=\"a\"><item href=\"#a\"/></any></result>"
      "</ns1:echoResponseParam>",
      multiplying,
      deep,
  };
  auto port = rio_->As<T::TestPortType>();
  for (const std::string& reply : cases) {
    Reply(reply);
    EXPECT_THROW(port->echo(T::echoRequestParam{}), SoapError) << reply.substr(0, 120);
  }
  // A value referenced from several places is still read.
  Reply(
      "<ns1:echoResponseParam><result><any><item href=\"#s\"/><item href=\"#s\"/></any>"
      "</result></ns1:echoResponseParam><s id=\"s\">shared</s>");
  // Two references to one value take two follows from a budget of every element in the reply, so
  // sharing is still read.
  auto resp = port->echo(T::echoRequestParam{});
  EXPECT_EQ(resp->result()->any(), Variant(Variant::List{Variant("shared"), Variant("shared")}));
}

}  // namespace
}  // namespace soap
