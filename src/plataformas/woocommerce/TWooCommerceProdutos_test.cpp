// The catalogue export in simple and variable modes, categories, refusals judged by the
// status, and invoiced orders set "completed".
#include "WooTeste_test.h"

namespace {

using fakes::CannedReply;

// Fixture over the shared scenario that adds helpers for reading the request bodies the fake store
// recorded and for reading the store id saved on each ERP item row.
class Produtos : public wooteste::Cenario {
 protected:
  // Re-exposed so the routes and the recorded paths are built the same way, e.g.
  // Api("/products/505") is compared with the path of an update.
  static std::string Api(const std::string& r) { return wooteste::Cenario::Api(r); }

  // Parses each recorded body whose path matches exactly, in request order. Tests index the result
  // by send order. Exatas counts only "/products" itself, while Requisicoes also counts
  // "/products/10/variations" (3 against 8 below).
  std::vector<net::Json> Corpos(const std::string& metodo, const std::string& inicio) const {
    std::vector<net::Json> corpos;
    for (const auto& r : Exatas(metodo, inicio)) corpos.push_back(net::Json::parse(r.body));
    return corpos;
  }
  // Reads ID_ECOM of one item row by code, colour and size. A row that was never accepted reads as
  // "<null>".
  std::string Id(const std::string& codigo, const std::string& cor, const std::string& tam) {
    return Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE CODIGO = '" + codigo + "' AND COR = '" +
                 cor + "' AND TAM = '" + tam + "'");
  }
};

// Simple mode: one store product per code, colour and size row. The second pass must resend only
// rows that were refused or changed.
TEST_F(Produtos, SimpleModeSendsChangedRowsAndStampsAccepted) {
  Configura({.produtos = "S", .categorias = "S"});
  // The store already knows "Camisetas" as id 11. Any category created here comes back as id 12.
  servidor_.On("GET", Api("/products/categories"), {200, R"([{"id":11,"name":"Camisetas"}])"});
  servidor_.On("POST", Api("/products/categories"), {201, R"({"id":12,"name":"CALCAS"})"});
  // The five product creates are answered in turn. The second reply has status 200 and a "code"
  // key inside its text. The third is a 400 refusal.
  servidor_.OnSequence("POST", Api("/products"),
                       {{201, R"({"id":501})"},
                        {200, R"({"id":502,"description":"the \"code\": 7"})"},
                        {400, R"({"code":"product_invalid_sku","message":"duplicada"})"},
                        {201, R"({"id":504})"},
                        {201, R"({"id":505})"}});
  {
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  // Accepted by status, "code" in the text or not; the refused row keeps no id.
  EXPECT_EQ(Id("1001", "001", "P"), "501");
  EXPECT_EQ(Id("1001", "001", "M"), "502");
  // The third row got the 400, so it stores no id and must be retried next pass.
  EXPECT_EQ(Id("1001", "002", "M"), "<null>");
  // The fourth reply (504) went to size 40, logged below; size 42 took the fifth (505).
  EXPECT_EQ(Id("2001", "001", "42"), "505");
  EXPECT_EQ(ComecaCom("E Não foi possível integrar o produto 1001 na API. Retorno "), 1);
  EXPECT_EQ(ComecaCom("I Produto inserido na API 2001-001-40"), 1);

  const auto corpos = Corpos("POST", "/products");
  ASSERT_EQ(corpos.size(), 5u);
  // The simple-mode sku joins code, colour and size with "|".
  EXPECT_EQ(corpos[0]["sku"], "1001|001|P");
  EXPECT_EQ(corpos[0]["regular_price"], "49.9");  // "." whatever the process settings
  EXPECT_EQ(corpos[0]["weight"], "0.2");
  EXPECT_EQ(corpos[0]["stock_quantity"], 10);
  // An existing category is matched to the store's id, not created again.
  EXPECT_EQ(corpos[0]["categories"][0]["id"], 11);
  EXPECT_EQ(corpos[0]["description"], "Camiseta 100% algodão, gola redonda.");
  EXPECT_EQ(corpos[4]["stock_status"], "outofstock");
  EXPECT_EQ(corpos[4]["categories"][0]["id"], 12);
  // The product carries the created id 12, but its category name is "Calças", not the "CALCAS"
  // sent to the store.
  EXPECT_EQ(corpos[4]["categories"][0]["name"], "Calças");
  const auto categorias = Corpos("POST", "/products/categories");
  ASSERT_EQ(categorias.size(), 1u);  // created once, then known
  EXPECT_EQ(categorias[0]["name"], "CALCAS");

  // Next pass: only the refused row and the changed one.
  servidor_.ClearRequests();
  // These replace the first-pass routes, so the retried row gets 503.
  servidor_.On("POST", Api("/products"), {201, R"({"id":503})"});
  servidor_.On("PUT", Api("/products/{id}"), {200, R"({"id":505})"});
  // This changes only the row holding 505, which must go out as a PUT on that id rather than a new
  // create.
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 8 WHERE CODIGO = '2001' AND TAM = '42'");
  {
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  ASSERT_EQ(Exatas("POST", "/products").size(), 1u);
  const auto puts = Requisicoes("PUT", "/products");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].path, Api("/products/505"));
  EXPECT_EQ(Id("1001", "002", "M"), "503");
  EXPECT_TRUE(NoLog("I Produto atualizado na API 2001-001-42"));
  TodasAssinadas();
}

// A category the store refuses leaves the product without one, never with another's.
TEST_F(Produtos, RefusedCategoryIsLeftOut) {
  Configura({.produtos = "S", .categorias = "S"});
  servidor_.On("GET", Api("/products/categories"), {200, "[]"});
  servidor_.On("POST", Api("/products/categories"),
               {400, R"({"code":"term_exists","message":"existe"})"});
  servidor_.On("POST", Api("/products"), {201, R"({"id":1})"});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Exporta());
  // After term_exists the product is sent with no "categories" key at all.
  for (const auto& corpo : Corpos("POST", "/products")) EXPECT_FALSE(corpo.contains("categories"));
}

// Variable mode: one parent per code and colour, with one variation per size. The parent is later
// found again from a saved variation id.
TEST_F(Produtos, VariableModeFindsTheParentAgain) {
  Configura({.grade = "S", .produtos = "S"});
  servidor_.On("GET", Api("/products/attributes"), {200, R"([{"id":3,"name":"TAMANHO"}])"});
  // Empty look-ups mean nothing exists in the store yet, so everything is created.
  servidor_.On("GET", Api("/products"), {200, "[]"});
  servidor_.On("GET", Api("/products/{id}/variations"), {200, "[]"});
  // Parents take ids 10, 20 and 30. The five variations take 101 to 105 in row order.
  servidor_.OnSequence("POST", Api("/products"),
                       {{201, R"({"id":10})"}, {201, R"({"id":20})"}, {201, R"({"id":30})"}});
  servidor_.OnSequence("POST", Api("/products/{id}/variations"),
                       {{201, R"({"id":101})"},
                        {201, R"({"id":102})"},
                        {201, R"({"id":103})"},
                        {201, R"({"id":104})"},
                        {201, R"({"id":105})"}});
  servidor_.On("PUT", Api("/products/{id}"), {200, "{}"});
  {
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_EQ(Exatas("POST", "/products").size(), 3u);       // each parent created once
  EXPECT_EQ(Requisicoes("POST", "/products").size(), 8u);  // and 5 variations
  EXPECT_EQ(Requisicoes("PUT", "/products").size(), 3u);   // each parent updated once
  const auto pais = Corpos("POST", "/products");
  // The parent sku is code and colour joined with "-"; the size goes into the attribute options.
  EXPECT_EQ(pais[0]["sku"], "1001-001");
  EXPECT_EQ(pais[0]["attributes"][0]["options"], net::Json::array({"P", "M"}));
  // The attribute id is sent as the string "3", although the store listed it as the number 3.
  EXPECT_EQ(pais[0]["attributes"][0]["id"], "3");
  EXPECT_EQ(pais[0]["stock_quantity"], 15);
  // Size M is the second variation created, so it holds 102.
  EXPECT_EQ(Id("1001", "001", "M"), "102");
  EXPECT_EQ(Id("2001", "001", "42"), "105");

  // Second pass: one size changed; the parent comes from a stored variation id.
  servidor_.ClearRequests();
  // Every product read answers with parent 10, so the changed variation 102 is updated under
  // /products/10.
  servidor_.On("GET", Api("/products/{id}"), {200, R"({"id":102,"parent_id":10})"});
  servidor_.On("GET", Api("/products/attributes"), {200, R"([{"id":3,"name":"TAMANHO"}])"});
  servidor_.On("PUT", Api("/products/{id}/variations/{v}"), {200, "{}"});
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 1 WHERE CODIGO = '1001' AND COR = '001' AND "
      "TAM = 'M'");
  {
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    ASSERT_TRUE(c.Exporta());
  }
  // The second pass creates nothing, parent or variation.
  EXPECT_TRUE(Requisicoes("POST").empty());
  const auto variacoes = Requisicoes("PUT", "/products/10/variations");
  ASSERT_EQ(variacoes.size(), 1u);
  EXPECT_EQ(variacoes[0].path, Api("/products/10/variations/102"));
  EXPECT_EQ(net::Json::parse(variacoes[0].body)["stock_quantity"], 1);
  EXPECT_EQ(Exatas("PUT", "/products/10").size(), 1u);  // its parent, once
  // Exactly two updates are sent: the variation and its parent.
  EXPECT_EQ(Requisicoes("PUT").size(), 2u);
  // Each group's parent asked once through its highest variation id.
  for (const char* v : {"/products/102", "/products/103", "/products/105"})
    EXPECT_EQ(Exatas("GET", v).size(), 1u) << v;
  TodasAssinadas();
}

// A parent created at a pass whose variations all failed is taken over by its sku.
TEST_F(Produtos, VariableModeNeverCreatesAParentTwice) {
  Configura({.grade = "S", .produtos = "S"});
  servidor_.On("GET", Api("/products/attributes"), {200, R"([{"id":3,"name":"TAMANHO"}])"});
  // The look-up finds a parent with sku "1001-001" as id 77. Its one variation, 301, already has
  // size P.
  servidor_.On("GET", Api("/products"), {200, R"([{"id":77,"sku":"1001-001"}])"});
  servidor_.On("GET", Api("/products/{id}/variations"),
               {200, R"([{"id":301,"attributes":[{"id":3,"option":"P"}]}])"});
  servidor_.On("POST", Api("/products/{id}/variations"), {201, R"({"id":302})"});
  servidor_.On("PUT", Api("/products/*"), {200, "{}"});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.Exporta());
  // The missing sizes are added as variations under 77, never under a new parent.
  EXPECT_TRUE(Requisicoes("POST", "/products/77").size() >= 1u);
  for (const auto& r : Requisicoes("POST")) EXPECT_NE(r.path, Api("/products"));
  // The P row adopts the variation the store already has.
  EXPECT_EQ(Id("1001", "001", "P"), "301");  // the store's variation of that size
  EXPECT_EQ(Requisicoes("PUT", "/products/77/variations/301").size(), 1u);
}

// Without the store's answer to the look-up, neither a parent nor a variation is created
// (one may be there from a pass whose create reply was lost).
TEST_F(Produtos, VariableModeCreatesNothingItCouldNotLookUp) {
  Configura({.grade = "S", .produtos = "S"});
  servidor_.On("GET", Api("/products/attributes"), {200, R"([{"id":3,"name":"TAMANHO"}])"});
  servidor_.On("POST", Api("/products"), {201, R"({"id":77})"});
  servidor_.On("POST", Api("/products/{id}/variations"), {201, R"({"id":302})"});
  servidor_.On("PUT", Api("/products/*"), {200, "{}"});
  // First the parent look-up fails; then the parent is found but the variation look-up fails.
  // Either failure must block every create.
  for (const bool pai : {true, false}) {
    servidor_.ClearRequests();
    servidor_.On("GET", Api("/products"),
                 pai ? CannedReply(500, "{}") : CannedReply(200, R"([{"id":77,"sku":"1001-001"}])"));
    servidor_.On("GET", Api("/products/{id}/variations"), {500, "{}"});
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    // Its result is not checked; only the absence of creates matters here.
    c.Exporta();
    EXPECT_TRUE(Requisicoes("POST").empty()) << (pai ? "parent" : "variation");
  }
}

TEST_F(Produtos, InvoicedOrdersAreSetCompletedOnce) {
  Configura({.certSSL = "S", .rastreio = "S"});
  {
    wooteste::Conector preparo;
    ASSERT_TRUE(preparo.Prepara());  // adds RASTREIO_ECOM
  }
  // Invoice F1 is the only invoice. Only order 000200 points to it.
  Executa("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES ('F1', " +
          std::string("CURRENT_DATE, 'N', '35190000000000000000000000000000000000000001')"));
  // PED_CLI "EC_1234" becomes order 1234 in the store path.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000200', 'EC_1234', 'F1')");
  // With no NOTA, this order is never sent.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000201', 'EC_1235', NULL)");
  servidor_.On("PUT", Api("/orders/{n}"), {200, R"({"id":1234,"status":"completed"})"});
  // Two passes, yet only one PUT, so the first pass marks the order as done.
  for (int passagem = 0; passagem < 2; ++passagem) {
    wooteste::Conector c;
    ASSERT_TRUE(c.Prepara());
    EXPECT_TRUE(c.Retorno());
  }
  const auto puts = Requisicoes("PUT", "/orders");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].path, Api("/orders/1234"));
  EXPECT_EQ(net::Json::parse(puts[0].body), net::Json({{"status", "completed"}}));
  // "FAT" is the mark that keeps the order from being sent again.
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000200'"), "FAT");
  EXPECT_TRUE(NoLog("I Atualizado o status do pedido ERP 000200 Pedido API 1234 para faturado. "));
  TodasAssinadas();
}

TEST_F(Produtos, RefusedStatusKeepsTheOrderOffered) {
  Configura({.rastreio = "S"});
  {
    wooteste::Conector preparo;
    ASSERT_TRUE(preparo.Prepara());
  }
  Executa("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES ('F1', " +
          std::string("CURRENT_DATE, 'N', '3519')"));
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000200', 'EC_1234', 'F1')");
  // A 404 refusal must leave RASTREIO_ECOM empty.
  servidor_.On("PUT", Api("/orders/{n}"),
               {404, R"({"code":"woocommerce_rest_shop_order_invalid_id"})"});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_TRUE(c.Retorno());
  // Still NULL, so the order is offered again on the next pass.
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000200'"), "<null>");
  // The refusal is logged once as an error, followed by the store's reply.
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o status do pedido ERP 000200 Pedido API 1234 "
                      "para faturado. Retorno "),
            1);
}

}  // namespace
