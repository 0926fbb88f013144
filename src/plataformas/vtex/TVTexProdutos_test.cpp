// The catalogue lookups and export: products, SKUs, stock and prices.
#include "VTexTeste_test.h"

namespace {

class ProdutosVTex : public vtexteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    PreparaCatalogo();
    RotasCatalogo();
    vtexteste::Opcoes o;
    o.produtos = "S";
    o.categorias = "S";
    o.marcas = "S";
    o.extra = "COLECAO=07\r\n";
    Configura(o);
  }

  bool Exporta() {
    vtexteste::Conector c;
    return c.Prepara() && c.Exporta();
  }

  // "METHOD path" of every request the export sent, in order.
  std::vector<std::string> Envios() {
    std::vector<std::string> envios;
    for (const auto& r : servidor_.Requests())
      if (r.path.rfind(Api("/oms"), 0) != 0 && r.path.rfind(Api("/catalog_system"), 0) != 0 &&
          r.path.rfind(Api("/logistics/pvt/configuration"), 0) != 0)
        envios.push_back(r.method + " " + r.path.substr(std::string(vtexteste::kApi).size()));
    return envios;
  }
};

}  // namespace

// Three levels of the category tree in walk order, the brands, and the first warehouse.
TEST_F(ProdutosVTex, LookupsAreReadFromTheStore) {
  vtexteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  std::vector<std::string> categorias;
  for (const auto& [nome, id] : c.Categorias()) categorias.push_back(nome + "=" + id.Value);
  EXPECT_EQ(categorias,
            (std::vector<std::string>{"ROUPAS=1", "CAMISETAS=10", "BASICAS=100", "CALCADOS=2"}));
  std::vector<std::string> marcas;
  for (const auto& [nome, id] : c.Marcas()) marcas.push_back(nome + "=" + id.Value);
  EXPECT_EQ(marcas, (std::vector<std::string>{"JOVEM=2000001", "OUTRA=2000002"}));
  EXPECT_EQ(c.Deposito(), "1_1");
}

TEST_F(ProdutosVTex, LookupsThatFailLeaveTheirListsEmpty) {
  servidor_.On("GET", Api("/catalog_system/pub/category/tree/20"), {503, "indisponivel"});
  servidor_.On("GET", Api("/catalog_system/pvt/brand/list"), {200, R"({"not":"a list"})"});
  servidor_.On("GET", Api("/logistics/pvt/configuration/warehouses"), {200, "[]"});
  vtexteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_EQ(c.Categorias().Count(), 0);
  EXPECT_EQ(c.Marcas().Count(), 0);
  EXPECT_EQ(c.Deposito(), "");
  EXPECT_TRUE(NoLog("E Não foi possível buscar as categorias na API. Retorno indisponivel"));
  EXPECT_EQ(ComecaCom("E Não foi possível buscar as marcas da API. Exceção "), 1);
  EXPECT_EQ(ComecaCom("E Não foi possível buscar o ID do depósito na API. Exceção "), 1);
  EXPECT_TRUE(c.Importa());  // the orders are still read
}

// A new catalogue: each product created, its SKUs created inactive with stock and price,
// then the product updated once; every row stamped, so the next pass sends nothing.
TEST_F(ProdutosVTex, NewProductsSkusStockAndPrices) {
  // Orders of the default collection hold stock back; others do not.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, COLECAO) VALUES ('000070', '07')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES "
      "('000070', 1, '1001', '001', 'P', 4)");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES "
      "('000070', 2, '2001', '001', '40', 9)");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, COLECAO) VALUES ('000071', '08')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES "
      "('000071', 1, '1001', '001', 'P', 3)");
  ASSERT_TRUE(Exporta());
  const std::vector<std::string> esperados = {
      "POST /catalog/pvt/product",
      "POST /catalog/pvt/stockkeepingunit",
      "PUT /logistics/pvt/inventory/skus/7001/warehouses/1_1",
      "PUT /pricing/prices/7001",
      "POST /catalog/pvt/stockkeepingunit",
      "PUT /logistics/pvt/inventory/skus/7002/warehouses/1_1",
      "PUT /pricing/prices/7002",
      "POST /catalog/pvt/stockkeepingunit",
      "PUT /logistics/pvt/inventory/skus/7003/warehouses/1_1",
      "PUT /pricing/prices/7003",
      "PUT /catalog/pvt/product/501",
      "POST /catalog/pvt/product",
      "POST /catalog/pvt/stockkeepingunit",
      "PUT /logistics/pvt/inventory/skus/7004/warehouses/1_1",
      "PUT /pricing/prices/7004",
      "POST /catalog/pvt/stockkeepingunit",
      "PUT /logistics/pvt/inventory/skus/7005/warehouses/1_1",
      "PUT /pricing/prices/7005",
      "PUT /catalog/pvt/product/502",
  };
  EXPECT_EQ(Envios(), esperados);

  const auto produtos = Requisicoes("POST", "/catalog/pvt/product");
  ASSERT_EQ(produtos.size(), 2u);
  const net::Json p = Corpo(produtos[0]);
  EXPECT_EQ(
      p.dump(),
      R"({"Name":"Camiseta Básica","DepartmentId":1,"CategoryId":10,"BrandId":2000001,)"
      R"("LinkId":"Camiseta Basica_1001","RefId":"1001","IsVisible":true,)"
      R"("Description":"Camiseta 100% algodão, gola redonda.","DescriptionShort":"Gola redonda",)"
      R"("ReleaseDate":"2024-02-01T00:00:00","KeyWords":"camiseta,algodao","Title":"Gola redonda",)"
      R"("IsActive":true,"TaxCode":"6109.10.00","MetaTagDescription":"Camiseta de algodão",)"
      R"("SupplierId":1,"ShowWithoutStock":false,"AdWordsRemarketingCode":null,)"
      R"("LomadeeCampaignCode":null,"Score":1})");
  // "Calças" is four levels deep in the tree: no category id to send.
  EXPECT_TRUE(Corpo(produtos[1])["CategoryId"].is_null());

  const auto skus = Requisicoes("POST", "/catalog/pvt/stockkeepingunit");
  ASSERT_EQ(skus.size(), 5u);
  const net::Json s = Corpo(skus[0]);
  EXPECT_EQ(s.dump(),
            R"({"ProductId":"501","Name":"Preto P","RefId":"1001-001-P","PackagedHeight":30,)"
            R"("PackagedLength":2,"PackagedWidth":20,"PackagedWeightKg":200,"Height":30,)"
            R"("Length":2,"Width":20,"HeighCubicWeightt":0,"IsKit":false,"RewardValue":0,)"
            R"("KitItensSellApart":false,"ActivateIfPossible":false,"WeightKg":200,)"
            R"("IsActive":false})");
  const auto estoque = Requisicoes("PUT", "/logistics/pvt/inventory/skus/");
  EXPECT_EQ(Corpo(estoque[0])["quantity"], 6);  // 10 in stock, 4 held by the collection's order
  EXPECT_EQ(Corpo(estoque[3])["quantity"], 0);  // 3 in stock, 9 held
  const auto precos = Requisicoes("PUT", "/pricing/prices/");
  EXPECT_EQ(Corpo(precos[0]).dump(), R"({"costPrice":49.9,"basePrice":49.9,"listPrice":0})");
  EXPECT_TRUE(Requisicoes("GET", "/pricing/prices/").empty());

  EXPECT_EQ(Linhas("SELECT CODIGO, COR, TAM, ID_ECOM FROM PA_ITEN_001 ORDER BY ID_ECOM"),
            (std::vector<std::vector<std::string>>{{"1001", "001", "P", "7001"},
                                                   {"1001", "001", "M", "7002"},
                                                   {"1001", "002", "M", "7003"},
                                                   {"2001", "001", "40", "7004"},
                                                   {"2001", "001", "42", "7005"}}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NULL"), "0");
  EXPECT_TRUE(NoLog("I Gravado o ID / MD5 na PA_ITEN (1001)"));
  EXPECT_TRUE(NoLog("I Atualizado o preço do produto ID 7001 Preço R$ 49,9 SKU 1001-001-P") ||
              NoLog("I Atualizado o preço do produto ID 7001 Preço R$ 49.9 SKU 1001-001-P"));

  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  EXPECT_TRUE(Envios().empty());
}

// A changed SKU of a product already on VTEX: its product found through the SKU, the SKU
// updated active, its list price read for the new price, and the product updated once.
TEST_F(ProdutosVTex, ChangedKnownSkuUpdatesSkuPriceAndProduct) {
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '70' || TAM, MD5 = 'velho' WHERE CODIGO = '1001'");
  Executa("UPDATE PA_ITEN_001 SET ATIVO = 'N' WHERE CODIGO = '2001'");
  Executa("UPDATE PA_ITEN_001 SET MD5 = 'x' WHERE CODIGO = '1001' AND COR = '002'");
  ASSERT_TRUE(Exporta());
  const auto envios = Envios();
  ASSERT_GE(envios.size(), 2u);
  EXPECT_EQ(envios[0], "GET /catalog/pvt/stockkeepingunit/70P");  // the highest SKU id
  EXPECT_EQ(envios[1], "PUT /catalog/pvt/stockkeepingunit/70P");
  EXPECT_EQ(envios.back(), "PUT /catalog/pvt/product/501");
  const auto skus = Requisicoes("PUT", "/catalog/pvt/stockkeepingunit/");
  ASSERT_EQ(skus.size(), 3u);
  EXPECT_EQ(Corpo(skus[0])["IsActive"], true);
  EXPECT_EQ(Corpo(skus[0])["ProductId"], "501");
  const auto precos = Requisicoes("PUT", "/pricing/prices/");
  ASSERT_EQ(precos.size(), 3u);
  EXPECT_DOUBLE_EQ(Corpo(precos[0])["listPrice"].get<double>(), 59.9);
  EXPECT_EQ(Requisicoes("PUT", "/catalog/pvt/product/").size(), 1u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 = 'velho'"), "0");
}

// A product VTEX would not create: its SKUs wait unstamped for the next pass. A price of 0:
// the SKU and its stock go, the price does not.
TEST_F(ProdutosVTex, FailedProductAndZeroPrice) {
  servidor_.OnSequence("POST", Api("/catalog/pvt/product"),
                       {{400, R"({"Message":"CategoryId inválido"})"}, {200, R"({"Id": 502})"}});
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 0 WHERE CODIGO = '2001'");
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Requisicoes("POST", "/catalog/pvt/stockkeepingunit").size(), 2u);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND MD5 IS NULL"), "3");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '2001' AND MD5 IS NULL"), "0");
  EXPECT_TRUE(
      NoLog("E Não foi possível integrar o produto principal 1001. Retorno "
            R"({"Message":"CategoryId inválido"})"));
  EXPECT_EQ(Dumps().size(), 1u);
  EXPECT_EQ(Requisicoes("PUT", "/logistics/pvt/inventory/skus/").size(), 2u);
  EXPECT_TRUE(Requisicoes("PUT", "/pricing/prices/").empty());
  EXPECT_TRUE(
      NoLog("E Não foi possível atualizar o preço do produto ID 7001 Preço zerado SKU "
            "2001-001-40"));
}

// A SKU whose stock or price the store refused, or whose stock had no warehouse to go to,
// keeps its new id but not its digest: the next pass updates it (never creates it again)
// and sends its stock and price once more, and only then stamps it.
TEST_F(ProdutosVTex, ARefusedStockOrPriceIsSentAgainNextPass) {
  const std::string estoque = "/logistics/pvt/inventory/skus/{id}/warehouses/{w}";
  const struct {
    const char* caso;
    const char* metodo;
    std::string recurso;
    fakes::CannedReply recusa, aceite;
  } casos[] = {
      {"stock refused", "PUT", estoque, {503, "indisponivel"}, {200, ""}},
      {"price refused", "PUT", "/pricing/prices/{id}", {500, "erro"}, {200, ""}},
      {"stock error in 200", "PUT", estoque, {200, R"({"error":"No warehouse"})"}, {200, ""}},
      {"price error in 200", "PUT", "/pricing/prices/{id}", {200, R"({"error":"Bad"})"}, {200, ""}},
      {"no warehouse", "GET", "/logistics/pvt/configuration/warehouses", {200, "[]"},
       {200, R"([{"id":"1_1","name":"Principal"}])"}},
  };
  for (const auto& c : casos) {
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
    RotasCatalogo();
    servidor_.On(c.metodo, Api(c.recurso), c.recusa);
    ASSERT_TRUE(Exporta()) << c.caso;
    EXPECT_EQ(Requisicoes("POST", "/catalog/pvt/stockkeepingunit").size(), 5u) << c.caso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NULL"), "0") << c.caso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE COALESCE(MD5, '') = ''"), "5")
        << c.caso;

    servidor_.ClearRequests();
    servidor_.On(c.metodo, Api(c.recurso), c.aceite);
    ASSERT_TRUE(Exporta()) << c.caso;
    EXPECT_TRUE(Requisicoes("POST", "/catalog/pvt/stockkeepingunit").empty()) << c.caso;
    EXPECT_EQ(Requisicoes("PUT", "/catalog/pvt/stockkeepingunit/").size(), 5u) << c.caso;
    EXPECT_EQ(Requisicoes("PUT", "/logistics/pvt/inventory/skus/").size(), 5u) << c.caso;
    EXPECT_EQ(Requisicoes("PUT", "/pricing/prices/").size(), 5u) << c.caso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE COALESCE(MD5, '') = ''"), "0")
        << c.caso;
    servidor_.ClearRequests();
  }
  EXPECT_EQ(ComecaCom("E Estoque não enviado: sem o ID do depósito da API"), 1);
}

// A product's rows keep their digests until every request of that product went in: a
// refused product update, a list price that could not be read (its price is then not sent
// with a list price of 0) or a refused first SKU of a new product leave them to be sent
// again, each refusal reported once over two passes. Once the store accepts, the next pass
// stamps them all, and a product is created only once throughout.
TEST_F(ProdutosVTex, RowsAreStampedOnlyOnceEveryRequestOfTheirProductWentIn) {
  const char* const novos = "UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL";
  const char* const conhecidos = "UPDATE PA_ITEN_001 SET ID_ECOM = '70' || COR || TAM, MD5 = 'x'";
  const struct {
    const char* caso;
    const char* inicio;  // the rows' store ids and digests before the first pass
    const char* metodo;
    const char* recurso;
    fakes::CannedReply recusa;
    const char* evento;  // of the failed events, one per refused record
    size_t recusados;
    bool semPreco;    // no price goes while refused
    size_t produtos;  // products created over the three passes
  } casos[] = {
      {"product update 400", novos, "PUT", "/catalog/pvt/product/{id}",
       {400, R"({"Message":"Nome inválido"})"}, "Envio de Produto", 2, false, 2},
      {"product update 500", novos, "PUT", "/catalog/pvt/product/{id}", {500, "erro"},
       "Envio de Produto", 2, false, 2},
      {"list price refused", conhecidos, "GET", "/pricing/prices/{id}", {500, "erro"},
       "Busca Preco Produto", 5, true, 0},
      {"list price lost", conhecidos, "GET", "/pricing/prices/{id}",
       fakes::CannedReply(200, "").Drop(), "Busca Preco Produto", 5, true, 0},
      {"first SKU refused", novos, "POST", "/catalog/pvt/stockkeepingunit",
       {400, R"({"Message":"RefId duplicado"})"}, "Envio de Produto", 5, true, 2},
  };
  const std::string semDigesto =
      "SELECT COUNT(*) FROM PA_ITEN_001 WHERE COALESCE(MD5, '') IN ('', 'x')";
  const std::string falhas = "SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE STATUS = 2";
  for (const auto& c : casos) {
    Executa(c.inicio);
    Executa("UPDATE PRODUTO_001 SET ID_ECOM = NULL");
    Executa("DELETE FROM LOG_INTEGRACAO");
    servidor_.ClearRequests();
    RotasCatalogo();
    servidor_.On(c.metodo, Api(c.recurso), c.recusa);
    std::string primeiras;
    for (int passagem = 1; passagem <= 2; ++passagem) {
      ASSERT_TRUE(Exporta()) << c.caso;
      EXPECT_EQ(Valor(semDigesto), "5") << c.caso << " " << passagem;
      EXPECT_EQ(ChavesFalhas("VTex", c.evento).size(), c.recusados) << c.caso << " " << passagem;
      if (passagem == 1) primeiras = Valor(falhas);
    }
    EXPECT_EQ(Valor(falhas), primeiras) << c.caso;
    EXPECT_TRUE(!c.semPreco || Requisicoes("PUT", "/pricing/prices/").empty()) << c.caso;

    RotasCatalogo();
    ASSERT_TRUE(Exporta()) << c.caso;
    EXPECT_EQ(Valor(semDigesto), "0") << c.caso;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE ID_ECOM IS NULL"), "0") << c.caso;
    EXPECT_EQ(Requisicoes("POST", "/catalog/pvt/product").size(), c.produtos) << c.caso;
  }
}

// A known SKU without a price on VTEX (its list price answers 404) gets its price with no
// list price, and its row is stamped.
TEST_F(ProdutosVTex, AKnownSkuWithoutAPriceGetsOne) {
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = '70' || COR || TAM, MD5 = 'x'");
  servidor_.On("GET", Api("/pricing/prices/{id}"), {404, ""});
  ASSERT_TRUE(Exporta());
  const auto precos = Requisicoes("PUT", "/pricing/prices/");
  ASSERT_EQ(precos.size(), 5u);
  EXPECT_EQ(Corpo(precos[0])["listPrice"], 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 = 'x'"), "0");
}
