// The stock and price export against a store on 127.0.0.1: which rows go, the stock each
// carries, the bodies, the MD5 written back, and the parameters it cannot do without.
#include "MagazordTeste_test.h"

namespace {

class EstoqueMagazord : public magazordteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    magazordteste::Opcoes o;
    o.produtos = "S";
    Configura(o);
    servidor_.On("GET", Api("/v2/site/pedido"), {200, R"({"data":{"items":[]}})"});
  }

  bool Exporta() {
    servidor_.ClearRequests();
    magazordteste::Conector c;
    return c.Prepara() && c.Exporta();
  }

  // The stock bodies sent, by SKU.
  std::map<std::string, net::Json> Estoques() {
    std::map<std::string, net::Json> r;
    for (const auto& req : Requisicoes("POST", "/v1/estoque")) {
      const net::Json corpo = Corpo(req);
      r[corpo["produto"].get<std::string>()] = corpo;
    }
    return r;
  }

  std::string MD5(const std::string& tam) {
    return Valor("SELECT MD5 FROM PA_ITEN_001 WHERE CODIGO = '1001' AND COR = '001' AND TAM = '" +
                 tam + "'");
  }
};

TEST_F(EstoqueMagazord, ChangedItemsGoOutOnceWithTheirStock) {
  ASSERT_TRUE(Exporta());
  auto estoques = Estoques();
  ASSERT_EQ(estoques.size(), 5u);
  const net::Json& p = estoques["1001-001-P"];
  EXPECT_EQ(p.dump(),
            R"({"produto":"1001-001-P","deposito":7,"quantidade":10,"tipo":1,"tipoOperacao":0})");
  EXPECT_EQ(estoques["2001-001-42"]["quantidade"], 0);
  EXPECT_TRUE(Requisicoes("POST", "/v1/preco").empty());
  EXPECT_TRUE(NoLog("I Quantidade de registros encontrados 5"));
  EXPECT_TRUE(NoLog("I Estoque integrado do produto SKU 1001-001-P Estoque 10"));
  EXPECT_TRUE(NoLog("I Gravado o MD5 do estoque do produto 1001-001-P"));
  EXPECT_EQ(MD5("P").size(), 32u);

  // Nothing changed: nothing sent, no line per row. Neither VEN 20 nor the deposit's id are
  // part of the figures compared.
  const auto linhas = Log().size();
  Parametro("VEN", 20, "E");
  servidor_.On("GET", Api("/v2/estoqueLocalizacao/deposito"), {200, R"({"data":[{"id":9}]})"});
  ASSERT_TRUE(Exporta());
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_EQ(ComecaCom("I Estoque integrado"), 5);
  EXPECT_GT(Log().size(), linhas);

  // A new on-hand quantity sends that item alone.
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 4 WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'M'");
  ASSERT_TRUE(Exporta());
  estoques = Estoques();
  ASSERT_EQ(estoques.size(), 1u);
  EXPECT_EQ(estoques["1001-001-M"]["quantidade"], 4);
  EXPECT_EQ(estoques["1001-001-M"]["deposito"], 9);
}

// Which quantities make the stock (VEN 20): on hand 10, in dispatch 2, pending 3.
TEST_F(EstoqueMagazord, Ven20SaysWhichQuantitiesMakeTheStock) {
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('500', '00001', 'X')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('500', 1, "
      "'1001', '001', 'P', 3)");
  Executa(
      "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('500', '1001', "
      "'001', 'P', 2)");
  const struct {
    const char* ven20;
    double estoque;
  } casos[] = {{"S", 9}, {"EP", 7}, {"E", 10}, {"X", 2}, {"P", 0}, {"XP", 0}, {"s", 0}};
  for (const auto& caso : casos) {
    Parametro("VEN", 20, caso.ven20);
    Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
    ASSERT_TRUE(Exporta()) << caso.ven20;
    EXPECT_DOUBLE_EQ(Estoques()["1001-001-P"]["quantidade"].get<double>(), caso.estoque)
        << caso.ven20;
  }
}

TEST_F(EstoqueMagazord, Pro100GivesTheFormOfTheSku) {
  const struct {
    const char* pro100;
    const char* sku;
  } casos[] = {{"3", "1001-002-M"}, {"2", "1001-002"}, {"1", "1001-M"}, {"0", "1001"}};
  for (const auto& caso : casos) {
    Parametro("PRO", 100, caso.pro100);
    Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
    ASSERT_TRUE(Exporta());
    EXPECT_EQ(Estoques().count(caso.sku), 1u) << caso.pro100;
  }
}

// Without VEN 20 every stock would be 0, and without a valid PRO 100 every SKU empty: the
// export is refused, said once as a failed event, and the pass ends with problems; the
// orders still come in.
TEST_F(EstoqueMagazord, WithoutItsParametersTheExportIsRefused) {
  const struct {
    const char* tipo;
    int codigo;
    const char* valor;
  } casos[] = {{"VEN", 20, "<none>"}, {"VEN", 20, " "}, {"PRO", 100, "<none>"}, {"PRO", 100, "7"}};
  for (const auto& caso : casos) {
    Parametro("VEN", 20, "S");
    Parametro("PRO", 100, "3");
    Parametro(caso.tipo, caso.codigo, caso.valor);
    magazordteste::Conector c;
    servidor_.ClearRequests();
    servidor_.On("GET", Api("/v2/site/pedido"), {200, magazordteste::kPagina});
    EXPECT_FALSE(c.Executa()) << caso.tipo << caso.codigo;
    EXPECT_TRUE(Requisicoes("POST").empty());
    EXPECT_FALSE(Requisicoes("GET", "/v2/site/pedido").empty());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001"), "2");
    Executa("DELETE FROM PED_ITEN_001");
    Executa("DELETE FROM PEDIDO_001");
  }
  EXPECT_EQ(ComecaCom("E Atualização do estoque não realizada: o parâmetro VEN 20"), 2);
  EXPECT_EQ(ComecaCom("E Atualização do estoque não realizada: o parâmetro PRO 100"), 2);
  int eventos = 0;
  for (const auto& e : Eventos("Magazord")) eventos += e.rfind("Atualiza Estoque|2||", 0) == 0;
  EXPECT_EQ(eventos, 1);  // one failed event while the failure stands
}

class PrecoMagazord : public EstoqueMagazord {
 protected:
  void SetUp() override {
    EstoqueMagazord::SetUp();
    if (IsSkipped()) return;
    magazordteste::Opcoes o;
    o.produtos = "S";
    o.precos = "S";
    Configura(o);
    Executa("UPDATE REGIAO_001 SET ID_ECOM = '12' WHERE REGIAO = '01'");
  }

  std::vector<std::string> Precos() {
    std::vector<std::string> r;
    for (const auto& req : Requisicoes("POST", "/v1/preco")) r.push_back(Corpo(req).dump());
    return r;
  }
};

TEST_F(PrecoMagazord, ThePriceGoesAsAListWithEveryStockSend) {
  ASSERT_TRUE(Exporta());
  const auto precos = Precos();
  ASSERT_EQ(precos.size(), 5u);
  EXPECT_EQ(precos[0], R"([{"produto":"1001-001-M","tabelaPreco":12,"precoVenda":49.9}])");
  EXPECT_TRUE(NoLog("I Preco integrado do produto SKU 1001-001-M Preco 49,9"));

  // A new price alone resends stock and price.
  Executa("UPDATE TABPRECO_001 SET PRECO_00 = 39.9 WHERE CODIGO = '1001'");
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Estoques().size(), 3u);
  EXPECT_EQ(Precos().size(), 3u);
}

TEST_F(PrecoMagazord, ARefusedSendIsReportedAndOnlyAnAcceptedStockIsStamped) {
  // Stock refused: the price still goes, the MD5 stays, the row comes again.
  servidor_.On("POST", Api("/v1/estoque"), {400, R"({"mensagem":"Produto inexistente"})"});
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Precos().size(), 5u);
  EXPECT_EQ(MD5("P"), "<null>");
  EXPECT_TRUE(
      NoLog("E Não foi possível atualizar o estoque do produto SKU 1001-001-P. Retorno "
            R"({"mensagem":"Produto inexistente"})"));
  const auto eventos = Eventos("Magazord");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Atualiza Estoque|2|1001-001-P|Nao foi possivel atualizar o estoque do "
                      "produto na API. Retorno: Produto inexistente"),
            eventos.end());
  bool dump = false;
  for (const auto& d : Dumps()) dump = dump || d.rfind("AtualizaEstoque_1001-001-P_", 0) == 0;
  EXPECT_TRUE(dump);

  // Stock taken, price refused: the MD5 stays, and stock and price go again next pass.
  servidor_.On("POST", Api("/v1/estoque"), {200, "{}"});
  servidor_.On("POST", Api("/v1/preco"), {500, "erro"});
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(MD5("P"), "<null>");
  EXPECT_EQ(ComecaCom("E Não possível atualizar o preço do produto SKU "), 5);
  servidor_.On("POST", Api("/v1/preco"), {200, "{}"});
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Precos().size(), 5u);
  EXPECT_EQ(MD5("P").size(), 32u);
  ASSERT_TRUE(Exporta());
  EXPECT_TRUE(Requisicoes("POST").empty());
}

// Several price tables selected: one row per item, priced by the first selected table that
// prices it, so an unchanged catalogue sends nothing next pass.
TEST_F(PrecoMagazord, SeveralTablesGiveOneRowPerItemPricedByTheFirst) {
  magazordteste::Opcoes o;
  o.produtos = "S";
  o.precos = "S";
  o.tabela = "02,01";
  Configura(o);
  Executa("UPDATE REGIAO_001 SET ID_ECOM = '13' WHERE REGIAO = '02'");
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00) VALUES "
      "('02', '1001', 'P', '1', 39.9)");
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Estoques().size(), 5u);
  const auto precos = Precos();
  ASSERT_EQ(precos.size(), 5u);
  EXPECT_EQ(precos[0], R"([{"produto":"1001-001-M","tabelaPreco":13,"precoVenda":39.9}])");
  EXPECT_EQ(precos[4], R"([{"produto":"2001-001-42","tabelaPreco":12,"precoVenda":159.9}])");
  ASSERT_TRUE(Exporta());
  EXPECT_TRUE(Requisicoes("POST").empty());
}

// A region without the store's id: the stock goes, no price with a made-up table does.
TEST_F(PrecoMagazord, ARegionWithoutItsStoreIdSendsNoPrice) {
  Executa("UPDATE REGIAO_001 SET ID_ECOM = NULL");
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Estoques().size(), 5u);
  EXPECT_TRUE(Precos().empty());
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o estoque/preço do produto SKU "), 5);
}

}  // namespace
