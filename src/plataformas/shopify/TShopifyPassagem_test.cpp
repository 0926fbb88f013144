// Whole passes of the service against each kind of ERP database.
#include "ShopifyTeste_test.h"

using shopifyteste::Arquivo;

namespace {

class Passagem : public shopifyteste::Cenario,
                 public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  Passagem() : Cenario(GetParam()) {}
  void SetUp() override {
    Cenario::SetUp();
    VinculaProdutos();
    const std::string base = servidor_.BaseUrl() + shopifyteste::kApi;
    servidor_.OnSequence(
        "GET", Api("/orders.json"),
        {fakes::CannedReply(200, Arquivo("orders_page1.json"))
             .WithHeader("Link", "<" + base + "/orders.json?limit=50&page_info=p2>; rel=\"next\""),
         fakes::CannedReply(200, Arquivo("orders_page2.json"))
             .WithHeader("Link",
                         "<" + base + "/orders.json?limit=50&page_info=p1>; rel=\"previous\""),
         fakes::CannedReply(200, Arquivo("orders_page1.json"))
             .WithHeader("Link", "<" + base + "/orders.json?limit=50&page_info=p2>; rel=\"next\""),
         fakes::CannedReply(200, Arquivo("orders_page2.json"))});
  }
};

}  // namespace

TEST_P(Passagem, ImportsEveryPageOnceAndWritesTheErp) {
  AcrescentaItem("49999");
  {
    // The order without a customer is held: the pass ends with problems.
    shopifyteste::Conector c;
    EXPECT_FALSE(c.Executa());  // the order without a customer is a problem of the pass
  }
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, P.RIS, P.FRETE, P.TAB_TRANS, P.ID_TRANSACAO, E.NOME, E.CNPJ, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 3u);  // the order without a customer stays in the store
  EXPECT_EQ(pedidos[0][0], "5001000001");
  EXPECT_EQ(pedidos[0][1], "1001");
  EXPECT_EQ(pedidos[0][3], "001");
  EXPECT_EQ(pedidos[0][4], "auth-Last-7Q");
  EXPECT_EQ(pedidos[0][5], "JOÃO D'ÁVILA");
  EXPECT_EQ(pedidos[0][6], "390.533.447-05");
  EXPECT_EQ(pedidos[0][7], "3");
  EXPECT_EQ(pedidos[1][5], "ANA LÚCIA");
  EXPECT_EQ(pedidos[1][6], "");
  EXPECT_EQ(pedidos[2][6], "11.444.777/0001-61");
  EXPECT_EQ(pedidos[2][7], "2");
  const auto item = Linhas(
      "SELECT I.QTDE, I.PRECO, I.PRECO_ORIG FROM PED_ITEN_001 I INNER JOIN PEDIDO_001 P ON "
      "(P.NUMERO = I.NUMERO) WHERE P.PED_CLI = '5001000001' AND I.CODIGO = '1001' AND "
      "I.COR = '001'");
  ASSERT_EQ(item.size(), 1u);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(item[0][0]), 2);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(item[0][1]), 45);
  EXPECT_DOUBLE_EQ(rtl::StrToFloat(item[0][2]), 50);
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM LOG_INTEGRACAO WHERE EVENTO = 'Importando Pedido'")[0][0],
            "3");

  // The next pass finds every order in the ERP: nothing new, not even payment requests.
  servidor_.ClearRequests();
  {
    shopifyteste::Conector c;
    EXPECT_FALSE(c.Executa());  // the held order is said again
  }
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PEDIDO_001")[0][0], "3");
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM ENTIDADE_001")[0][0], "4");
  EXPECT_TRUE(Requisicoes("GET", "/orders/").empty());
  EXPECT_EQ(Requisicoes("GET", "/orders.json").size(), 2u);
}

// The product query runs on every kind of database, and an unchanged catalogue sends nothing.
TEST_P(Passagem, ExportsTheCatalogueOnceInBothModes) {
  servidor_.On("GET", Api("/orders.json"), {200, R"({"orders":[]})"});
  servidor_.On("POST", Api("/products.json"), {201, R"({"product":{"id":30001,"variants":[]}})"});
  servidor_.On("POST", Api("/products/{id}/variants.json"),
               {201, R"({"variant":{"id":40009,"inventory_item_id":50009}})"});
  servidor_.On("POST", Api("/inventory_levels/set.json"), {200, "{}"});
  servidor_.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
  servidor_.On("PUT", Api("/variants/{id}.json"),
               {200, R"({"variant":{"inventory_item_id":50009}})"});
  servidor_.On("GET", Api("/variants/{id}.json"), {200, R"({"variant":{"product_id":30001}})"});
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL");
  for (const char* grade : {"S", "N"}) {
    shopifyteste::Opcoes o;
    o.produtos = "S";
    o.grade = grade;
    o.extra = "COLECAO=01\r\n";
    Configura(o);
    for (int passo = 0; passo < 2; ++passo) {
      servidor_.ClearRequests();
      shopifyteste::Conector c;
      EXPECT_TRUE(c.Executa());
      const size_t enviados = Requisicoes("POST").size() + Requisicoes("PUT").size();
      if (passo == 0)
        EXPECT_GT(enviados, 0u) << grade;
      else
        EXPECT_EQ(enviados, 0u) << grade;
    }
    EXPECT_EQ(ComecaCom("E Não foi possível fazer abertura da exportação dos produtos"), 0);
  }
}

// Several deposits and price tables: one store product per code (per variant in colour and
// size mode), the stock summed over the deposits, the price of the first selected table
// that prices the code; the link is found again by its stored id, so an unchanged catalogue
// sends nothing and a new item row of a linked code creates no second product.
TEST_P(Passagem, SeveralDepositsAndPriceTablesGiveOneProductWithOnePrice) {
  servidor_.On("GET", Api("/orders.json"), {200, R"({"orders":[]})"});
  servidor_.OnSequence("POST", Api("/products.json"),
                       {fakes::CannedReply(201, R"({"product":{"id":30001,"variants":[]}})"),
                        fakes::CannedReply(201, R"({"product":{"id":30002,"variants":[]}})")});
  servidor_.On("POST", Api("/products/{id}/variants.json"),
               {201, R"({"variant":{"id":40009,"inventory_item_id":50009}})"});
  servidor_.On("POST", Api("/inventory_levels/set.json"), {200, "{}"});
  servidor_.On("PUT", Api("/products/{id}.json"), {200, R"({"product":{"id":30001}})"});
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL");
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) VALUES "
      "('1001', '001', 'P', '02', 'S', 4)");
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) VALUES "
      "('2001', '001', '40', '02', 'S', 1)");
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00) VALUES ('02', '1001', 'P', 59.9)");
  auto passo = [&] {
    servidor_.ClearRequests();
    shopifyteste::Conector c;
    EXPECT_TRUE(c.Executa());
    std::vector<std::string> r;
    for (const char* metodo : {"POST", "PUT", "DELETE"})
      for (const auto& req : Requisicoes(metodo, "/products"))
        r.push_back(req.method + " " + req.path.substr(Api("").size()) + " " + req.body);
    return r;
  };
  shopifyteste::Opcoes o;
  o.produtos = "S";
  o.tabela = "02,01";
  o.deposito = "01,02";

  o.grade = "N";
  Configura(o);
  const auto simples = passo();
  ASSERT_EQ(simples.size(), 2u);
  EXPECT_NE(simples[0].find(R"("price":59.9,"sku":"1001","inventory_quantity":26,)"),
            std::string::npos)
      << simples[0];
  EXPECT_NE(simples[1].find(R"("price":159.9,"sku":"2001","inventory_quantity":4,)"),
            std::string::npos)
      << simples[1];
  EXPECT_EQ(Linhas("SELECT COUNT(*) FROM PA_ITEN_001 WHERE CODIGO = '1001' AND ID_ECOM = '30001' "
                   "AND CHAR_LENGTH(MD5) = 32")[0][0],
            "4");
  EXPECT_TRUE(passo().empty());
  // A new item row of a linked code: the product is updated, never created again.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) VALUES "
      "('1001', '002', 'G', '02', 'S', 2)");
  const auto novaLinha = passo();
  ASSERT_EQ(novaLinha.size(), 1u);
  EXPECT_EQ(novaLinha[0].rfind("PUT /products/30001.json ", 0), 0u) << novaLinha[0];
  EXPECT_TRUE(passo().empty());

  o.grade = "S";
  Configura(o);
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL, MD5 = NULL");
  const auto grade = passo();
  std::vector<std::string> variantes;
  for (const auto& r : grade)
    if (r.find("/variants.json") != std::string::npos) variantes.push_back(r);
  ASSERT_EQ(variantes.size(), 6u);  // one per code, colour and size
  const auto preco = [&](const std::string& sku) {
    for (const auto& v : variantes)
      if (v.find("\"sku\":\"" + sku + "\"") != std::string::npos) return v;
    return std::string();
  };
  EXPECT_NE(preco("1001-001-P").find(R"("price":59.9,)"), std::string::npos);
  EXPECT_NE(preco("2001-001-40").find(R"("price":159.9,)"), std::string::npos);
  EXPECT_TRUE(passo().empty());
}

// An order with a variant the ERP does not know is held whole (before, its other lines
// went in and the order was never read again), reported once, and keeps the start date
// where it was; once the ERP knows the variant, the next pass writes it.
TEST_P(Passagem, AnOrderWithAnUnknownVariantIsHeldUntilTheErpKnowsIt) {
  const std::string inicio = rtl::DateToStr(rtl::IncDay(rtl::Date(), -3));
  shopifyteste::Opcoes o;
  o.data = inicio;
  Configura(o);
  servidor_.On("GET", Api("/orders.json"), {200, Arquivo("orders_page1.json")});
  const auto passa = [] {
    shopifyteste::Conector c;
    return c.Executa();
  };
  ConfereRetido(passa, {"5001000002"}, 1, inicio, "5001000001",
                "produto 49999 da API não encontrado no ERP (PA_ITEN.ID_ECOM; [Exporta] "
                "Cores/Tamanhos=S procura o variant_id)");
  // Every pass asked from the date kept, less 10 days: the held order stays in the list.
  const std::string desde =
      rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -13)) + "T00:00:00Z";
  const auto listas = Requisicoes("GET", "/orders.json");
  ASSERT_EQ(listas.size(), 2u);
  for (const auto& r : listas) EXPECT_EQ(r.Query("updated_at_min"), desde);
  AcrescentaItem("49999");
  ConfereLiberado(passa, "5001000001", 3);
}

INSTANTIATE_TEST_SUITE_P(Bases, Passagem, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& info) { return erpteste::NomeTeste(info.param); });
