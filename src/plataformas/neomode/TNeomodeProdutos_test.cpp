// The catalogue export: one product per code with its changed SKUs, then its price and
// their stock; digests stored only for what the platform accepted.
#include "NeomodeTeste_test.h"

namespace {

// Loads the catalogue rows, answers 204 to all three catalogue PUTs (the only status the connector
// accepts), and turns product export on.
class NeomodeProdutos : public neomodeteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    PreparaCatalogo();
    for (const char* r : {"/cp/management/catalog/products", "/cp/management/catalog/prices",
                          "/cp/management/catalog/skus/stocks/batch"})
      servidor_.On("PUT", Api(r), {204, ""});
    neomodeteste::Opcoes o;
    o.produtos = "S";
    Configura(o);
  }

  // Preparation must succeed before the export runs.
  bool Exporta() {
    neomodeteste::Conector c;
    return c.Prepara() && c.Exporta();
  }

  // Parsed bodies of each PUT to the resource, in request order.
  std::vector<net::Json> Corpos(const std::string& recurso) {
    std::vector<net::Json> corpos;
    for (const auto& r : Requisicoes("PUT", recurso)) corpos.push_back(Corpo(r));
    return corpos;
  }
};

TEST_F(NeomodeProdutos, AProductWithItsSkusThenItsPriceAndStock) {
  // An order holds 12 of 1001/001/P: the stock sent is what is left, below 0 too.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI) VALUES ('000090', '00001')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) "
      "VALUES ('000090', 1, '1001', '001', 'P', 12)");
  ASSERT_TRUE(Exporta());
  const auto produtos = Corpos("/cp/management/catalog/products");
  // Two products, 1001 and 2001, each sent once with one price and one stock batch.
  ASSERT_EQ(produtos.size(), 2u);
  const net::Json& p = produtos[0][0];
  EXPECT_EQ(p.dump(), net::Json::parse(R"({"name":"Camiseta Básica","code":"1001","auxCode":"1001",
              "referenceCode":"1001","description":"Camiseta 100% algodão, gola redonda.",
              "keywords":"camiseta,algodao","weight":0.2,"height":30,"lenght":20,"width":2,
              "releaseDate":"2024-02-01",
              "categories":[{"code":"1","name":"Principal","isActive":true}],
              "skus":[
               {"code":"1001-001-P","auxCode":"1001-001-P","barcode":"7891234567895","name":"P",
                "isActive":true,
                "Attributes":[{"title":"Tamanho","value":"P"},{"title":"Cor","value":"001"}]},
               {"code":"1001-001-M","auxCode":"1001-001-M","barcode":"","name":"M","isActive":true,
                "Attributes":[{"title":"Tamanho","value":"M"},{"title":"Cor","value":"001"}]},
               {"code":"1001-002-M","auxCode":"1001-002-M","barcode":"","name":"M","isActive":true,
                "Attributes":[{"title":"Tamanho","value":"M"},{"title":"Cor","value":"002"}]}]})")
                          .dump());
  const auto precos = Corpos("/cp/management/catalog/prices");
  ASSERT_EQ(precos.size(), 2u);
  EXPECT_EQ(precos[0].dump(),
            R"([{"sellerCode":"11222333000181","ProductCode":"1001","price":49.9,"oldPrice":0}])");
  const auto estoques = Corpos("/cp/management/catalog/skus/stocks/batch");
  ASSERT_EQ(estoques.size(), 2u);
  // One stock entry for each of the three SKUs of 1001.
  ASSERT_EQ(estoques[0].size(), 3u);
  EXPECT_EQ(estoques[0][0].dump(),
            R"({"sellerCode":"11222333000181","quantity":-2,"SkuCode":"1001-001-P"})");
  // Every item's digest is stored once its product, price and stock are accepted.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NULL"), "0");
  EXPECT_TRUE(NoLog("I Produto Integrado 1001"));

  // Unchanged: nothing. One size changed: that SKU and its stock, and the price again.
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  // Every row's digest now matches, so no product, price or stock request is made.
  EXPECT_TRUE(Requisicoes("PUT").empty());
  // Only the colour 002 row changes its digest, so only that SKU and its stock go, and the price
  // is sent again because it goes with every product sent.
  Executa("UPDATE PA_ITEN_001 SET QUANTIDADE = 9 WHERE CODIGO = '1001' AND COR = '002'");
  ASSERT_TRUE(Exporta());
  const auto alterado = Corpos("/cp/management/catalog/products");
  ASSERT_EQ(alterado.size(), 1u);
  ASSERT_EQ(alterado[0][0]["skus"].size(), 1u);
  EXPECT_EQ(alterado[0][0]["skus"][0]["code"], "1001-002-M");
  EXPECT_EQ(Corpos("/cp/management/catalog/prices").size(), 1u);
  EXPECT_EQ(Corpos("/cp/management/catalog/skus/stocks/batch")[0].dump(),
            R"([{"sellerCode":"11222333000181","quantity":9,"SkuCode":"1001-002-M"}])");
}

// A refused product stores no digest and sends neither price nor stock; it goes again at
// the next pass, and a dump names it.
TEST_F(NeomodeProdutos, ARefusedProductIsSentAgainNextPass) {
  // 1001 is refused with 400; 2001, sent next, is accepted.
  servidor_.OnSequence("PUT", Api("/cp/management/catalog/products"),
                       {{400, R"({"message":"categoria"})"}, {204, ""}});
  ASSERT_TRUE(Exporta());
  // All three items of 1001 stay unstamped, while 2001's are stamped.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NULL AND CODIGO = '1001'"), "3");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NULL AND CODIGO = '2001'"), "0");
  // Only 2001's price went; 1001 stopped after its refused product.
  EXPECT_EQ(Requisicoes("PUT", "/cp/management/catalog/prices").size(), 1u);
  const auto eventos = Eventos("Neomode");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Envio de Produto|2|1001|Nao foi possivel integrar o produto na API. "
                      "Retorno: {\"message\":\"categoria\"}"),
            eventos.end());
  const auto dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  // The dump name starts with the failure's dump name, followed by more text.
  EXPECT_TRUE(dumps[0].starts_with("EnvioProduto_1001_")) << dumps[0];

  servidor_.ClearRequests();
  // Only 1001 goes again; 2001's rows now match their digests.
  ASSERT_TRUE(Exporta());
  const auto produtos = Corpos("/cp/management/catalog/products");
  ASSERT_EQ(produtos.size(), 1u);
  EXPECT_EQ(produtos[0][0]["code"], "1001");
}

// A product accepted whose price or stock was refused stores no digest: the next pass
// sends the product, its price and its stock again.
TEST_F(NeomodeProdutos, ARefusedPriceOrStockIsSentAgainNextPass) {
  // Each resource in turn answers 500 once, then 204.
  for (const char* recurso :
       {"/cp/management/catalog/skus/stocks/batch", "/cp/management/catalog/prices"}) {
    servidor_.ClearRequests();
    servidor_.On("PUT", Api(recurso), {500, "indisponivel"});
    ASSERT_TRUE(Exporta()) << recurso;
    // A refused price still leaves the stock sent for both products.
    EXPECT_EQ(Corpos("/cp/management/catalog/skus/stocks/batch").size(), 2u) << recurso;
    // Five: the three items of 1001 and the two of 2001, all unstamped.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NULL"), "5") << recurso;

    servidor_.ClearRequests();
    servidor_.On("PUT", Api(recurso), {204, ""});
    ASSERT_TRUE(Exporta()) << recurso;
    EXPECT_EQ(Corpos("/cp/management/catalog/products").size(), 2u) << recurso;
    EXPECT_EQ(Corpos("/cp/management/catalog/prices").size(), 2u) << recurso;
    const auto estoques = Corpos("/cp/management/catalog/skus/stocks/batch");
    ASSERT_EQ(estoques.size(), 2u) << recurso;
    EXPECT_EQ(estoques[0].size(), 3u) << recurso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NULL"), "0") << recurso;
    // Clears the digests so the next resource starts from a first pass.
    Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
  }
}

TEST_F(NeomodeProdutos, AStatementThatCannotBeOpenedFailsTheStep) {
  // Without this table the statement fails to open, so the step fails before any PUT.
  Executa("DROP TABLE FAIXA_ITEN_001");
  EXPECT_FALSE(Exporta());
  EXPECT_EQ(ComecaCom("E Não foi possível fazer abertura da exportação dos produtos. Exceção "), 1);
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

}  // namespace
