// The Magento 2 REST catalogue export against a fake store: colour and size options, simple
// products, configurable products with options and children, the PA_ITEN stamps, and
// passes that send nothing for unchanged rows.
#include "CatalogoMagento_test.h"
#include "plataformas/magento2/TMagentoREST.h"

namespace {

using net::Json;

class Conector : public TMagentoREST {
 public:
  // Runs the steps in order; && stops at the first one that returns false, and that result is
  // returned.
  bool Exporta() {
    return BuscaDadosINI() && MontaClientDataSets() && VerificaCampos() && ConectaEndereco() &&
           ExportaDados();
  }
};

class ProdutosMagentoREST : public magentoteste::Catalogo {
 protected:
  explicit ProdutosMagentoREST(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : Catalogo("magrestprod", tipo) {}

  // Nothing is prepared when the base class marked the test skipped.
  void SetUp() override {
    Catalogo::SetUp();
    if (IsSkipped()) return;
    PreparaCatalogo();
    Configura(12);
    Loja();
  }

  // The store as it is after the first pass created Branco (12) and M, 40, 42.
  void OpcoesCriadas() {
    // Lists every colour and size as already in the store, so a later pass has no option left to
    // create.
    Opcoes(80, {{"PRETO", "11"}, {"Branco", "12"}});
    Opcoes(133, {{"p", "21"}, {"M", "22"}, {"40", "23"}, {"42", "24"}});
  }

  // Five rows under two codes, 1001 and 2001, matching the stamp prefixes 9001 to 9005 checked
  // below.
  const std::vector<std::string> kSkus = {"1001-001-M", "1001-001-P", "1001-002-M", "2001-001-40",
                                          "2001-001-42"};
};

TEST_F(ProdutosMagentoREST, OptionsSimpleAndConfigurableProductsAreSentOnceAndStamped) {
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  // Options: PRETO and p are found whatever their case; the others are created once.
  const auto cores = Requisicoes("POST", "/rest/default/V1/products/attributes/80/options");
  ASSERT_EQ(cores.size(), 1u);
  EXPECT_EQ(Json::parse(cores[0].body),
            Json::parse(R"({"option": {"label": "Branco", "value": "Branco", "sort_order": 0,
              "is_default": false, "store_labels": [{"store_id": 1, "label": "Branco"}]}})"));
  // "P" is seeded with 21 because lower-case "p" already exists. The three sizes created get 22,
  // 23 and 24 in the order they were posted.
  std::map<std::string, std::string> idTamanho = {{"P", "21"}};
  const auto tamanhos = Requisicoes("POST", "/rest/default/V1/products/attributes/133/options");
  ASSERT_EQ(tamanhos.size(), 3u);
  for (std::size_t i = 0; i < tamanhos.size(); ++i)
    idTamanho[Json::parse(tamanhos[i].body)["option"]["label"]] = std::to_string(22 + i);

  // Simple products: every row is new.
  const auto simples = Produtos("POST", "/rest/all/V1/products");
  ASSERT_EQ(simples.size(), kSkus.size());
  const Json& p = simples.at("1001-001-P");
  EXPECT_EQ(p["name"], "Camiseta Básica Preto");
  EXPECT_EQ(p["type_id"], "simple");
  EXPECT_DOUBLE_EQ(p["price"].get<double>(), 49.9);
  EXPECT_DOUBLE_EQ(p["weight"].get<double>(), 0.2);
  EXPECT_EQ(Atributo(p, "cor"), "11");
  EXPECT_EQ(Atributo(p, "tamanho"), "21");
  EXPECT_EQ(Atributo(p, "ean"), "7891234567895");
  EXPECT_EQ(p["extension_attributes"],
            Json::parse(R"({"stock_item": {"qty": 10, "is_in_stock": true},
                            "website_ids": ["2"]})"));
  EXPECT_EQ(Atributo(simples.at("1001-002-M"), "cor"), "12");
  EXPECT_EQ(Atributo(simples.at("1001-002-M"), "tamanho"), idTamanho.at("M"));
  // A stock below zero goes as 0, out of stock.
  EXPECT_EQ(simples.at("2001-001-42")["extension_attributes"]["stock_item"],
            Json::parse(R"({"qty": 0, "is_in_stock": false})"));

  // One configurable product per code, created with its name and site.
  const auto configuraveis = Produtos("POST", "/rest/all/V1/products/");
  ASSERT_EQ(configuraveis.size(), 2u);
  const Json& cfg = configuraveis.at("1001");
  EXPECT_EQ(cfg["type_id"], "configurable");
  EXPECT_EQ(cfg["name"], "Camiseta Basica");
  EXPECT_EQ(Atributo(cfg, "url_key"), "Camiseta Basica_1001");
  EXPECT_EQ(Atributo(cfg, "origem"), "78");
  EXPECT_EQ(Atributo(cfg, "modelo"), "Camiseta");
  EXPECT_EQ(Atributo(cfg, "integrar_anymarket"), "1");
  EXPECT_EQ(Atributo(cfg, "referencia"), "1001");
  EXPECT_EQ(cfg["extension_attributes"],
            Json::parse(R"({"stock_item": {"is_in_stock": true}, "website_ids": ["2"]})"));
  const Json& calca = configuraveis.at("2001");
  // The origin code of 2001 is outside 0 to 8, so its origem attribute carries no value.
  EXPECT_EQ(Atributo(calca, "origem"), "<no value>");
  EXPECT_EQ(Atributo(calca, "modelo"), "");

  const auto opcoes = Requisicoes("POST", "/rest/default/V1/configurable-products/1001/options");
  ASSERT_EQ(opcoes.size(), 2u);
  EXPECT_EQ(Json::parse(opcoes[0].body),
            Json::parse(R"({"option": {"attribute_id": "80", "label": "cor", "position": 0,
              "is_use_default": true, "values": [{"value_index": 11}, {"value_index": 12}]}})"));
  EXPECT_EQ(Json::parse(opcoes[1].body)["option"]["label"], "tamanho");
  std::vector<std::string> filhos;
  for (const auto& r : Requisicoes("POST", "/rest/default/V1/configurable-products/1001/child"))
    filhos.push_back(Json::parse(r.body)["childSku"]);
  // Children follow the query order: colour first, then size by range position, so P comes before
  // M.
  EXPECT_EQ(filhos, (std::vector<std::string>{"1001-001-P", "1001-001-M", "1001-002-M"}));

  const auto carimbos = Carimbos("ID_ECOM_MAGENTO");
  for (const auto& sku : kSkus) {
    const Json& enviado = simples.at(sku);
    (void)enviado;
    // Each stamp is the store id, then "|", then the MD5 mark.
    EXPECT_EQ(carimbos.at(sku).substr(carimbos.at(sku).find('|')), "|md5") << sku;
    EXPECT_EQ(carimbos.at(sku).substr(0, 2), "90") << sku;
  }

  // Unchanged rows send nothing at the next pass, not even their configurable product.
  servidor_.ClearRequests();
  OpcoesCriadas();
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_TRUE(Escritas().empty()) << Escritas()[0];

  // A changed price sends that row as an update and its configurable product again.
  servidor_.ClearRequests();
  // The new price changes the MD5 of both 2001 rows. The GET stub lists 2001-001-40 as a child
  // already, so only 2001-001-42 is posted as a child.
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 59.9 WHERE CODIGO = '2001'");
  servidor_.On("GET", "/rest/default/V1/configurable-products/2001/children",
               {200, R"([{"sku": "2001-001-40"}])"});
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_EQ(Escritas(), (std::vector<std::string>{
                            "PUT /rest/all/V1/products/2001-001-40",
                            "PUT /rest/all/V1/products/2001-001-42",
                            "PUT /rest/all/V1/products/2001",
                            "POST /rest/default/V1/configurable-products/2001/options",
                            "POST /rest/default/V1/configurable-products/2001/options",
                            "POST /rest/default/V1/configurable-products/2001/child",
                        }));
  const auto atualizados = Produtos("PUT", "/rest/all/V1/products/");
  // Updates of stamped rows carry neither a name nor website_ids.
  EXPECT_FALSE(atualizados.at("2001-001-40").contains("name"));
  EXPECT_FALSE(atualizados.at("2001-001-40")["extension_attributes"].contains("website_ids"));
  EXPECT_FALSE(atualizados.at("2001").contains("name"));
  EXPECT_EQ(Json::parse(Requisicoes("POST", "/rest/default/V1/configurable-products/2001/child")[0]
                            .body)["childSku"],
            "2001-001-42");
}

TEST_F(ProdutosMagentoREST, WithoutTheStoresOptionListNoOptionIsCreatedAndNoRowSent) {
  // One list fails with a 500 and the other returns a body that is not JSON. Each failure is
  // logged once, no row is sent, and every row's stamp is "|sem md5".
  servidor_.On("GET", "/rest/default/V1/products/attributes/80/options",
               {500, R"({"message": "Internal error"})"});
  servidor_.On("GET", "/rest/default/V1/products/attributes/133/options", {200, "<html>"});
  Conector c;
  ASSERT_TRUE(c.Exporta());
  EXPECT_TRUE(Escritas().empty()) << Escritas()[0];
  EXPECT_EQ(ComecaCom("E Não foi possível enviar as cores novas para API"), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível enviar as tamanhos novos para API"), 1);
  EXPECT_TRUE(NoLog("E Não foi possível integrar o produto SKU 1001-001-P Cor/Tam sem chave "));
  for (const auto& [sku, carimbo] : Carimbos("ID_ECOM_MAGENTO")) EXPECT_EQ(carimbo, "|sem md5");
}

TEST_F(ProdutosMagentoREST, AFailedConfigurableProductLeavesItsRowsToBeUpdatedAtTheNextPass) {
  OpcoesCriadas();
  // Refused, though the reply carries an "id".
  servidor_.On("POST", "/rest/all/V1/products/", {500, R"({"id": 7001, "message": "busy"})"});
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_TRUE(Requisicoes("POST", "/rest/default/V1/configurable-products").empty());
  const auto antes = Carimbos("ID_ECOM_MAGENTO");
  EXPECT_EQ(antes.at("1001-001-P"), "9001|sem md5");
  EXPECT_EQ(antes.at("2001-001-42"), "9005|sem md5");
  EXPECT_TRUE(
      NoLog("E Não foi possível integrar o produto configurável SKU 1001 na API. Retorno "
            "{\"id\": 7001, \"message\": \"busy\"}"));

  // The store takes it now: the rows go as updates of the ids kept, never created again.
  servidor_.ClearRequests();
  // On this pass the rows are updated under the ids kept earlier, and both configurable products
  // are posted again.
  servidor_.On("POST", "/rest/all/V1/products/", {200, R"({"id": 7001})"});
  {
    Conector c;
    ASSERT_TRUE(c.Exporta());
  }
  EXPECT_TRUE(Produtos("POST", "/rest/all/V1/products").empty());
  EXPECT_EQ(Requisicoes("PUT", "/rest/all/V1/products/").size(), 5u);
  EXPECT_EQ(Produtos("POST", "/rest/all/V1/products/").size(), 2u);
  for (const auto& [sku, carimbo] : Carimbos("ID_ECOM_MAGENTO"))
    EXPECT_EQ(carimbo.substr(carimbo.find('|')), "|md5") << sku;
  EXPECT_EQ(Carimbos("ID_ECOM_MAGENTO").at("1001-001-P"), "9001|md5");
}

TEST_F(ProdutosMagentoREST, AnEmptyPriceTableListIsAClearErrorThatEndsTheExport) {
  // The empty second argument leaves the price-table list empty, so opening the colour export
  // fails and Exporta returns false before any write.
  Configura(12, "");
  Conector c;
  EXPECT_FALSE(c.Exporta());
  EXPECT_TRUE(
      NoLog("E Não foi possível fazer abertura da exportação das cores Lista vazia de "
            "valores para TABELA"));
  EXPECT_TRUE(Escritas().empty());
}

class PassagemProdutosMagentoREST : public ProdutosMagentoREST,
                                    public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  // Runs the same fixture against the database type given as the test parameter.
  PassagemProdutosMagentoREST() : ProdutosMagentoREST(GetParam()) {}
};

TEST_P(PassagemProdutosMagentoREST, AWholePassExportsTheCatalogueAndTheNextSendsNothing) {
  {
    Conector c;
    // Executa runs the whole pass instead of the fixed chain in Exporta.
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_EQ(Produtos("POST", "/rest/all/V1/products").size(), 5u);
  EXPECT_EQ(Produtos("POST", "/rest/all/V1/products/").size(), 2u);
  for (const auto& [sku, carimbo] : Carimbos("ID_ECOM_MAGENTO"))
    EXPECT_EQ(carimbo.substr(carimbo.find('|')), "|md5") << sku;
  servidor_.ClearRequests();
  OpcoesCriadas();
  {
    Conector c;
    EXPECT_TRUE(c.Executa());
  }
  EXPECT_TRUE(Escritas().empty());
}

CONECTOR_EM_TODAS_AS_BASES(PassagemProdutosMagentoREST);

}  // namespace
