// The catalogue export: one platform product per code and colour, its batches as option
// values with their stock, wholesale prices, and digests stored only after success.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AdsomosTeste_test.h"
#include "net/Json.h"

namespace {

// Products 1001-001 (batches 701, and 702 not yet on the platform), 1001-002 (703, a new
// platform product) and 2001-001 (704, 705) with wholesale prices (VEN 190 "S").
class Produtos : public adsomosteste::Cenario {
 protected:
  explicit Produtos(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado) : Cenario(tipo) {}

  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    Configura("", "N", "N", "S");
    Executa("UPDATE EMP_PARAM SET VALOR = 'S' WHERE CODIGO = 190 AND TIPO = 'VEN'");
    Executa("UPDATE TABPRECO_001 SET PRECO_07 = 39.9, QTDE_MIN = 3 WHERE CODIGO = '1001'");
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE ID_ECOM = '702'");
    // Four of batch L701 reserved by an order, one more of it already dispatched.
    Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI) VALUES ('000090', '00001')");
    Executa(
        "INSERT INTO PED_RESERVA_001 (NUMERO, CODIGO, COR, TAM, DEPOSITO, LOTE, RESERVA, "
        "QTDE) VALUES ('000090', '1001', '001', 'P', '01', 'L701', 0, 4)");
    Executa(
        "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, LOTE, QTDE) VALUES "
        "('000090', '1001', '001', 'P', 'L701', 1)");
    Respostas();
  }

  // The platform knows product 55 (batch 701) and 57 (batches 704, 705), and the wholesale
  // price 9 of batch 701.
  void Respostas() {
    servidor_.On("POST", "/options/133/values", {201, R"({"option_value_id":801})"});
    servidor_.On("GET", "/options/{id}/products", {200, "[]"});
    servidor_.On("GET", "/options/701/products", {200, R"([{"product_id":55}])"});
    servidor_.On("GET", "/options/801/products", {200, R"([{"product_id":55}])"});
    servidor_.On("GET", "/options/705/products", {200, R"([{"product_id":"57"}])"});
    servidor_.On("PUT", "/products/{id}", {200, "{}"});
    servidor_.On("POST", "/products", {201, R"({"product_id":56})"});
    servidor_.On("GET", "/products/{id}/price/differentiated",
                 {200, R"([{"option_value_id":"701","product_discount_id":"9"}])"});
    servidor_.On("PUT", "/products/price/differentiated/{id}", {201, "{}"});
    servidor_.On("POST", "/products/{id}/price/differentiated", {201, "{}"});
  }

  bool Envia() {
    adsomosteste::Conector c;
    return c.Prepara() && c.Produtos();
  }

  static net::Json Corpo(const fakes::RecordedRequest& r) { return net::Json::parse(r.body); }

  // PA_ITEN rows of code and colour as "TAM|LOTE|ID_ECOM|MD5 set".
  std::vector<std::string> Itens(const std::string& codigo, const std::string& cor) {
    std::vector<std::string> v;
    for (const auto& l : Linhas("SELECT TAM, LOTE, COALESCE(ID_ECOM, ''), COALESCE(MD5, '') "
                                "FROM PA_ITEN_001 WHERE CODIGO = '" +
                                codigo + "' AND COR = '" + cor + "' ORDER BY TAM DESC"))
      v.push_back(l[0] + "|" + l[1] + "|" + l[2] + "|" + (l[3].empty() ? "-" : "md5"));
    return v;
  }

  bool Evento(const std::string& evento) {
    for (const auto& e : Eventos())
      if (e == evento) return true;
    return false;
  }
};

}  // namespace

TEST_F(Produtos, SendsEachCodeAndColourWithItsBatchesStockAndWholesalePrices) {
  ASSERT_TRUE(Envia());

  // The new batch is created once, as a value of the batch option.
  const auto lotes = Requisicoes("POST", "/options/");
  ASSERT_EQ(lotes.size(), 1u);
  EXPECT_EQ(Corpo(lotes[0]), net::Json::parse(R"({"name":"L702","sort_order":0})"));

  // 1001-001 is known through batch 701: its batches as options, stock net of reservations
  // and dispatches (10 - 4 + 1 and 5).
  const auto alterados = Requisicoes("PUT", "/products/55");
  ASSERT_EQ(alterados.size(), 1u);
  const net::Json p = Corpo(alterados[0]);
  EXPECT_EQ(p["model"], "1001");
  EXPECT_EQ(p["name"], "Camiseta - Preto");
  EXPECT_DOUBLE_EQ(p["price"].get<double>(), 49.9);
  EXPECT_EQ(p["quantity"], 12);
  EXPECT_EQ(p["categories"], net::Json::parse(R"([{"category_id":""}])"));
  ASSERT_EQ(p["options"].size(), 1u);
  EXPECT_EQ(p["options"][0]["option_id"], 133);
  EXPECT_EQ(p["options"][0]["name"], "Lote");
  const net::Json valores = p["options"][0]["values"];
  ASSERT_EQ(valores.size(), 2u);
  std::map<int, double> estoques;
  for (const auto& v : valores) {
    estoques[v["option_value_id"].get<int>()] = v["quantity"].get<double>();
    EXPECT_EQ(v["subtract"], true);
    EXPECT_DOUBLE_EQ(v["price_variation"].get<double>(), 49.9);
  }
  EXPECT_EQ(estoques, (std::map<int, double>{{701, 7}, {801, 5}}));

  // Its known wholesale price is updated, the new batch's added.
  const auto atualizados = Requisicoes("PUT", "/products/price/differentiated/9");
  ASSERT_EQ(atualizados.size(), 1u);
  const net::Json atacado = Corpo(atualizados[0]);
  EXPECT_EQ(atacado["option_value_id"], 701);
  EXPECT_EQ(atacado["option_id"], 133);
  EXPECT_EQ(atacado["quantity"], 3) << "the wholesale minimum";
  EXPECT_DOUBLE_EQ(atacado["price"].get<double>(), 39.9);
  EXPECT_EQ(atacado["customer_group_id"], 1);
  EXPECT_EQ(atacado["date_start"], "2026-03-21");
  EXPECT_EQ(atacado["date_end"], "2027-03-21");
  const auto adicionados = Requisicoes("POST", "/products/55/price/differentiated");
  ASSERT_EQ(adicionados.size(), 1u);
  ASSERT_EQ(Corpo(adicionados[0])["differentiated_prices"].size(), 1u);
  EXPECT_EQ(Corpo(adicionados[0])["differentiated_prices"][0]["option_value_id"], 801);

  // 1001-002: no platform product uses its batch, so it is created, with its prices.
  std::vector<fakes::RecordedRequest> criados;
  for (const auto& r : Requisicoes("POST", "/products"))
    if (r.path == "/products") criados.push_back(r);
  ASSERT_EQ(criados.size(), 1u);
  const net::Json novo = Corpo(criados[0]);
  EXPECT_EQ(novo["name"], "Camiseta - Branco");
  EXPECT_EQ(novo["quantity"], 7);
  EXPECT_EQ(novo["options"][0]["values"][0]["option_value_id"], 703);
  EXPECT_EQ(novo["image"].get<std::string>().rfind(servidor_.BaseUrl() + "/", 0), 0u);
  EXPECT_EQ(Requisicoes("POST", "/products/56/price/differentiated").size(), 1u);

  // 2001-001: no wholesale price, so none sent; its stock is the sum of both batches.
  const auto calcas = Requisicoes("PUT", "/products/57");
  ASSERT_EQ(calcas.size(), 1u);
  EXPECT_EQ(Corpo(calcas[0])["quantity"], 3);
  EXPECT_EQ(Requisicoes("GET", "/products/57/").size(), 0u);

  EXPECT_EQ(Itens("1001", "001"), (std::vector<std::string>{"P|L701|701|md5", "M|L702|801|md5"}));
  EXPECT_EQ(Itens("1001", "002"), (std::vector<std::string>{"M|L703|703|md5"}));
  EXPECT_TRUE(
      Evento("Envio de Produto|1|1001|Produto alterado na API. ID: 55 -  Preço R$ 49.9 -  "
             "Estoque 12"));
  EXPECT_TRUE(Evento("Grava MD5|1||Gravado o ID / MD5 na PA_ITEN 1001-001-L702"));

  // Nothing changed: only the lookups of the known products.
  servidor_.ClearRequests();
  ASSERT_TRUE(Envia());
  for (const auto& r : servidor_.Requests())
    EXPECT_EQ(r.method + " " + r.path.substr(0, 9), "GET /options/") << r.path;
  EXPECT_EQ(Requisicoes("GET").size(), 3u);

  // A changed row sends its product again with that batch alone, the stock still whole.
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 8 WHERE CODIGO = '1001' AND TAM = 'M' AND "
      "COR = '001'");
  servidor_.ClearRequests();
  ASSERT_TRUE(Envia());
  const auto de_novo = Requisicoes("PUT", "/products/55");
  ASSERT_EQ(de_novo.size(), 1u);
  EXPECT_EQ(Corpo(de_novo[0])["quantity"], 15);
  ASSERT_EQ(Corpo(de_novo[0])["options"][0]["values"].size(), 1u);
  EXPECT_EQ(Corpo(de_novo[0])["options"][0]["values"][0]["option_value_id"], 801);
  SemSegredo();
}

// A refusal at any step is reported and leaves the product's digests as they were, so it
// is sent again; a batch created before the refusal is not created twice. The step itself
// ran: it answers true, so the order import still follows.
TEST_F(Produtos, ARefusalIsReportedAndTheProductIsSentAgain) {
  // `produto`: the refusal is of product 1001-001 as a whole, not of one batch.
  const struct {
    const char *metodo, *rota;
    bool produto;
  } casos[] = {
      {"POST", "/options/133/values", false},
      {"GET", "/options/701/products", true},
      {"PUT", "/products/55", true},
      {"GET", "/products/55/price/differentiated", true},
      {"PUT", "/products/price/differentiated/9", true},
      {"POST", "/products/55/price/differentiated", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string(caso.metodo) + " " + caso.rota);
    Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
    Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE LOTE = 'L702'");
    Respostas();
    servidor_.On(caso.metodo, caso.rota, {500, R"({"message":"recusado"})"});
    Executa("DELETE FROM LOG_INTEGRACAO");
    EXPECT_TRUE(Envia());
    int falhas = 0;
    for (const auto& e : Eventos()) falhas += e.find("|2|") != std::string::npos;
    EXPECT_EQ(falhas, 1) << "one report of the refusal";
    const std::string p = caso.produto ? "P|L701|701|-" : "P|L701|701|md5";
    const std::string m = caso.produto ? "M|L702|801|-" : "M|L702||-";
    EXPECT_EQ(Itens("1001", "001"), (std::vector<std::string>{p, m}));
    EXPECT_EQ(Itens("1001", "002"), (std::vector<std::string>{"M|L703|703|md5"}))
        << "the other products go on";

    Respostas();
    servidor_.ClearRequests();
    EXPECT_TRUE(Envia());
    EXPECT_EQ(Requisicoes("PUT", "/products/55").size(), 1u);
    EXPECT_EQ(Requisicoes("POST", "/options/").size(), caso.produto ? 0u : 1u)
        << "a batch is created once";
    EXPECT_EQ(Itens("1001", "001"), (std::vector<std::string>{"P|L701|701|md5", "M|L702|801|md5"}));
  }
}

// How the store loses the create's reply, cuts it short or answers it without the id.
class Criacoes : public Produtos, public ::testing::WithParamInterface<fakes::DropMode> {};

// A category or batch whose create reply is lost, unreadable or without the id is marked
// once and not created again; the other products and the orders of the pass go on.
TEST_P(Criacoes, ACategoryOrBatchWhoseReplyIsLostIsNotCreatedAgain) {
  servidor_.SetDropMode(GetParam());
  Configura("", "N", "S", "S");
  servidor_.On("GET", "/orders", {200, adsomosteste::Lista({adsomosteste::Pedido()})});
  const struct {
    const char* rota;
    const char* marca;  // the mark's event, and the keys of the records created
    std::multiset<std::string> chaves;
  } casos[] = {{"/categories", "Envio de Categorias sem ID", {"01", "02"}},
               {"/options/133/values", "Envio de Lote sem ID", {"L702"}}};
  for (const auto& caso : casos)
    servidor_.On("POST", caso.rota, fakes::CannedReply(201, "{}").Drop());
  for (int passagem = 0; passagem < 2; ++passagem) {
    adsomosteste::Conector c;
    EXPECT_FALSE(c.Executa()) << "the pass ends with problems";
  }
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.rota);
    EXPECT_EQ(Requisicoes("POST", caso.rota).size(), caso.chaves.size()) << "each record once";
    EXPECT_EQ(ChavesFalhas("Adsomos", caso.marca), caso.chaves) << "one mark per record";
  }
  EXPECT_EQ(Itens("1001", "002"), (std::vector<std::string>{"M|L703|703|md5"}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI = 'EC_5001'"), "1");
}

INSTANTIATE_TEST_SUITE_P(Respostas, Criacoes,
                         ::testing::Values(fakes::DropMode::MidReply, fakes::DropMode::HalfBody,
                                           fakes::DropMode::WithoutId));

// A batch kept in two deposits is one option value with the stock of both; two batches of
// one size are two values, each stamped on its own rows.
TEST_F(Produtos, BatchesAcrossDepositsAreOneValueEach) {
  Configura("", "N", "N", "S", "01", "01,02");
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, LOTE, ID_ECOM) "
      "VALUES ('1001', '001', 'P', '02', 'S', 3, 'L701', '701')");
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, LOTE) "
      "VALUES ('1001', '001', 'M', '02', 'S', 4, 'L999')");
  servidor_.OnSequence("POST", "/options/133/values",
                       {{201, R"({"option_value_id":801})"}, {201, R"({"option_value_id":802})"}});
  ASSERT_TRUE(Envia());
  const std::string l702 = Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE LOTE = 'L702'");
  const std::string l999 = Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE LOTE = 'L999'");
  EXPECT_EQ(std::set<std::string>({l702, l999}), (std::set<std::string>{"801", "802"}));
  const auto alterados = Requisicoes("PUT", "/products/55");
  ASSERT_EQ(alterados.size(), 1u);
  const net::Json p = Corpo(alterados[0]);
  EXPECT_EQ(p["quantity"], 19);
  std::map<std::string, double> estoques;
  for (const auto& v : p["options"][0]["values"])
    estoques[v["option_value_id"].dump()] = v["quantity"].get<double>();
  EXPECT_EQ(estoques, (std::map<std::string, double>{{"701", 10}, {l702, 5}, {l999, 4}}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE COALESCE(MD5, '') = ''"), "0");

  servidor_.ClearRequests();
  ASSERT_TRUE(Envia());
  EXPECT_EQ(Requisicoes("PUT").size() + Requisicoes("POST").size(), 0u);
}

// VEN 190 "N": the highest price of the selected tables, one row per batch, no wholesale.
TEST_F(Produtos, WithoutWholesaleTheHighestPriceOfTheTables) {
  Configura("", "N", "N", "S", "01,02");
  Executa("UPDATE EMP_PARAM SET VALOR = 'N' WHERE CODIGO = 190 AND TIPO = 'VEN'");
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00, PRECO_07) "
      "VALUES ('02', '1001', 'P', '1', 59.9, 45)");
  ASSERT_TRUE(Envia());
  const auto alterados = Requisicoes("PUT", "/products/55");
  ASSERT_EQ(alterados.size(), 1u);
  const net::Json p = Corpo(alterados[0]);
  EXPECT_DOUBLE_EQ(p["price"].get<double>(), 59.9);
  EXPECT_EQ(p["quantity"], 12);
  EXPECT_EQ(p["options"][0]["values"].size(), 2u);
  EXPECT_EQ(Requisicoes("GET", "/products/").size(), 0u);
  EXPECT_EQ(Requisicoes("POST", "/products/").size(), 0u);
  EXPECT_EQ(Requisicoes("PUT", "/products/price/").size(), 0u);
}

// VEN 190 "S" with several tables: one row per batch, priced by the first selected table
// that prices the colour's group, so an unchanged catalogue sends nothing next pass.
TEST_F(Produtos, WithWholesaleSeveralTablesGiveOneRowPerBatch) {
  Configura("", "N", "N", "S", "02,01");
  Executa(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, GRUPO_COR, PRECO_00, PRECO_07, QTDE_MIN) "
      "VALUES ('02', '1001', 'P', '1', 59.9, 45, 2)");
  ASSERT_TRUE(Envia());
  const auto alterados = Requisicoes("PUT", "/products/55");
  ASSERT_EQ(alterados.size(), 1u);
  const net::Json p = Corpo(alterados[0]);
  EXPECT_DOUBLE_EQ(p["price"].get<double>(), 59.9);
  EXPECT_EQ(p["options"][0]["values"].size(), 2u);
  EXPECT_EQ(Itens("1001", "001"), (std::vector<std::string>{"P|L701|701|md5", "M|L702|801|md5"}));

  servidor_.ClearRequests();
  ASSERT_TRUE(Envia());
  EXPECT_EQ(Requisicoes("PUT").size() + Requisicoes("POST").size(), 0u);
}

// A price model the export does not know is refused before anything is sent.
TEST_F(Produtos, AnUnknownPriceModelIsRefused) {
  Executa("UPDATE EMP_PARAM SET VALOR = 'X' WHERE CODIGO = 190 AND TIPO = 'VEN'");
  EXPECT_FALSE(Envia());
  EXPECT_EQ(servidor_.RequestCount(), 0u);
  ASSERT_EQ(Eventos().size(), 1u) << ::testing::PrintToString(Eventos());
  EXPECT_EQ(Eventos()[0].rfind("Envio de Produtos|2||Nao foi possivel fazer abertura da exportacao "
                               "dos produtos. Excecao: ",
                               0),
            0u)
      << Eventos()[0];
}
