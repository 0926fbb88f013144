// The catalogue export: grade options, parent products with variations, stock and price,
// or simple products.
#include <algorithm>

#include "LojaIntegradaTeste_test.h"
#include "net/Json.h"

namespace {

// Fixture for the catalogue export. Each test starts with colour grade 7 holding only option 71
// (PRETO) and size grade 8 holding only option 81 (P), so the first pass has to create the missing
// options. Product POSTs are answered with ids in the order the export sends them.
class ExportaCatalogo : public lojateste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    // A skipped base scenario registers no routes, so the test body never runs against a
    // half-built server.
    if (IsSkipped()) return;
    // Creating a colour option always answers id 72, whatever the name sent. Creating a size
    // option always answers 82, so M, 40 and 42 all come back as 82.
    Grades(R"([{"id":71,"nome":"PRETO"}])", R"([{"id":81,"nome":"P"}])");
    servidor_.On("POST", Api("/grade/7/variacao"), {201, R"({"id":72,"nome":"Branco"})"});
    servidor_.On("POST", Api("/grade/8/variacao"), {201, R"({"id":82})"});
    // Parents and variations in the order of the export: code, colour, size position.
    servidor_.OnSequence(
        "POST", Api("/produto"),
        {Id(30001), Id(40001), Id(40002), Id(40003), Id(30002), Id(40004), Id(40005)});
    // Any product update is accepted with an empty object.
    servidor_.On("PUT", Api("/produto/{id}"), {200, "{}"});
    // Reading any product reports 30001 as its parent. A variation looked up to find its parent
    // therefore resolves to 30001 unless a test adds a more specific route.
    servidor_.On("GET", Api("/produto/{id}"), {200, R"({"pai":"/api/v1/produto/30001"})"});
    // Stock and price updates of any id are accepted, unless a test registers a refusal for a
    // specific id.
    servidor_.On("PUT", Api("/produto_estoque/{id}"), {200, "{}"});
    servidor_.On("PUT", Api("/produto_preco/{id}"), {200, "{}"});
  }

  // A 201 reply whose body is {"id":N}. For example, Id(30001) gives {"id":30001}.
  static fakes::CannedReply Id(int id) {
    return fakes::CannedReply(201, R"({"id":)" + std::to_string(id) + "}");
  }
  // Replaces the GET replies for both grades. Each argument is a raw JSON array that becomes that
  // grade's "variacoes".
  void Grades(const std::string& cores, const std::string& tamanhos) {
    servidor_.On("GET", Api("/grades/7"), {200, R"({"id":7,"variacoes":)" + cores + "}"});
    servidor_.On("GET", Api("/grades/8"), {200, R"({"id":8,"variacoes":)" + tamanhos + "}"});
  }
  // The grades as the first pass left them.
  void GradesCompletas() {
    Grades(R"([{"id":71,"nome":"PRETO"},{"id":72,"nome":"Branco"}])",
           R"([{"id":81,"nome":"P"},{"id":82,"nome":"M"},{"id":83,"nome":"40"},)"
           R"({"id":84,"nome":"42"}])");
  }
  // Writes the options, then runs a fresh connector. Exporta runs only if Prepara succeeded.
  // Because every call builds a new connector, what one pass leaves for the next lives only in the
  // database and the fake server.
  bool Passa(const lojateste::Opcoes& o) {
    Configura(o);
    lojateste::Conector c;
    return c.Prepara() && c.Exporta();
  }
  // Options with grades and products both on ("S"); every other option keeps its default.
  static lojateste::Opcoes ComGrade() {
    lojateste::Opcoes o;
    o.grade = "S";
    o.produtos = "S";
    return o;
  }
  // Request bodies matching the method and path prefix, in the order Requisicoes returns them.
  std::vector<std::string> Corpos(const std::string& metodo, const std::string& inicio) const {
    std::vector<std::string> corpos;
    for (const auto& r : Requisicoes(metodo, inicio)) corpos.push_back(r.body);
    return corpos;
  }
  // The item row's "ID_ECOM|MD5", with a null part read as empty. A linked but unstamped row gives
  // "40001|"; a stamped one adds a 32-character digest, for 38 characters in all.
  std::string Vinculo(const std::string& codigo, const std::string& cor, const std::string& tam) {
    return Valor(
        "SELECT COALESCE(ID_ECOM, '') || '|' || COALESCE(MD5, '') FROM PA_ITEN_001 "
        "WHERE CODIGO = '" +
        codigo + "' AND COR = '" + cor + "' AND TAM = '" + tam + "'");
  }
};

}  // namespace

TEST_F(ExportaCatalogo, ParentsVariationsStockAndPriceOnceThenNothing) {
  ASSERT_TRUE(Passa(ComGrade()));
  // Only the options the grades lack: "Preto" is the store's "PRETO".
  EXPECT_EQ(Corpos("POST", "/grade/7/"), std::vector<std::string>{R"({"nome":"Branco"})"});
  // Sorting makes the check independent of the order in which the missing sizes are created.
  auto tamanhos = Corpos("POST", "/grade/8/");
  std::sort(tamanhos.begin(), tamanhos.end());
  EXPECT_EQ(tamanhos,
            (std::vector<std::string>{R"({"nome":"40"})", R"({"nome":"42"})", R"({"nome":"M"})"}));

  const auto produtos = Corpos("POST", "/produto");
  // Seven products: parent 30001 and its variations 40001 to 40003 for code 1001, then parent
  // 30002 and its variations 40004 and 40005 for code 2001, matching the reply sequence.
  ASSERT_EQ(produtos.size(), 7u);
  EXPECT_EQ(produtos[0],
            R"({"sku":"1001","ativo":true,"tipo":"atributo","removido":false,)"
            R"("descricao_completa":"Camiseta 100% algodão, gola redonda.",)"
            R"("grades":["/api/v1/grades/7","/api/v1/grades/8"],"nome":"Camiseta Básica"})");
  // The first variation points at its parent through the id 30001 just returned. It uses options
  // 71 and 81, which already existed in the grades.
  EXPECT_EQ(produtos[1],
            R"({"sku":"1001-001-P","ativo":true,"pai":"/api/v1/produto/30001",)"
            R"("tipo":"atributo_opcao","peso":0.2,"gtin":"",)"
            R"("variacoes":["/api/v1/grade/7/variacao/71","/api/v1/grade/8/variacao/81"],)"
            R"("nome":"Camiseta Básica"})");
  // The third variation of 1001 (colour 002) uses the created options, so it carries the fixed ids
  // 72 and 82.
  EXPECT_NE(produtos[3].find("/api/v1/grade/7/variacao/72"), std::string::npos);
  EXPECT_NE(produtos[3].find("/api/v1/grade/8/variacao/82"), std::string::npos);
  EXPECT_NE(produtos[4].find(R"("sku":"2001","ativo":true,"tipo":"atributo")"), std::string::npos);

  // Each parent is updated once, after its variations.
  const auto atualizados = Requisicoes("PUT", "/produto/");
  // Only parents are updated here: one PUT each for 30001 and 30002.
  ASSERT_EQ(atualizados.size(), 2u);
  EXPECT_EQ(atualizados[0].path, Api("/produto/30001"));
  EXPECT_EQ(atualizados[1].path, Api("/produto/30002"));
  const auto estoques = Requisicoes("PUT", "/produto_estoque/");
  // One stock update per variation (five in total), sent to the variation's own id.
  ASSERT_EQ(estoques.size(), 5u);
  EXPECT_EQ(estoques[0].path, Api("/produto_estoque/40001"));
  EXPECT_EQ(estoques[0].body, R"({"gerenciado":true,"quantidade":10})");
  EXPECT_EQ(Corpos("PUT", "/produto_preco/")[0], R"({"cheio":49.9})");

  // The returned variation id is stored on the matching item row, followed by its digest once
  // stock and price were accepted.
  EXPECT_EQ(Vinculo("1001", "001", "P").substr(0, 6), "40001|");
  EXPECT_EQ(Vinculo("1001", "001", "P").size(), 6u + 32u);
  EXPECT_EQ(Vinculo("2001", "001", "42").substr(0, 6), "40005|");

  // Nothing changed: nothing is sent, not even stock.
  servidor_.ClearRequests();
  // Without this, the fake grades would still show only PRETO and P, and the options would be
  // posted again.
  GradesCompletas();
  ASSERT_TRUE(Passa(ComGrade()));
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_TRUE(Requisicoes("PUT").empty());

  // A stock change sends that variation again (update), its stock and price, and its parent,
  // found from the variation.
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 4 WHERE CODIGO = '1001' AND COR = '002'");
  servidor_.ClearRequests();
  ASSERT_TRUE(Passa(ComGrade()));
  EXPECT_TRUE(Requisicoes("POST").empty());
  // The changed row is colour 002 of 1001, so its variation 40003 is read once to find its parent,
  // which the fixture reports as 30001.
  ASSERT_EQ(Requisicoes("GET", "/produto/").size(), 1u);
  EXPECT_EQ(Requisicoes("GET", "/produto/")[0].path, Api("/produto/40003"));
  const auto segunda = Requisicoes("PUT", "/produto/");
  ASSERT_EQ(segunda.size(), 2u);
  EXPECT_EQ(segunda[0].path, Api("/produto/40003"));
  // The variation update sends null creation and modification dates and leaves out the name.
  EXPECT_NE(segunda[0].body.find(R"("data_criacao":null,"data_modificacao":null)"),
            std::string::npos);
  EXPECT_EQ(segunda[0].body.find("\"nome\""), std::string::npos);  // descriptions not altered
  // The parent found from the variation is updated after it.
  EXPECT_EQ(segunda[1].path, Api("/produto/30001"));
  EXPECT_EQ(Corpos("PUT", "/produto_estoque/"),
            std::vector<std::string>{R"({"gerenciado":true,"quantidade":4})"});
}

// A stock or price update that fails leaves the row's digest unwritten (its new id is
// kept): the next pass sends it again as an update.
TEST_F(ExportaCatalogo, AFailedStockOrPriceUpdateIsSentAgain) {
  // Stock of variation 40001 is refused with 500 and price of variation 40004 with 400. Every
  // other row goes through.
  servidor_.On("PUT", Api("/produto_estoque/40001"), {500, R"({"erro":"estoque"})"});
  servidor_.On("PUT", Api("/produto_preco/40004"), {400, R"({"erro":"preco"})"});
  ASSERT_TRUE(Passa(ComGrade()));
  // A refused row keeps its new id but gets no digest. An accepted row such as 1001-001-M gets the
  // full 38 characters.
  EXPECT_EQ(Vinculo("1001", "001", "P"), "40001|");
  EXPECT_EQ(Vinculo("2001", "001", "40"), "40004|");
  EXPECT_EQ(Vinculo("1001", "001", "M").size(), 6u + 32u);
  const auto eventos = Eventos("Loja Integrada");
  // The event names the refused quantity, the SKU and the store's reply body.
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Atualiza Estoque|2|40001|Nao foi possivel atualizar o estoque do produto na "
                      "API. Estoque: 10 SKU: 1001-001-P. Retorno: {\"erro\":\"estoque\"}"),
            eventos.end());
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Atualiza Preco|2|40004|Nao foi possivel atualizar o preco do produto na "
                      "API. Preco: 159,9 SKU: 2001-001-40. Retorno: {\"erro\":\"preco\"}"),
            eventos.end());

  // Both refused routes now accept. Product 40005 answers with parent 30002 instead of the
  // fixture's 30001.
  servidor_.On("PUT", Api("/produto_estoque/40001"), {200, "{}"});
  servidor_.On("PUT", Api("/produto_preco/40004"), {200, "{}"});
  servidor_.On("GET", Api("/produto/40005"), {200, R"({"pai":"/api/v1/produto/30002"})"});
  servidor_.ClearRequests();
  GradesCompletas();
  ASSERT_TRUE(Passa(ComGrade()));
  EXPECT_TRUE(Requisicoes("POST").empty());
  std::vector<std::string> caminhos;
  // Drops the first seven characters of each path, the API prefix, so paths compare as resource
  // paths.
  for (const auto& r : Requisicoes("PUT")) caminhos.push_back(r.path.substr(7));
  // For each retried row: the variation update, its stock, its price, then its parent. Rows that
  // were stamped on the first pass send nothing.
  EXPECT_EQ(caminhos, (std::vector<std::string>{"/produto/40001", "/produto_estoque/40001",
                                                "/produto_preco/40001", "/produto/30001",
                                                "/produto/40004", "/produto_estoque/40004",
                                                "/produto_preco/40004", "/produto/30002"}));
  EXPECT_EQ(Vinculo("1001", "001", "P").size(), 6u + 32u);
  EXPECT_EQ(Vinculo("2001", "001", "40").size(), 6u + 32u);
}

// Without grades: one simple product per code, created once and inactive; a refused one
// stays unlinked and is tried again; dumps carry no key.
TEST_F(ExportaCatalogo, SimpleProductsAreCreatedOnce) {
  // The first product is accepted as 30001; the second is refused with 422, with the application
  // key inside the refusal body.
  servidor_.OnSequence(
      "POST", Api("/produto"),
      {Id(30001), fakes::CannedReply(
                      422, std::string(R"({"erro":"ncm )") + lojateste::kChaveAplicacao + "\"}")});
  // A fiscal class for 1001, so its product body carries that class's description as "ncm".
  Executa("INSERT INTO TABFIS_001 (CODIGO, DESCRICAO) VALUES ('61', '61091000')");
  Executa("UPDATE PRODUTO_001 SET CODFIS = '61' WHERE CODIGO = '1001'");
  lojateste::Opcoes o;
  o.produtos = "S";
  ASSERT_TRUE(Passa(o));
  const auto produtos = Corpos("POST", "/produto");
  ASSERT_EQ(produtos.size(), 2u);
  // A simple product is created inactive, as "normal", with weight and NCM.
  EXPECT_EQ(produtos[0], R"({"sku":"1001","nome":"Camiseta Básica","peso":0.2,"ncm":"61091000",)"
                         R"("tipo":"normal","ativo":false,"destaque":false,"usado":false})");
  // Without the grade option, no grade is read.
  EXPECT_TRUE(Requisicoes("GET", "/grades/").empty());
  // Every item row of code 1001 shares the single product id 30001.
  EXPECT_EQ(Linhas("SELECT DISTINCT ID_ECOM FROM PA_ITEN_001 WHERE CODIGO = '1001'"),
            (std::vector<std::vector<std::string>>{{"30001"}}));
  // The refused code 2001 leaves all its rows without an id.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NOT NULL AND CODIGO = '2001'"),
            "0");
  const auto eventos = Eventos("Loja Integrada");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Envio de Produto|1|30001|Produto integrado na API. Codigo ERP: 1001"),
            eventos.end());
  ASSERT_EQ(Dumps().size(), 1u);
  // rfind with position 0 tests the prefix: the one dump is the refused send of 2001.
  EXPECT_EQ(Dumps()[0].rfind("EnvioProduto_2001", 0), 0u);
  SemChaves();

  servidor_.ClearRequests();
  // A fixed reply now answers 30002, so only the unlinked 2001 is sent again.
  servidor_.On("POST", Api("/produto"), Id(30002));
  ASSERT_TRUE(Passa(o));
  const auto segunda = Corpos("POST", "/produto");
  ASSERT_EQ(segunda.size(), 1u);
  EXPECT_NE(segunda[0].find(R"("sku":"2001")"), std::string::npos);
  // A new item row of a linked code creates no second product.
  Executa("INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) VALUES "
          "('1001', '002', 'P', '01', 'S', 1)");
  // The new row of the already linked 1001 must not cause another POST.
  servidor_.ClearRequests();
  ASSERT_TRUE(Passa(o));
  EXPECT_TRUE(Requisicoes("POST").empty());
}

// Two selected price tables: one variation per colour and size, priced by the first table.
TEST_F(ExportaCatalogo, SeveralPriceTablesGiveOneVariationEach) {
  // Region 02 prices both codes, alongside the fixture's table 01 prices.
  Executa("INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00) VALUES "
          "('02', '1001', 'P', '1', 39.9)");
  Executa("INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00) VALUES "
          "('02', '2001', 'P', '1', 139.9)");
  lojateste::Opcoes o = ComGrade();
  // Table 02 is listed first, so it prices every variation.
  o.tabela = "02,01";
  ASSERT_TRUE(Passa(o));
  // Still seven products: a second selected table adds no variations.
  EXPECT_EQ(Requisicoes("POST", "/produto").size(), 7u);
  const auto precos = Corpos("PUT", "/produto_preco/");
  // One price per variation; the first belongs to 1001 and the last to 2001, both from table 02.
  ASSERT_EQ(precos.size(), 5u);
  EXPECT_EQ(precos[0], R"({"cheio":39.9})");
  EXPECT_EQ(precos[4], R"({"cheio":139.9})");
}

TEST_F(ExportaCatalogo, GradeIdsMustBeGiven) {
  lojateste::Opcoes o = ComGrade();
  // A size grade id of "0" counts as not given.
  o.tamanho = "0";
  Configura(o);
  lojateste::Conector c;
  // Prepara fails and Exporta is never reached; one event is logged.
  EXPECT_FALSE(c.Prepara());
  EXPECT_EQ(
      Eventos("Loja Integrada"),
      std::vector<std::string>{"Conecta API|2||Favor informar o ID dos atributos da Cor/Tamanho"});
  // The check happens before any request is sent.
  EXPECT_TRUE(servidor_.Requests().empty());
}
