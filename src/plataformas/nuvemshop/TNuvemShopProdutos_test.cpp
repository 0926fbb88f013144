// The catalogue export: store products and their variants, the write-back to PA_ITEN and the
// failures at each request.
#include "NuvemShopTeste_test.h"

namespace {

class ExportaProdutos : public nuvemteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    PreparaCatalogo();
    nuvemteste::Opcoes o;
    o.produtos = "S";
    Configura(o);
    for (const char* c : {"ID_ECOM VARCHAR(15)", "MD5 VARCHAR(50)"})
      Executa(std::string("ALTER TABLE PA_ITEN_001 ADD ") + c);
    Loja();
  }

  // A store that takes every product and variant sent (later routes win over these).
  void Loja() {
    servidor_.On("POST", Api("/products"), {201, R"({"id":777,"variants":[{"id":1}]})"});
    servidor_.On("PUT", Api("/products/{id}"), {200, R"({"id":777})"});
    servidor_.OnSequence(
        "POST", Api("/products/{id}/variants"),
        {{201, R"({"id":9101})"}, {201, R"({"id":9102})"}, {201, R"({"id":9103})"}});
    servidor_.On("PUT", Api("/products/{id}/variants/{v}"), {200, "{}"});
    servidor_.On("DELETE", Api("/products/{id}/variants/{v}"), {200, "{}"});
    servidor_.On("GET", Api("/products/sku/{sku}"),
                 {200, R"({"id":555,"variants":[{"id":40003,"product_id":555}]})"});
  }

  // The items of 1001 in the store (variants 40001..40003), sent before with another content.
  void Vincula() {
    const char* vinculos[][3] = {
        {"001", "P", "40001"}, {"001", "M", "40002"}, {"002", "M", "40003"}};
    for (const auto& v : vinculos)
      Executa(std::string("UPDATE PA_ITEN_001 SET MD5 = 'antigo', ID_ECOM = '") + v[2] +
              "' WHERE CODIGO = '1001' AND COR = '" + v[0] + "' AND TAM = '" + v[1] + "'");
  }

  bool Exporta() {
    nuvemteste::Conector c;
    return c.Prepara() && c.Exporta();
  }

  // PA_ITEN of product 1001, deposit 01: "COR/TAM ID_ECOM", digest set or not.
  std::vector<std::string> Itens() {
    std::vector<std::string> v;
    for (const auto& l : Linhas("SELECT COR, TAM, ID_ECOM, MD5 FROM PA_ITEN_001 "
                                "WHERE CODIGO = '1001' ORDER BY COR, TAM"))
      v.push_back(l[0] + "/" + l[1] + " " + l[2] + (l[3].empty() ? "" : " md5"));
    return v;
  }

  std::vector<std::string> Skus(const std::vector<fakes::RecordedRequest>& rs) {
    std::vector<std::string> v;
    for (const auto& r : rs) v.push_back(Corpo(r)["sku"].get<std::string>());
    return v;
  }
};

}  // namespace

// A product none of whose items is in the store: created, a variant per colour and size with
// the colour and the size as its values, the store's default variant removed after the
// first one, the product sent again at the end; unchanged rows cost nothing the next pass.
TEST_F(ExportaProdutos, ANewProductIsCreatedWithAVariantPerColourAndSize) {
  // Stock: deposit + dispatch - pending orders, never below 0.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI) VALUES ('000050', 'X')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) "
      "VALUES ('000050', 1, '1001', '001', 'P', 5)");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) "
      "VALUES ('000050', 2, '1001', '001', 'M', 15)");
  Executa(
      "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) "
      "VALUES ('000050', '1001', '001', 'P', 2)");
  Executa(
      "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) "
      "VALUES ('000050', '1001', '001', 'M', 2)");
  ASSERT_TRUE(Exporta());

  const auto produtos = Requisicoes("POST", "/products");
  const auto variantes = Requisicoes("POST", "/products/777/variants");
  ASSERT_EQ(produtos.size() - variantes.size(), 1u);
  const net::Json p = Corpo(produtos[0]);
  EXPECT_EQ(p["name"], "Camiseta Básica");
  EXPECT_EQ(p["description"], "Camiseta 100% algodão, gola redonda.");
  EXPECT_EQ(p["attributes"], net::Json::parse(R"([{"pt":"Cor"},{"pt":"Tamanho"}])"));
  EXPECT_FALSE(p.contains("categories"));

  ASSERT_EQ(variantes.size(), 3u);
  EXPECT_EQ(Skus(variantes), (std::vector<std::string>{"1001-001-M", "1001-001-P", "1001-002-M"}));
  const net::Json m = Corpo(variantes[0]);
  EXPECT_EQ(m["id"], 777);
  EXPECT_DOUBLE_EQ(m["price"].get<double>(), 49.9);
  EXPECT_EQ(m["stock"], 0);  // 5 + 2 - 15
  EXPECT_DOUBLE_EQ(m["weight"].get<double>(), 0.2);
  EXPECT_EQ(m["width"], 20);
  EXPECT_EQ(m["height"], 2);
  EXPECT_EQ(m["depth"], 30);
  EXPECT_EQ(m["values"], net::Json::parse(R"([{"pt":"Preto"},{"pt":"M"}])"));
  EXPECT_EQ(m["barcode"], "7891234567901");
  EXPECT_EQ(Corpo(variantes[1])["stock"], 7);  // 10 + 2 - 5
  EXPECT_EQ(Corpo(variantes[2])["values"], net::Json::parse(R"([{"pt":"Branco"},{"pt":"M"}])"));

  // The default variant goes once, after the first accepted variant.
  const auto exclusoes = Requisicoes("DELETE");
  ASSERT_EQ(exclusoes.size(), 1u);
  EXPECT_EQ(exclusoes[0].path, Api("/products/777/variants/1"));
  const auto atualizacoes = Requisicoes("PUT", "/products/777");
  ASSERT_EQ(atualizacoes.size(), 1u);
  EXPECT_FALSE(Corpo(atualizacoes[0]).contains("name"));
  EXPECT_EQ(Itens(),
            (std::vector<std::string>{"001/M 9101 md5", "001/P 9102 md5", "002/M 9103 md5"}));

  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  for (const auto& r : servidor_.Requests()) EXPECT_EQ(r.method, "GET") << r.path;
  EXPECT_EQ(Requisicoes("GET", "/products").size(), 0u);
}

// Items already in the store: the product found through the SKU of the item holding the
// greatest variant id, each changed variant updated, the product's title and categories sent
// after them.
TEST_F(ExportaProdutos, ChangedVariantsOfAKnownProductAreUpdated) {
  Vincula();
  nuvemteste::Opcoes o;
  o.produtos = "S";
  o.categorias = "S";
  o.descricao = "S";
  Configura(o);
  servidor_.On("GET", Api("/categories"),
               {200, R"([{"id":11,"name":{"pt":"Camisetas"}},{"id":12,"name":{"pt":"Outros"}},)"
                     R"({"id":13,"name":{"pt":"Vestuario"}}])"});
  ASSERT_TRUE(Exporta());

  const auto sku = Requisicoes("GET", "/products/sku");
  ASSERT_EQ(sku.size(), 1u);
  EXPECT_EQ(sku[0].path, Api("/products/sku/1001-002-M"));
  EXPECT_EQ(Requisicoes("POST").size(), 0u);
  const auto variantes = Requisicoes("PUT", "/products/555/variants/");
  ASSERT_EQ(variantes.size(), 3u);
  EXPECT_EQ(variantes[0].path, Api("/products/555/variants/40002"));
  EXPECT_EQ(Corpo(variantes[0])["id"], 555);
  const auto produto = Requisicoes("PUT", "/products/555");
  ASSERT_EQ(produto.size() - variantes.size(), 1u);
  const net::Json p = Corpo(produto.back());
  EXPECT_EQ(p["name"], "Camiseta Básica");
  EXPECT_EQ(p["categories"], net::Json::parse(R"(["11","13"])"));
  EXPECT_EQ(Itens(),
            (std::vector<std::string>{"001/M 40002 md5", "001/P 40001 md5", "002/M 40003 md5"}));
  EXPECT_EQ(EventosComecando("Envio de Produto|1|1001-001-M|Produto alterado na API."), 1);

  // Neither the line nor the family known to the store: an empty list.
  servidor_.On("GET", Api("/categories"), {200, "[]"});
  Executa("UPDATE PA_ITEN_001 SET MD5 = 'antigo'");
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Corpo(Requisicoes("PUT", "/products/555").back())["categories"], net::Json::array());
}

// An item in two selected price tables is one row priced by the first table: it is sent once
// and not again at the next pass.
TEST_F(ExportaProdutos, AnItemInTwoPriceTablesIsSentOnce) {
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00) "
      "VALUES ('02', '1001', 'P', '1', 39.9)");
  nuvemteste::Opcoes o;
  o.produtos = "S";
  o.tabela = "01,02";
  Configura(o);
  ASSERT_TRUE(Exporta());
  const auto variantes = Requisicoes("POST", "/products/777/variants");
  ASSERT_EQ(variantes.size(), 3u);
  for (const auto& v : variantes) EXPECT_DOUBLE_EQ(Corpo(v)["price"].get<double>(), 49.9);
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Requisicoes("POST").size() + Requisicoes("PUT").size(), 0u);
}

// A failing request at each step is reported and leaves PA_ITEN as it was for what it
// concerns, so the row goes again at the next pass; the other rows go on.
TEST_F(ExportaProdutos, AFailingRequestLeavesItsRowsForTheNextPass) {
  struct Caso {
    const char* nome;
    bool vinculados;  // items already in the store
    const char* metodo;
    const char* rota;
    std::vector<std::string> itens;
    const char* evento;
  };
  const Caso casos[] = {
      {"product creation refused",
       false,
       "POST",
       "/products",
       {"001/M ", "001/P ", "002/M "},
       "Envio de Produto|2|1001|Nao foi possivel incluir o produto principal na API. Retorno: "},
      {"variant creation refused",
       false,
       "POST",
       "/products/{id}/variants",
       {"001/M ", "001/P ", "002/M "},
       "Envio de Produto|2|1001-001-M|Nao foi possivel incluir o produto na API. Retorno: "},
      {"product look-up refused",
       true,
       "GET",
       "/products/sku/{sku}",
       {"001/M 40002", "001/P 40001", "002/M 40003"},
       "Busca de Produto|2|40003|Nao foi possivel buscar o produto principal na API. Retorno: "},
      {"variant update refused",
       true,
       "PUT",
       "/products/{id}/variants/{v}",
       {"001/M 40002", "001/P 40001", "002/M 40003"},
       "Envio de Produto|2|1001-001-M|Nao foi possivel alterar o produto na API. Retorno: "},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    if (k.vinculados) Vincula();
    Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
    Executa("DELETE FROM LOG_INTEGRACAO");
    Loja();
    servidor_.On(k.metodo, Api(k.rota),
                 {500, std::string(R"({"description":"erro )") + nuvemteste::kToken + "\"}"});
    ASSERT_TRUE(Exporta());
    EXPECT_EQ(Itens(), k.itens);
    EXPECT_EQ(EventosComecando(k.evento), 1);
    SemToken();
  }
  EXPECT_FALSE(Dumps().empty());  // SalvarExcecao is on
}

// A query that cannot be opened (no price table selected) fails the step.
TEST_F(ExportaProdutos, AnExportThatCannotReadItsRowsFails) {
  nuvemteste::Opcoes o;
  o.produtos = "S";
  o.tabela = "";
  Configura(o);
  EXPECT_FALSE(Exporta());
  EXPECT_EQ(ComecaCom("E Não foi possível fazer abertura da exportação dos produtos. Exceção "), 1);
}
