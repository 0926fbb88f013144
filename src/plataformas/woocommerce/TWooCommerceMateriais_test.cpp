// The material export: colour terms and categories created when missing, a variable
// product per code with a variation per colour, variations taken over by their sku.
#include "WooTeste_test.h"

namespace {

class Materiais : public wooteste::Cenario {
 protected:
  void SetUp() override {
    wooteste::Cenario::SetUp();
    // When the base scenario has skipped the test, no rows are seeded and nothing is configured.
    if (IsSkipped()) return;
    // The seeded data gives material M10 two active colour rows, '001' with 4 and '002' with 6 in
    // stock, and a price of 12.5 in region '01' for type 'M'.
    for (const char* sql :
         {"INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', 'S')",
          "INSERT INTO SUBGRUPO_MA_001 (CODIGO, DESCRICAO) VALUES ('S1', 'Aviamentos')",
          "INSERT INTO MATERIAL_001 (CODIGO, DESCRICAO, DESCRICAO2, UNIDADE, PESO, SUB_GRUPO, "
          "GRUPO, ATIVO) VALUES ('M10', 'Linha Algodão', 'Linha 100% algodão', 'UN', 0.05, "
          "'S1', 'G1', 'S')",
          "INSERT INTO MAT_ITEN_001 (CODIGO, COR, DEPOSITO, ATIVO, QTDE) VALUES ('M10', '001', "
          "'01', 'S', 4)",
          "INSERT INTO MAT_ITEN_001 (CODIGO, COR, DEPOSITO, ATIVO, QTDE) VALUES ('M10', '002', "
          "'01', 'S', 6)",
          "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00) VALUES ('01', "
          "'M10', 'M', '1', 12.5)"})
      Executa(sql);
    // Configuration is written only after the rows exist, with grade, material and category export
    // all switched on.
    Configura({.grade = "S", .materiais = "S", .categorias = "S"});
  }
  static std::string Api(const std::string& r) { return wooteste::Cenario::Api(r); }
};

// The store already knows one colour term (51) and one variation whose sku is M10001 (801). So one
// term is created (52), one variation is updated and one is created (802). Categories and products
// start empty, so category 61 and product 700 are created.
TEST_F(Materiais, VariableProductWithColourVariations) {
  servidor_.On("GET", Api("/products/attributes/5/terms"), {200, R"([{"id":51,"name":"Preto"}])"});
  servidor_.On("POST", Api("/products/attributes/5/terms"), {201, R"({"id":52,"name":"Branco"})"});
  servidor_.On("GET", Api("/products/categories"), {200, "[]"});
  servidor_.On("POST", Api("/products/categories"), {201, R"({"id":61})"});
  servidor_.On("GET", Api("/products"), {200, "[]"});
  servidor_.On("POST", Api("/products"), {201, R"({"id":700})"});
  servidor_.On("GET", Api("/products/700/variations"), {200, R"([{"id":801,"sku":"M10001"}])"});
  servidor_.On("PUT", Api("/products/700/variations/801"), {200, "{}"});
  servidor_.On("POST", Api("/products/700/variations"), {201, R"({"id":802})"});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  ASSERT_TRUE(c.ExportaMateriais());

  // Only the colour missing from the term list is posted, and its slug is the lower-cased name.
  const auto termos = Requisicoes("POST", "/products/attributes/5/terms");
  ASSERT_EQ(termos.size(), 1u);
  EXPECT_EQ(net::Json::parse(termos[0].body), net::Json({{"name", "Branco"}, {"slug", "branco"}}));
  const auto produtos = Exatas("POST", "/products");
  ASSERT_EQ(produtos.size(), 1u);
  const net::Json p = net::Json::parse(produtos[0].body);
  EXPECT_EQ(p["status"], "pending");
  EXPECT_EQ(p["sku"], "M10");
  // The parent's stock is the sum of the colour rows, 4 + 6 = 10, and its weight is sent as text
  // with a '.' decimal mark.
  EXPECT_EQ(p["stock_quantity"], 10);
  EXPECT_EQ(p["weight"], "0.05");
  EXPECT_EQ(p["categories"][0]["id"], 61);
  EXPECT_EQ(p["attributes"][0]["id"], "5");
  // The options list both colours in row order: the term that already existed and the one just
  // created.
  EXPECT_EQ(p["attributes"][0]["options"], net::Json::array({"Preto", "Branco"}));
  const auto variacoes = Exatas("POST", "/products/700/variations");
  ASSERT_EQ(variacoes.size(), 1u);  // the colour the store did not have
  const net::Json v = net::Json::parse(variacoes[0].body);
  EXPECT_EQ(v["sku"], "M10002");
  EXPECT_EQ(v["regular_price"], "12.5");
  EXPECT_EQ(v["stock_quantity"], 6);
  EXPECT_EQ(v["attributes"][0]["option"], "Branco");
  // The variation found by sku M10001 is updated in place, never created again.
  EXPECT_EQ(Requisicoes("PUT", "/products/700/variations/801").size(), 1u);
  // Each colour row keeps the store id it was matched to: 801 from the sku in the listing, 802
  // from the POST reply.
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM MAT_ITEN_001 WHERE COR = '001'"), "801");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM MAT_ITEN_001 WHERE COR = '002'"), "802");
  EXPECT_NE(Valor("SELECT MD5 FROM MAT_ITEN_001 WHERE COR = '002'"), "<null>");
  TodasAssinadas();
}

// A colour lookup that keeps failing fails the step after a bounded number of attempts.
TEST_F(Materiais, FailingLookupIsBounded) {
  // Every lookup of the colour terms answers 500.
  servidor_.On("GET", Api("/products/attributes/5/terms"), {500, "erro"});
  wooteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_FALSE(c.ExportaMateriais());
  // Three lookups are made before the step gives up, and no POST follows.
  EXPECT_EQ(Requisicoes("GET", "/products/attributes/5/terms").size(), 3u);
  EXPECT_TRUE(Requisicoes("POST").empty());
}

}  // namespace
