// The catalogue export in both shapes, with categories, variants and the rich-text note.
#include "TrayTeste_test.h"
#include "net/Json.h"

namespace {

// Runs once for each erpteste::Tipo parameter, against a fake store server scripted in SetUp.
class TrayProdutos : public trayteste::Cenario,
                     public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  TrayProdutos() : Cenario(GetParam()) {}

  void SetUp() override {
    trayteste::Cenario::SetUp();
    // A skipped scenario returns before creating the schema.
    if (IsSkipped()) return;
    for (const std::string& sql : trayteste::EsquemaProdutos()) Executa(sql);
    Executa("UPDATE PRODUTO_ECOM_001 SET PALAVRA_CHAVE = 'camiseta basica' WHERE CODIGO = '1001'");
    // The empty category list makes both labels be created, with ids 61 and 62. Product creates
    // answer 501 to 510 in order, variant creates answer 801 to 810, and any variant lookup points
    // to product 501.
    servidor_.On("GET", Api("/categories"), {200, R"({"Categories":[]})"});
    servidor_.OnSequence("POST", Api("/categories"),
                         {{201, R"({"id":"61"})"}, {201, R"({"id":"62"})"}});
    std::vector<fakes::CannedReply> ids;
    for (int i = 501; i <= 510; ++i) ids.push_back({201, R"({"id":")" + std::to_string(i) + "\"}"});
    servidor_.OnSequence("POST", Api("/products"), ids);
    servidor_.On("PUT", Api("/products/{id}"), {200, R"({"id":"501"})"});
    std::vector<fakes::CannedReply> variantes;
    for (int i = 801; i <= 810; ++i)
      variantes.push_back({201, R"({"id":")" + std::to_string(i) + "\"}"});
    servidor_.OnSequence("POST", Api("/products/variants"), variantes);
    servidor_.On("PUT", Api("/products/variants/{id}"), {200, "{}"});
    servidor_.On("GET", Api("/products/variants/{id}"),
                 {200, R"({"Variant":{"id":"801","product_id":"501"}})"});
  }

  void Forma(const std::string& pro100, trayteste::Opcoes o = {}) {
    // The PRO 100 row must exist before Configura, and the product and category exports are always
    // switched on.
    Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (100, 'PRO', '001', '" +
            pro100 + "')");
    o.produtos = o.categorias = "S";
    Configura(o);
  }

  bool Passa() {
    trayteste::Conector c;
    // Prepara, Verifica and Exporta run in order, and the chain stops at the first step that
    // returns false.
    return c.Prepara() && c.Verifica() && c.Exporta();
  }

  std::vector<net::Json> Corpos(const std::string& metodo, const std::string& inicio) {
    std::vector<net::Json> corpos;
    // With inicio "/products", a POST to /products/variants has a longer path and is dropped; an
    // inicio ending in '/' keeps every path below it.
    for (const auto& r : Requisicoes(metodo, inicio))
      if (r.path.size() == Api(inicio).size() || inicio.back() == '/')
        corpos.push_back(net::Json::parse(r.body));
    return corpos;
  }
};

}  // namespace

TEST_P(TrayProdutos, OneProductPerRowSentOnceAndAgainWhenItChanges) {
  Forma("0");
  ASSERT_TRUE(Passa());
  const auto criados = Corpos("POST", "/products");
  // The five rows become five products. Weight 200 comes from PESO times 1000, and the fifth row's
  // second label gets category 62.
  ASSERT_EQ(criados.size(), 5u);
  const net::Json& primeiro = criados[0]["Product"];
  EXPECT_EQ(primeiro["reference"], "1001");
  EXPECT_EQ(primeiro["category_id"], "61");
  EXPECT_EQ(primeiro["name"], "Camiseta Básica");
  EXPECT_EQ(primeiro["available"], 1);
  EXPECT_DOUBLE_EQ(primeiro["weight"].get<double>(), 200);
  EXPECT_EQ(primeiro["metatag"][0]["content"], "camiseta basica");
  EXPECT_EQ(criados[4]["Product"]["category_id"], "62");
  // One category created per label, found by name for the rows after.
  EXPECT_EQ(Requisicoes("POST", "/categories").size(), 2u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL AND MD5 IS NOT NULL"),
            "5");

  servidor_.ClearRequests();
  // A second pass over unchanged rows finds every MD5 stored, so nothing is sent.
  ASSERT_TRUE(Passa());
  EXPECT_TRUE(Requisicoes("POST", "/products").empty());
  EXPECT_TRUE(Requisicoes("PUT", "/products").empty());

  // Changing one size's stock alters only that row's MD5, so a single PUT goes to that row's
  // stored id, with stock 1.
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 1 WHERE CODIGO = '2001' AND TAM = '40'");
  servidor_.ClearRequests();
  ASSERT_TRUE(Passa());
  const auto alterados = Requisicoes("PUT", "/products/");
  ASSERT_EQ(alterados.size(), 1u);
  const std::string id =
      Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE CODIGO = '2001' AND TAM = '40'");
  EXPECT_EQ(alterados[0].path, Api("/products/" + id));
  EXPECT_DOUBLE_EQ(net::Json::parse(alterados[0].body)["Product"]["stock"].get<double>(), 1);
}

TEST_P(TrayProdutos, AMainProductPerCodeWithOneVariantPerRow) {
  Forma("1");
  ASSERT_TRUE(Passa());
  const auto principais = Corpos("POST", "/products");
  // Shape "1" creates one main product per code (501, 502) and one variant per row; variants[3] is
  // the first row of the second code.
  ASSERT_EQ(principais.size(), 2u);
  EXPECT_EQ(principais[0]["Product"]["reference"], "1001");
  const auto variantes = Corpos("POST", "/products/variants");
  ASSERT_EQ(variantes.size(), 5u);
  EXPECT_EQ(variantes[0]["Variant"]["product_id"], 501);
  EXPECT_EQ(variantes[0]["Variant"]["reference"], "1001-P");
  EXPECT_EQ(variantes[0]["Variant"]["type_1"], "Tamanho");
  EXPECT_EQ(variantes[0]["Variant"]["value_1"], "P");
  // Table prices are off, so each new variant carries price 0.
  EXPECT_EQ(variantes[0]["Variant"]["price"], 0);
  EXPECT_EQ(variantes[3]["Variant"]["product_id"], 502);
  const auto atualizados = Requisicoes("PUT", "/products/");
  ASSERT_EQ(atualizados.size(), 2u);
  EXPECT_EQ(atualizados[0].path, Api("/products/501"));
  // Each main update carries the sum of its code's row stocks: 22 for the first code and 3 for the
  // second.
  EXPECT_DOUBLE_EQ(net::Json::parse(atualizados[0].body)["Product"]["stock"].get<double>(), 22);
  EXPECT_DOUBLE_EQ(net::Json::parse(atualizados[1].body)["Product"]["stock"].get<double>(), 3);
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM PRODUTO_001 WHERE CODIGO = '1001'"), "501");

  // Only one size changed: the main product is found through a stored variant.
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 6 WHERE CODIGO = '1001' AND COR = '001' AND "
      "TAM = 'M'");
  servidor_.ClearRequests();
  ASSERT_TRUE(Passa());
  EXPECT_TRUE(Requisicoes("POST", "/products").empty());
  // Only the changed row is sent, so the main product is found through ID_ECOMPA with one GET, and
  // no create happens.
  ASSERT_EQ(Requisicoes("GET", "/products/variants/").size(), 1u);
  const auto variante = Requisicoes("PUT", "/products/variants/");
  ASSERT_EQ(variante.size(), 1u);
  const auto principal = Requisicoes("PUT", "/products/501");
  ASSERT_EQ(principal.size(), 1u);
  EXPECT_DOUBLE_EQ(net::Json::parse(principal[0].body)["Product"]["stock"].get<double>(), 6);
}

TEST_P(TrayProdutos, AMainProductWhoseVariantsFailedIsNotCreatedAgain) {
  Forma("2");
  // Every variant create is rejected, so no row gets stamped.
  servidor_.On("POST", Api("/products/variants"), {400, R"({"causes":["ean invalido"]})"});
  ASSERT_TRUE(Passa());
  ASSERT_TRUE(Passa());
  // Over two passes, the main products are created only in the first; in the second they are found
  // through PRODUTO.ID_ECOM, while the five variants are tried in each pass.
  EXPECT_EQ(Corpos("POST", "/products").size(), 2u);  // one per code, in the first pass
  EXPECT_EQ(Requisicoes("POST", "/products/variants").size(), 10u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL"), "0");
}

// A variant or main product whose create is answered with a body that cannot be read, or
// without the id, is held with one report each: no empty id is stamped, nothing is created
// again, and a product without its id gets no variants.
TEST_P(TrayProdutos, ACreateAnsweredWithoutAReadableIdIsHeld) {
  const struct {
    const char* recurso;
    fakes::DropMode modo;
    size_t produtos, variantes;  // creates over two passes
  } casos[] = {{"/products/variants", fakes::DropMode::HalfBody, 2, 3},
               {"/products", fakes::DropMode::WithoutId, 2, 0}};
  Forma("2");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.recurso);
    servidor_.SetDropMode(c.modo);
    // The scripted reply has the id, but the drop mode cuts it from the body, making it unreadable
    // (HalfBody) or leaving out the id (WithoutId).
    servidor_.On("POST", Api(c.recurso), fakes::CannedReply(201, R"({"id":"801"})").Drop());
    Passa();
    Passa();
    EXPECT_EQ(Corpos("POST", "/products").size(), c.produtos);
    EXPECT_EQ(Requisicoes("POST", "/products/variants").size(), c.variantes);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL"), "0");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = '2'"),
              std::to_string(c.variantes > 0 ? c.variantes : c.produtos));
    // The columns the first pass made, cleared for the next case.
    Executa("DELETE FROM LOG_INTEGRACAO");
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    Executa("UPDATE PRODUTO_001 SET ID_ECOM = NULL");
    servidor_.ClearRequests();
  }
}

TEST_P(TrayProdutos, TheNoteGoesAsPlainTextWhenThereIsNoDetailedDescription) {
  trayteste::Opcoes o;
  o.obs = "S";
  Forma("0", o);
  Executa(
      "UPDATE PRODUTO_001 SET OBS = '{\\rtf1\\ansi Algod\\''e3o \\par lavar \\''e0 m\\''e3o}' "
      "WHERE CODIGO = '2001'");
  ASSERT_TRUE(Passa());
  const auto criados = Corpos("POST", "/products");
  ASSERT_EQ(criados.size(), 5u);
  EXPECT_EQ(criados[0]["Product"]["description"], "Camiseta 100% algodão, gola redonda.");
  EXPECT_EQ(criados[4]["Product"]["description"], "Algodão <br/>lavar à mão");
}

CONECTOR_EM_TODAS_AS_BASES(TrayProdutos);
