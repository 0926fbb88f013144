// Order pages, the customer and header mapping, and items matched by product id, SKU,
// variation id or material, with the signature checked on every request.
#include "WooTeste_test.h"

namespace {

using wooteste::Item;
using wooteste::Pedido;

class Pedidos : public wooteste::Cenario {
 protected:
  // LOTE is set to 'L1' along with the id, so tests can see ItemPorId copy it into OBSERVACAO.
  void Vincula(const char* codigo, const char* cor, const char* tam, const char* id) {
    Executa(std::string("UPDATE PA_ITEN_001 SET ID_ECOM = '") + id +
            "', LOTE = 'L1' WHERE CODIGO = '" + codigo + "' AND COR = '" + cor + "' AND TAM = '" +
            tam + "'");
  }
};

// A full page of 30 leads to a second request, and a page shorter than 30 ends the reading: 30 + 1
// = 31 orders. The "after" filter is today minus five days at midnight.
TEST_F(Pedidos, ReadsPagesOf30UntilAShortPage) {
  std::vector<net::Json> cheia;
  for (int i = 1; i <= 30; ++i) cheia.push_back(Pedido(100 + i, "390.533.447-05", {}));
  Pagina(cheia, 1);
  Pagina({Pedido(200, "111.444.777-35", {})}, 2);
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  const auto pedidos = Requisicoes("GET", "/orders");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Query("page"), "1");
  EXPECT_EQ(pedidos[1].Query("page"), "2");
  EXPECT_EQ(pedidos[0].Query("per_page"), "30");
  EXPECT_EQ(pedidos[0].Query("status"), "processing");
  EXPECT_EQ(pedidos[0].Query("after"),
            rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -5)) + "T00:00:00.000");
  EXPECT_EQ(c.Pedidos().RecordCount(), 31);
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 31"));
  TodasAssinadas();
}

TEST_F(Pedidos, MapsCustomerHeaderAndPostalCodes) {
  // Order 501 has a separate shipping address, a payment entry in meta_data, a 10.00 discount and
  // a null payment date.
  net::Json p = Pedido(501, "390.533.447-05", {});
  p["discount_total"] = "10.00";
  p["date_paid"] = nullptr;
  p["shipping"] = {{"address_1", "Av. Brasil"}, {"number", "9"},
                   {"neighborhood", "Jardim"},  {"postcode", "20040-002"},
                   {"city", "Rio de Janeiro"},  {"state", "RJ"}};
  p["meta_data"] =
      net::Json::array({{{"key", "outro"}, {"value", "x"}},
                        {{"key", "_pagamento"}, {"value", {{"Payment", {{"Tid", "tid-77"}}}}}}});
  Executa("INSERT INTO TABTRAN_001 (CODIGO, NOME) VALUES ('CORR', 'Correios')");
  // Order 502 has no billing object, so it has no document and writes no rows.
  net::Json semCobranca = Pedido(502, "", {});
  semCobranca.erase("billing");
  net::Json pj = Pedido(503, "", {});
  // Order 503 is a company: its CNPJ is used, and its company name becomes NOME.
  pj["billing"]["persontype"] = "J";
  pj["billing"]["cnpj"] = "11.444.777/0001-61";
  pj["billing"]["company"] = "Loja Ltda";
  // "motoboy" gives the carrier code "MOTO", which is not in TABTRAN_001, unlike "CORR".
  pj["shipping_lines"] = net::Json::array({{{"method_title", "motoboy"}}});
  Pagina({p, semCobranca, pj});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_TRUE(NoLog("I Total de pedidos lidos 3"));  // the one without billing data counts
  ASSERT_EQ(c.Pedidos().RecordCount(), 2);
  auto& cli = c.Clientes();
  ASSERT_TRUE(cli.Locate("CNPJ", data::Value("39053344705")));
  EXPECT_EQ(cli.FieldByName("NOME").AsString(), "MARIA SOUZA");
  EXPECT_EQ(cli.FieldByName("CEP").AsString(), "13010000");
  EXPECT_EQ(cli.FieldByName("END_ENT").AsString(), "AV. BRASIL");
  // The shipping postcode keeps only its digits.
  EXPECT_EQ(cli.FieldByName("CEP_ENT").AsString(), "20040002");
  ASSERT_TRUE(cli.Locate("CNPJ", data::Value("11444777000161")));
  EXPECT_EQ(cli.FieldByName("NOME").AsString(), "LOJA LTDA");
  EXPECT_EQ(c.CEPs().RecordCount(), 2);
  auto& ped = c.Pedidos();
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value("EC_501")));
  EXPECT_EQ(ped.FieldByName("ID_TRANSACAO").AsString(), "tid-77");
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "CORR");
  EXPECT_DOUBLE_EQ(ped.FieldByName("FRETE").AsFloat(), 15.5);
  EXPECT_EQ(rtl::DateOf(ped.FieldByName("DT_FATURA").AsDateTime()), rtl::Date());
  ASSERT_TRUE(ped.Locate("PED_CLI", data::Value("EC_503")));
  EXPECT_EQ(ped.FieldByName("TAB_TRANS").AsString(), "");
  EXPECT_TRUE(NoLog("E Nao foi possivel localizar a transportadora MOTO no ERP."));
}

// Simple mode: by the store's product id, else by the sku "code|colour" and the size in
// the first meta_data value; equal lines of one order add up. An unknown item keeps its
// whole order out.
TEST_F(Pedidos, SimpleModeMatchesByProductIdOrSku) {
  // The first connector only prepares the database, so Vincula can bind a row afterwards.
  Configura({.produtos = "S"});
  wooteste::Conector preparo;
  ASSERT_TRUE(preparo.Prepara());  // adds ID_ECOM
  Vincula("1001", "001", "P", "700");
  // The same sku line appears twice in order 601, so one merged item with quantity 2 is expected.
  net::Json porSku = Item("999", "0", "2001|001", 1, 159.9);
  porSku["meta_data"] = net::Json::array({{{"key", "pa_tam"}, {"value", "40"}}});
  // Discount 5.00 with subtotal 90.00 for 3 units gives a unit price of 30.
  net::Json desconto = Pedido(602, "390.533.447-05", {Item("700", "0", "", 3, 30)});
  desconto["discount_total"] = "5.00";
  desconto["line_items"][0]["subtotal"] = "90.00";
  Pagina({Pedido(601, "390.533.447-05", {Item("700", "0", "", 2, 49.9), porSku, porSku}), desconto,
          Pedido(603, "390.533.447-05", {Item("701", "0", "9999|001", 1, 10)})});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  ASSERT_EQ(c.Pedidos().RecordCount(), 2);  // 603 has an unknown item
  auto& itens = c.Itens();
  // 601 gives two items (id 700 and the merged sku line) and 602 gives one.
  ASSERT_EQ(itens.RecordCount(), 3);
  ASSERT_TRUE(itens.Locate("CODIGO", data::Value("2001")));
  EXPECT_EQ(itens.FieldByName("TAM").AsString(), "40");
  EXPECT_DOUBLE_EQ(itens.FieldByName("QTDE").AsFloat(), 2);
  itens.First();
  EXPECT_EQ(itens.FieldByName("CODIGO").AsString(), "1001");
  EXPECT_EQ(itens.FieldByName("OBSERVACAO").AsString(), "L1");
  itens.SetRecNo(itens.RecordCount());
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO").AsFloat(), 30);
  EXPECT_DOUBLE_EQ(itens.FieldByName("PRECO_ORIG").AsFloat(), 30);
  // The size in the message is empty because that line has no meta_data.
  EXPECT_TRUE(
      NoLog("E Produto na API não encontrado no ERP 9999-001- ID 701 REF. Produto API "
            "9999|001"));
}

TEST_F(Pedidos, VariableModeMatchesByVariationOrMaterial) {
  Configura({.grade = "S", .produtos = "S", .materiais = "S"});
  // The attribute list gives the size attribute the store needs in variable mode.
  servidor_.On("GET", wooteste::Cenario::Api("/products/attributes"),
               {200, R"([{"id":3,"name":"Tamanho"}])"});
  {
    wooteste::Conector preparo;
    ASSERT_TRUE(preparo.Prepara());
  }
  // The row 2001/001/42 is bound to variation 801, which order 701's line names.
  Vincula("2001", "001", "42", "801");
  Pagina({Pedido(701, "390.533.447-05", {Item("800", "801", "X", 1, 159.9)})});
  {
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Importa());
    ASSERT_EQ(c.Itens().RecordCount(), 1);
    EXPECT_EQ(c.Itens().FieldByName("TAM").AsString(), "42");
  }
  // Materials: the store sells MAT_ITEN rows when products are not exported.
  Configura({.grade = "S", .produtos = "N", .materiais = "S"});
  Executa(
      "INSERT INTO MAT_ITEN_001 (CODIGO, COR, DEPOSITO, ATIVO, QTDE, ID_ECOM) VALUES "
      "('M10', '002', '01', 'S', 4, '901')");
  // The earlier page is cleared, so only orders 702 and 703 are served.
  paginas_.clear();
  Pagina({Pedido(702, "390.533.447-05", {Item("900", "901", "M10002", 2, 5)}),
          Pedido(703, "390.533.447-05", {Item("900", "902", "M10003", 2, 5)})});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  ASSERT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_EQ(c.Itens().FieldByName("CODIGO").AsString(), "M10");
  EXPECT_EQ(c.Itens().FieldByName("COR").AsString(), "002");
  EXPECT_TRUE(NoLog("E Material na API não encontrado no ERP - ID 902 REF. Material API M10003"));
}

// With "CertSSL" "S" the signature travels in the query: six oauth_ parameters.
TEST_F(Pedidos, QuerySignatureMode) {
  // With CertSSL on, the test expects no attribute lookup, even with grade on.
  Configura({.certSSL = "S", .grade = "S", .produtos = "S"});
  Pagina({Pedido(801, "390.533.447-05", {})});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Importa());
  EXPECT_EQ(c.Pedidos().RecordCount(), 1);
  EXPECT_TRUE(Requisicoes("GET", "/products/attributes").empty());
  const auto r = Requisicoes("GET", "/orders").front();
  int oauth = 0;
  for (const auto& [nome, valor] : r.query) oauth += nome.rfind("oauth_", 0) == 0;
  EXPECT_EQ(oauth, 6);
  // The nonce is 32 characters, and no Authorization header is sent.
  EXPECT_EQ(r.Query("oauth_nonce").size(), 32u);
  EXPECT_EQ(r.Query("oauth_consumer_key"), wooteste::kChave);
  EXPECT_TRUE(r.Header("Authorization").empty());
}

TEST_F(Pedidos, ARefusedFirstPageFailsTheStep) {
  // The first order page is refused with 400, so the import step returns false and logs the error
  // once.
  servidor_.On("GET", wooteste::Cenario::Api("/orders"),
               {400, R"({"code":"rest_invalid_param","message":"after"})"});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.Importa());
  EXPECT_EQ(ComecaCom("E Não foi possível buscar os pedidos na API. Retorno "), 1);
}

}  // namespace
