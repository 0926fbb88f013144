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
  {
    shopifyteste::Conector c;
    EXPECT_TRUE(c.Executa());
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
  EXPECT_EQ(pedidos[0][7], "2");
  EXPECT_EQ(pedidos[1][5], "ANA LÚCIA");
  EXPECT_EQ(pedidos[1][6], "");
  EXPECT_EQ(pedidos[2][6], "11.444.777/0001-61");
  EXPECT_EQ(pedidos[2][7], "2");
  const auto item = Linhas(
      "SELECT I.QTDE, I.PRECO, I.PRECO_ORIG FROM PED_ITEN_001 I INNER JOIN PEDIDO_001 P ON "
      "(P.NUMERO = I.NUMERO) WHERE P.PED_CLI = '5001000001' AND I.CODIGO = '1001'");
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
    EXPECT_TRUE(c.Executa());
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

INSTANTIATE_TEST_SUITE_P(Bases, Passagem, ::testing::ValuesIn(erpteste::Disponiveis()),
                         [](const auto& info) { return erpteste::NomeTeste(info.param); });
