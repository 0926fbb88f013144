// The Magento 2 REST connector against a fake store: the administrator token, the order
// pages, the three customer paths, the order mapping, and whole passes into each kind of
// ERP database.
#include "plataformas/magento2/TMagentoREST.h"

#include <algorithm>

#include "ConectorTeste.h"
#include "MagentoTeste_test.h"
#include "RespostasDeLogin.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/Json.h"
#include "rtl/Strings.h"

namespace {

using magentoteste::Endereco;
using magentoteste::Item;
using magentoteste::Pagina;
using net::Json;

// Exposes the connector's protected steps in the order a run calls them. Each chain stops at the
// first step that returns false, so a refused token leaves the later steps unreached.
class Conector : public TMagentoREST {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  // Unlike Prepara, this also runs VerificaCampos before connecting, then the whole return pass.
  bool Retorno() {
    return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos() && ConectaEndereco() &&
           GravaRetorno();
  }
  // Give the tests the in-memory datasets that Importa fills, so mappings can be checked without
  // reading the ERP tables.
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& Ceps() { return *FCDSCEPs; }
};

// Distinctive values, so SemSegredos and the URL checks can spot any copy of them in logs or
// request targets.
const char* const kToken = "adm-t0ken-9f8e";
const char* const kSenha = "s3nha&secreta";

// A guest order with one item 1001-001-P.
Json Convidado(const std::string& id, const std::string& vat = "529.982.247-25") {
  // entity_id is always 500, which is why the comment and shipment paths in the return tests name
  // order 500.
  return {{"increment_id", id},
          {"entity_id", 500},
          {"customer_is_guest", 1},
          {"created_at", "2024-03-04 10:11:12"},
          {"shipping_amount", 0},
          {"billing_address", Endereco(vat, "80010-000")},
          {"items", Json::array({Item("1001-001-P", 1, 50)})}};
}

class MagentoREST : public conectorteste::Cenario {
 protected:
  explicit MagentoREST(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("magrest", tipo) {}

  // Each test starts from a token endpoint answering a JSON string and an empty order page. The
  // configured status contains a space, so query encoding is exercised.
  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.On("POST", "/rest/V1/integration/admin/token",
                 {200, std::string("\"") + kToken + "\""});
    servidor_.On("GET", "/rest/default/V1/orders", {200, Pagina(Json::array(), 0).dump()});
    GravaConfiguracao("[OPCAO]\r\nOpcao=12\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "\r\nUsuario=admin\r\nSenha=" + kSenha +
                      "\r\nStatusPedido=pending payment\r\nData=06/03/2024\r\n"
                      "[Exporta]\r\nSalvarExcecao=S\r\n");
  }

  void Pedidos(const Json& pedidos) {
    // Replaces the order reply with one page whose total equals its size, so the import stops
    // after it.
    servidor_.On("GET", "/rest/default/V1/orders",
                 {200, Pagina(pedidos, static_cast<int>(pedidos.size())).dump()});
  }

  static std::string Campo(data::ClientDataSet& ds, const std::string& chave,
                           const std::string& valor, const std::string& campo) {
    // A missing row gives a marker instead of a field from whatever row the cursor was on, so the
    // comparison fails visibly.
    if (!ds.Locate(chave, data::Value(valor))) return "<sem linha>";
    return ds.FieldByName(campo).AsString();
  }

  void SemSegredos() {
    // Every log line is searched for both the token and the password.
    for (const auto& l : Log()) {
      EXPECT_EQ(l.find(kToken), std::string::npos) << l;
      EXPECT_EQ(l.find(kSenha), std::string::npos) << l;
    }
  }
};

TEST_F(MagentoREST, TheTokenIsAskedWithABodyAndCarriedAsBearerByEveryLaterRequest) {
  Pedidos(Json::array({Convidado("100000001")}));
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  // Exactly one token request. The credentials travel only in its JSON body, never in the URL or
  // an Authorization header.
  const auto token = Requisicoes("POST", "/rest/V1/integration/admin/token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_TRUE(token[0].query.empty());
  EXPECT_EQ(token[0].target.find("senha"), std::string::npos);
  EXPECT_EQ(token[0].target.find("s3nha"), std::string::npos);
  const Json corpo = Json::parse(token[0].body);
  EXPECT_EQ(corpo, (Json{{"username", "admin"}, {"password", kSenha}}));
  EXPECT_EQ(token[0].Header("Authorization"), "");
  const auto lista = Requisicoes("GET", "/rest/default/V1/orders");
  ASSERT_EQ(lista.size(), 1u);
  // The list request carries the token as Bearer and filters on the configured status with eq, 20
  // per page, starting at page 1.
  EXPECT_EQ(lista[0].Header("Authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(lista[0].Query("searchCriteria[filter_groups][0][filters][0][field]"), "status");
  EXPECT_EQ(lista[0].Query("searchCriteria[filter_groups][0][filters][0][value]"),
            "pending payment");
  EXPECT_EQ(lista[0].Query("searchCriteria[filter_groups][0][filters][0][condition_type]"), "eq");
  EXPECT_EQ(lista[0].Query("searchCriteria[pageSize]"), "20");
  EXPECT_EQ(lista[0].Query("searchCriteria[currentPage]"), "1");
  // The status goes encoded: it never adds a parameter of its own.
  EXPECT_NE(lista[0].target.find("pending%20payment"), std::string::npos) << lista[0].target;
  SemSegredos();
}

// A reply that is not the token fails the connection with a line naming its status and
// size: it may carry the token whatever its status or form, so no piece of it is written
// anywhere (log, events, dumps, standard error). A JSON string is the token.
TEST_F(MagentoREST, ARefusedOrUnreadableTokenReplyFailsTheConnection) {
  // Each canned login reply plus a 401 with a message and an empty 200; the leak checks run for
  // all of them.
  auto respostas = conectorteste::RespostasDeLogin();
  respostas.push_back({"message", {401, R"({"message":"The account sign-in was incorrect"})"}});
  respostas.push_back({"empty", {200, ""}});
  for (const auto& [nome, resposta] : respostas) {
    servidor_.On("POST", "/rest/V1/integration/admin/token", resposta);
    // Standard error is captured so a token piece printed there is caught as well.
    testing::internal::CaptureStderr();
    Conector c;
    const bool entrou = c.Prepara();
    const std::string erro = testing::internal::GetCapturedStderr();
    EXPECT_EQ(OndeAparece(conectorteste::kPedacosDoToken), std::vector<std::string>{}) << nome;
    EXPECT_EQ(conectorteste::ComPedacoDoToken({erro}), std::vector<std::string>{}) << nome;
    // The JSON string entry is the valid token: it only has to leak nothing.
    if (nome == "JSON string") continue;
    EXPECT_FALSE(entrou) << nome;
    // Only status and size are named. For example, the 401 with its 47-byte body gives "Retorno
    // HTTP 401, 47 bytes".
    const std::string linha = "E Não foi possível conectar na API. Retorno HTTP " +
                              std::to_string(resposta.status) + ", " +
                              std::to_string(resposta.body.size()) + " bytes";
    EXPECT_TRUE(NoLog(linha)) << linha;
  }
  // Only Prepara runs in the loop, so the order list is never asked, even after the valid reply.
  EXPECT_EQ(Requisicoes("GET", "/rest/default/V1/orders").size(), 0u);
  SemSegredos();
}

TEST_F(MagentoREST, PagesOfTwentyAreReadUntilAShortOneOrTheTotal) {
  Json primeira = Json::array(), segunda = Json::array();
  // 25 orders in all: a full first page of 20, then a short page of 5.
  for (int i = 0; i < 20; ++i) primeira.push_back(Convidado(std::to_string(100000100 + i)));
  for (int i = 0; i < 5; ++i) segunda.push_back(Convidado(std::to_string(100000200 + i)));
  servidor_.OnSequence("GET", "/rest/default/V1/orders",
                       {{200, Pagina(primeira, 25).dump()}, {200, Pagina(segunda, 25).dump()}});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto lista = Requisicoes("GET", "/rest/default/V1/orders");
  // The short second page ends the reading: 20 + 5 reaches the total, so no third request is made.
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[1].Query("searchCriteria[currentPage]"), "2");
  EXPECT_EQ(c.Pedidos().RecordCount(), 25);
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 25"));
  EXPECT_TRUE(NoLog("I Inicio da leitura do pedido 100000201 da 2° página"));

  // A store that answers the last page again past the end: the total ends the list.
  servidor_.ClearRequests();
  // A full page of 20 would normally call for page 2; here the total of 20 already stops the
  // reading after one request.
  servidor_.On("GET", "/rest/default/V1/orders", {200, Pagina(primeira, 20).dump()});
  Conector d;
  ASSERT_TRUE(d.Prepara());
  ASSERT_TRUE(d.Importa());
  EXPECT_EQ(Requisicoes("GET", "/rest/default/V1/orders").size(), 1u);
  EXPECT_EQ(d.Pedidos().RecordCount(), 20);
}

TEST_F(MagentoREST, AFirstPageAnsweredWithAnErrorFailsTheStep) {
  // The event turns the colon into a space and drops the brackets, so "Erro: %1 [x]" becomes "Erro
  // %1 x" with %1 kept as is.
  servidor_.On("GET", "/rest/default/V1/orders", {500, R"({"message":"Erro: %1 [x]"})"});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  EXPECT_EQ(ComecaCom("E Não foi possível buscar os pedidos na API. Retorno "), 1);
  const auto eventos = Eventos("Magento");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0],
            "Busca de Pedidos|2||Nao foi possivel buscar os pedidos. Retorno: Erro  %1 x");

  // A reply without "message" keeps its raw text.
  servidor_.On("GET", "/rest/default/V1/orders", {500, R"(["ocupado"])"});
  Conector d;
  ASSERT_TRUE(d.Prepara());
  EXPECT_FALSE(d.Importa());
  EXPECT_EQ(ComecaCom("E Não foi possível tratar a mensagem do retorno da API. Exceção "), 1);
  EXPECT_EQ(Eventos("Magento").back(),
            R"(Busca de Pedidos|2||Nao foi possivel buscar os pedidos. Retorno: ["ocupado"])");
}

// A refusal of very many members gives its message after one pass over its names (the
// time goes in the bench); one whose tree would take far more memory than its text keeps
// its raw text, and the line names the limit.
TEST_F(MagentoREST, LargeRefusalsGiveTheirMessageOrNameTheLimit) {
  // About 60000 parameter members come before the message. The message is still found, and no
  // unreadable-reply line is logged.
  std::string largo = R"({"parameters":{"p0":"x")";
  for (int i = 1; i < 60000; ++i) largo += ",\"p" + std::to_string(i) + "\":\"x\"";
  largo += R"(},"message":"Pedido recusado"})";
  servidor_.On("GET", "/rest/default/V1/orders", {400, largo});
  Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  EXPECT_EQ(Eventos("Magento").back(),
            "Busca de Pedidos|2||Nao foi possivel buscar os pedidos. Retorno: Pedido recusado");
  EXPECT_EQ(ComecaCom("E Não foi possível tratar a mensagem"), 0);

  // At least 3 << 20 = 3145728 bytes of empty objects: small text but a large tree. The reply is
  // left unread, and the line names its size and the 44 MB limit.
  std::string vazios = R"({"message":"Pedido recusado","parameters":[{})";
  while (vazios.size() < (3u << 20)) vazios += ",{}";
  vazios += "]}";
  servidor_.On("GET", "/rest/default/V1/orders", {400, vazios});
  Conector d;
  ASSERT_TRUE(d.Prepara());
  EXPECT_FALSE(d.Importa());
  const std::string linha =
      "E Não foi possível tratar a mensagem do retorno da API. Exceção A resposta JSON de " +
      std::to_string(vazios.size()) + " bytes ocuparia cerca de ";
  ASSERT_EQ(ComecaCom(linha), 1);
  for (const std::string& l : Log()) {
    if (l.rfind(linha, 0) == 0) {
      EXPECT_NE(l.find("(limite 44 MB): não foi lida"), l.npos) << l;
    }
  }
  // The event starts with the raw body, message included, because the tree was never built.
  EXPECT_EQ(Eventos("Magento").back().rfind(
                "Busca de Pedidos|2||Nao foi possivel buscar os pedidos. Retorno: "
                R"({"message":"Pedido recusado","parameters":[{},{})",
                0),
            0u);
}

TEST_F(MagentoREST, CustomersComeByTheirThreePathsAndAnOrderWithoutDocumentWaits) {
  // Five orders, one per path: account 77, a tax number on the order, a guest with an empty
  // document, an order with neither guest flag nor customer nor tax number, and account 99, which
  // the store does not find.
  Json conta = Convidado("100000002");
  conta.erase("customer_is_guest");
  conta["customer_id"] = 77;
  Json taxvat = Convidado("100000003");
  taxvat.erase("customer_is_guest");
  taxvat["customer_taxvat"] = "11.444.777/0001-61";
  // The third street line becomes the delivery complement. The method suffix 0001 matches the
  // TABTRAN_001 row inserted below.
  taxvat["extension_attributes"] = {
      {"shipping_assignments",
       Json::array({{{"shipping",
                      {{"method", "flatrate_0001"},
                       {"address", Endereco("", "01001-000",
                                            Json::array({"Av Sete", "7", "fundos", "Sé"}))}}}}})}};
  Json semDocumento = Convidado("100000004", "");
  Json semNada = Convidado("100000005");
  semNada.erase("customer_is_guest");
  Json contaFalha = Convidado("100000006");
  contaFalha.erase("customer_is_guest");
  contaFalha["customer_id"] = 99;
  Pedidos(Json::array({conta, taxvat, semDocumento, semNada, contaFalha}));
  // Of the two addresses, the default billing one with a document is used. Its vat_id becomes the
  // CNPJ in digits, 39053344705, and the name parts are joined and upper-cased.
  const Json cliente77 = {
      {"id", 77},
      {"firstname", "Bruno"},
      {"middlename", "C"},
      {"lastname", "Souza"},
      {"email", "bruno@example.com"},
      {"addresses", Json::array({{{"vat_id", ""},
                                  {"postcode", "20000-000"},
                                  {"city", "Rio"},
                                  {"telephone", "21"},
                                  {"street", Json::array({"Rua A", "1", "", "Bairro A"})}},
                                 {{"vat_id", "390.533.447-05"},
                                  {"default_billing", true},
                                  {"default_shipping", true},
                                  {"postcode", "30000-000"},
                                  {"city", "BH"},
                                  {"telephone", "31"},
                                  {"street", Json::array({"Rua B", "2", "casa", "Bairro B"})}}})}};
  servidor_.On("GET", "/rest/default/V1/customers/77", {200, cliente77.dump()});
  servidor_.On("GET", "/rest/default/V1/customers/99", {404, R"({"message":"No such entity"})"});
  Executa("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('0001', 'Flat')");
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());

  auto& cli = c.Clientes();
  // Only orders 100000002 and 100000003 produce a customer and an order.
  ASSERT_EQ(cli.RecordCount(), 2);
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "NOME"), "BRUNO C SOUZA");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "ENDERECO"), "Rua B");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "CEP_COB"), "30000000");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "END_ENT"), "Rua B");
  EXPECT_EQ(Campo(cli, "CNPJ", "39053344705", "COMP_ENT"), "casa");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "NOME"), "ANA LIMA");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "ENDERECO"), "Rua das Flores");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "CEP_ENT"), "01001000");
  EXPECT_EQ(Campo(cli, "CNPJ", "11444777000161", "COMP_ENT"), "fundos");

  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  EXPECT_EQ(Campo(ped, "PED_CLI", "100000003", "TAB_TRANS"), "0001");
  // Order 100000002 has no shipping method, so no carrier table is set.
  EXPECT_EQ(Campo(ped, "PED_CLI", "100000002", "TAB_TRANS"), "");
  // The empty document leaves two spaces inside the log line.
  EXPECT_TRUE(NoLog("E Cliente ANA CPF/CNPJ  não encontrado na API. Pedido: 100000004"));
  EXPECT_EQ(ComecaCom("E Não foi possível buscar os dados do cliente ID 99. Retorno "), 1);
  // All five orders count as read, though only two are imported.
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 5"));
  EXPECT_EQ(ComecaCom("E Não foi possível importar o pedido"), 0);
  // The customer that could not be fetched, and once each order without a document; the
  // order of customer 99 is held without a second report.
  auto eventos = Eventos("Magento");
  std::sort(eventos.begin(), eventos.end());
  EXPECT_EQ(eventos, (std::vector<std::string>{
                         "Busca de Cliente|2|99|Nao foi possivel buscar os dados do cliente. "
                         "Retorno: No such entity",
                         "Importacao de Pedidos|2|100000004|Pedido nao importado: pedido sem "
                         "CPF/CNPJ do cliente",
                         "Importacao de Pedidos|2|100000005|Pedido nao importado: pedido sem "
                         "CPF/CNPJ do cliente"}));
}

TEST_F(MagentoREST, HeaderAndItemsAreMappedFromPaymentShippingAndSkus) {
  // The expected values tie the card order to SITUACAO 31 and the billet order to 21.
  Executa("INSERT INTO MOEDA_001 (TIPO, ABREV, SITUACAO) VALUES ('3', 'CC', '31')");
  Executa("INSERT INTO MOEDA_001 (TIPO, ABREV, SITUACAO) VALUES ('2', 'BO', '21')");
  // Grades the ERP knows, so the SKUs below resolve; 1234 exists both with color 01 and with color
  // 0.
  for (const char* grade : {"'AB-12', '01', 'M'", "'1234', '01', '0'", "'1234', '0', '0'"})
    Executa(std::string("INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO) VALUES (") + grade +
            ", '01')");
  Json cartao = Convidado("100000010");
  cartao["shipping_amount"] = 15.5;
  cartao["payment"] = {{"method", "pagarme_creditcard"}, {"last_trans_id", "tx-9"}};
  cartao["extension_attributes"] = {
      {"payment_additional_info", Json::array({{{"key", "other"}, {"value", "x"}},
                                               {{"key", "cc_installments"}, {"value", "3"}}})}};
  // A zero-price child under a configurable parent. Its price comes from parent_item: 100 minus
  // the 20 discount spread over 2 units gives 90. PRECO_ORIG takes original_price, 120.
  Json parent = Item("1001-002-M", 2, 0);
  parent["parent_item"] = {{"price", 100}, {"original_price", 120}, {"discount_amount", 20}};
  // The configurable line itself yields no item. "AB-12-01-m" keeps the dash in its code and
  // upper-cases the size. The zero-quantity 1234 is logged but still stored.
  cartao["items"] = Json::array({
      {{"product_type", "configurable"}, {"sku", "1001"}, {"qty_ordered", 2}},
      parent,
      Item("AB-12-01-m", 1, 10),
      Item("1234-01", 1, 10),
      Item("1234", 0, 10),
  });
  Json boleto = Convidado("100000011", "11.444.777/0001-61");
  boleto["payment"] = {{"method", "pagarme_billet"}};
  Pedidos(Json::array({cartao, boleto}));
  Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  auto& ped = c.Pedidos();
  ASSERT_EQ(ped.RecordCount(), 2);
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value("100000010")));
  EXPECT_EQ(ped.FieldByName("SIT_DUP").AsString(), "31");
  // The transaction id is upper-cased. Freight of 15.5 gives CIF 2, while the zero-freight billet
  // order gets 1.
  EXPECT_EQ(ped.FieldByName("ID_TRANSACAO").AsString(), "TX-9");
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "2");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.5);
  const std::string numero = ped.FieldByName("NUMERO").AsString();
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value("100000011")));
  EXPECT_EQ(ped.FieldByName("SIT_DUP").AsString(), "21");
  EXPECT_EQ(ped.FieldByName("CIF").AsString(), "1");

  std::vector<std::string> itens;
  auto& it = c.Itens();
  for (it.First(); !it.Eof(); it.Next())
    if (it.FieldByName("NUMERO").AsString() == numero)
      itens.push_back(it.FieldByName("CODIGO").AsString() + "|" + it.FieldByName("COR").AsString() +
                      "|" + it.FieldByName("TAM").AsString() + "|" +
                      rtl::FloatToStr(it.FieldByName("PRECO").AsFloat()) + "|" +
                      rtl::FloatToStr(it.FieldByName("PRECO_ORIG").AsFloat()));
  EXPECT_EQ(itens, (std::vector<std::string>{"1001|002|M|90|120", "AB-12|01|M|10|20",
                                             "1234|01|0|10|20", "1234|0|0|10|20"}));
  EXPECT_TRUE(NoLog("E Item com quantidade zerada. Pedido 100000010 Item 1234 - 0 - 0"));
}

TEST_F(MagentoREST, AnOrderWithAnItemTheErpDoesNotKnowWaitsWhole) {
  Json desconhecido = Convidado("100000030");
  desconhecido["items"].push_back(Item("9999-001-P", 1, 5));
  Pedidos(Json::array({desconhecido, Convidado("100000031", "11.444.777/0001-61")}));
  // The held order is tried and logged on every pass, but it is reported as a single event. The
  // other order still gets customer 1.
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Importa());
    EXPECT_EQ(c.Pedidos().RecordCount(), 1);
    EXPECT_EQ(c.Itens().RecordCount(), 1);
    EXPECT_EQ(c.Clientes().RecordCount(), 1);
    EXPECT_EQ(Campo(c.Pedidos(), "PED_CLI", "100000031", "CODCLI"), "1");
  }
  EXPECT_EQ(ComecaCom("E Não foi possível encontrar o produto 9999-001-P da API no ERP"), 2);
  // One failed event for the order, not one per pass.
  const auto eventos = Eventos("Magento");
  ASSERT_EQ(eventos.size(), 1u);
  EXPECT_EQ(eventos[0].rfind("Importacao de Pedidos|2|100000030|", 0), 0u) << eventos[0];
}

TEST(MagentoRESTTexto, DatesQuotesStreetsAndSkus) {
  using plataformas::ConectorMagento2;
  // Converts dd/mm/yyyy to year-month-day without zero padding; an empty date means today.
  EXPECT_EQ(ConectorMagento2::ConverteData("31/12/2023"), "2023-12-31");
  EXPECT_EQ(ConectorMagento2::ConverteData("05/03/2024"), "2024-3-5");
  int a = 0, m = 0, d = 0;
  rtl::DecodeDate(rtl::Date(), a, m, d);
  EXPECT_EQ(ConectorMagento2::ConverteData(""),
            std::to_string(a) + "-" + std::to_string(m) + "-" + std::to_string(d));
  // Strips only one enclosing pair of double quotes.
  EXPECT_EQ(ConectorMagento2::RemoveAspas("\"\""), "");
  EXPECT_EQ(ConectorMagento2::RemoveAspas("abc"), "abc");
  EXPECT_EQ(ConectorMagento2::RemoveAspas("\"abc\""), "abc");
  const auto sku = [](const std::string& s) {
    const auto p = ConectorMagento2::SeparaSKU(s);
    return p.codigo + "|" + p.cor + "|" + p.tam;
  };
  // Splits from the right. With one dash, the piece after it is the color and the size is 0; with
  // none, both are 0. Extra dashes and spaces stay in the code.
  EXPECT_EQ(sku("1234-01-M"), "1234|01|M");
  EXPECT_EQ(sku("1234-01"), "1234|01|0");
  EXPECT_EQ(sku("1234"), "1234|0|0");
  EXPECT_EQ(sku("AB-12-01-M"), "AB-12|01|M");
  EXPECT_EQ(sku("A B-01-M"), "A B|01|M");
}

class RetornoMagentoREST : public MagentoREST {
 protected:
  // One order, 000101 (store number 100000101), invoiced as F1 with series 1 and key K1. It is
  // issued on the configured date, so FaseFaturados selects it.
  void SetUp() override {
    MagentoREST::SetUp();
    if (IsSkipped()) return;
    GravaConfiguracao("[OPCAO]\r\nOpcao=12\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "\r\nUsuario=admin\r\nSenha=" + kSenha +
                      "\r\nData=06/03/2024\r\n[Exporta]\r\nRastreamento=S\r\nSalvarExcecao=S\r\n");
    // The invoice query selects SERIE, so the base gets that column.
    Executa("ALTER TABLE NOTA_001 ADD SERIE VARCHAR(3)");
    Executa(
        "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000101', '100000101', "
        "'F1')");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, SERIE, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES "
        "('F1', '1', 'K1', 'N', '2024-03-06')");
  }

  // The store's order search answers the order in these statuses, one per lookup.
  void Status(const std::vector<std::string>& status) {
    // Each lookup answers the next status. Billet payment selects the semicolon form of the
    // invoice comment.
    std::vector<fakes::CannedReply> respostas;
    for (const std::string& s : status) {
      Json pedido = Convidado("100000101");
      pedido["status"] = s;
      pedido["payment"] = {{"method", "pagarme_billet"}};
      respostas.emplace_back(200, Pagina(Json::array({pedido}), 1).dump());
    }
    servidor_.OnSequence("GET", "/rest/default/V1/orders", respostas);
  }

  std::vector<std::string> Comentarios() {
    std::vector<std::string> r;
    // 500 is the entity_id of every Convidado order.
    for (const auto& req : Requisicoes("POST", "/rest/default/V1/orders/500/comments")) {
      const Json corpo = Json::parse(req.body);
      r.push_back(corpo["statusHistory"]["status"].get<std::string>() + "|" +
                  corpo["statusHistory"]["comment"].get<std::string>());
    }
    return r;
  }
};

TEST_F(RetornoMagentoREST, ARefusedCommentHoldsTheShipmentAndNoStepIsSentTwice) {
  // A CODIGO 00 tracking row for F1 makes the order eligible for the dispatch phase.
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODTRAN, CODIGO, DOCUMENTO) VALUES "
      "('F1', '001', '00', 'BR123')");
  Status({"processing", "faturado", "faturado"});
  // Comment replies come as accepted, refused, accepted, in that order.
  servidor_.OnSequence("POST", "/rest/default/V1/orders/{id}/comments",
                       {{200, "true"}, {400, R"({"message":"Status invalido"})"}, {200, "true"}});
  servidor_.On("POST", "/rest/default/V1/order/{id}/ship", {200, "\"55\""});
  // Pass 1: processing, invoice accepted, FAT; then faturado in the same pass, dispatch refused,
  // nothing shipped. Pass 2: faturado, comment accepted, EXP, shipment, ENV. Pass 3: ENV matches
  // no query, so there is no lookup.
  for (int passagem = 0; passagem < 3; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Retorno());
    if (passagem == 0) {
      EXPECT_TRUE(Requisicoes("POST", "/rest/default/V1/order/").empty());
    }
  }
  EXPECT_EQ(Comentarios(), (std::vector<std::string>{
                               "faturado|F1;1;K1;https://www.nfe.fazenda.gov.br/portal;2024-3-6",
                               "expedicao|Documento: BR123 Pedido: 000101",
                               "expedicao|Documento: BR123 Pedido: 000101"}));
  const auto envios = Requisicoes("POST", "/rest/default/V1/order/500/ship");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(Json::parse(envios[0].body),
            Json::parse(R"({"items":[],"notify":true,"tracks":[{"track_number":"BR123",
                            "title":"Correios","carrier_code":"correios"}]})"));
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000101'"), "ENV");
  // Three lookups in all: the third pass asks the store nothing.
  const auto buscas = Requisicoes("GET", "/rest/default/V1/orders");
  ASSERT_EQ(buscas.size(), 3u);
  EXPECT_EQ(buscas[0].Query("searchCriteria[filter_groups][0][filters][0][value]"), "100000101");
  for (const auto& r : servidor_.Requests()) {
    EXPECT_EQ(r.target.find(kToken), std::string::npos);
    EXPECT_EQ(r.target.find("s3nha"), std::string::npos);
  }
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o status no pedido 100000101 e associar a "
                      "nota F1. Retorno "),
            1);
  // One dump, from the refused comment.
  EXPECT_EQ(Dumps().size(), 1u);
}

TEST_F(RetornoMagentoREST, AFailedErpWriteAfterTheStoreAcceptedIsReportedAndNotSentAgain) {
  Executa("ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(1)");  // "FAT" cannot be written
  // Pass 1 sends the invoice comment and fails to write FAT. Pass 2 finds faturado and only
  // retries the write, so one comment goes out while the error is logged twice.
  Status({"processing", "faturado"});
  servidor_.On("POST", "/rest/default/V1/orders/{id}/comments", {200, "true"});
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    EXPECT_TRUE(c.Retorno());
  }
  EXPECT_EQ(Comentarios().size(), 1u);
  EXPECT_EQ(ComecaCom("E O pedido 100000101 foi atualizado na API, mas não foi possível gravar o "
                      "status FAT no ERP."),
            2);
  for (const auto& e : Eventos("Magento"))
    EXPECT_EQ(e.rfind("Status do Pedido|2|100000101|Pedido atualizado na API sem gravar", 0), 0u)
        << e;
}

TEST_F(RetornoMagentoREST, WithoutTheTrackingOptionNothingIsAsked) {
  // Without Rastreamento, GravaRetorno returns before any query or store lookup.
  GravaConfiguracao("[OPCAO]\r\nOpcao=12\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                    "\r\nUsuario=admin\r\nSenha=x\r\n");
  Conector c;
  EXPECT_TRUE(c.Retorno());
  EXPECT_TRUE(Requisicoes("GET").empty());
}

class PassagemMagentoREST : public MagentoREST,
                            public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  // Runs the fixture once for each ERP base type it is instantiated with.
  PassagemMagentoREST() : MagentoREST(GetParam()) {}
};

TEST_P(PassagemMagentoREST, OrdersReachTheErpOnceAcrossPasses) {
  Json outro = Convidado("100000021", "11.444.777/0001-61");
  outro["items"] = Json::array({Item("1001-002-M", 2, 40), Item("2001-001-40", 1, 150)});
  Pedidos(Json::array({Convidado("100000020"), outro}));
  for (int passagem = 0; passagem < 2; ++passagem) {
    Conector c;
    // Executa is the connector's full run, token included, which is why two passes ask for two
    // tokens.
    EXPECT_TRUE(c.Executa());
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.CNPJ, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);
  // Each order reaches the ERP once with all its items, and the customer document stays formatted
  // in ENTIDADE.
  EXPECT_EQ(pedidos[0], (std::vector<std::string>{"100000020", "529.982.247-25", "1"}));
  EXPECT_EQ(pedidos[1], (std::vector<std::string>{"100000021", "11.444.777/0001-61", "2"}));
  EXPECT_EQ(Requisicoes("POST", "/rest/V1/integration/admin/token").size(), 2u);
  SemSegredos();
}

CONECTOR_EM_TODAS_AS_BASES(PassagemMagentoREST);

}  // namespace
