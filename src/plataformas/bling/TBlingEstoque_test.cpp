// The stock export: the document, the stock parts VEN 20 counts, and the digests.
#include "BlingTeste_test.h"

namespace {

TEST(DocumentoEstoque, OneLineEscapedWithAPointForDecimals) {
  // An integer stock is written without decimals.
  EXPECT_EQ(DocumentoEstoque("40001", "14886", 7),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><produto><codigo>40001</codigo>"
            "<deposito><id>14886</id><estoque>7</estoque></deposito></produto>");
  // Markup characters in the code are escaped, and the fraction uses a point.
  EXPECT_EQ(DocumentoEstoque("A&B<1>", "9", 2.5),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><produto><codigo>A&amp;B&lt;1&gt;</codigo>"
            "<deposito><id>9</id><estoque>2.5</estoque></deposito></produto>");
}

// Every test in this fixture starts with the items linked and a 201 answer for any stock POST.
class ExportaEstoque : public blingteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    // When the base scenario skipped the test, nothing is prepared.
    if (IsSkipped()) return;
    VinculaItens();
    servidor_.On("POST", "/v2/produto/{id}/json/", {201, R"({"retorno":{"estoques":[]}})"});
  }
  // The export runs only when Prepara succeeds.
  bool Exporta() {
    blingteste::Conector c;
    return c.Prepara() && c.Exporta();
  }
  // The stock sent per product code, in order.
  std::vector<std::string> Enviados() {
    std::vector<std::string> r;
    for (const auto& req : Requisicoes("POST", "/v2/produto/")) {
      const std::string xml = req.Query("xml");
      // The 9 skips the "<estoque>" tag itself.
      const auto de = xml.find("<estoque>") + 9;
      // The prefix "/v2/produto/" is 12 characters and the suffix "/json/" is 6. For
      // "/v2/produto/40001/json/" (23 characters), 23 - 18 = 5 gives "40001".
      r.push_back(req.path.substr(12, req.path.size() - 18) + "=" +
                  xml.substr(de, xml.find("</estoque>") - de));
    }
    return r;
  }
  // The old row is removed first, so at most one VEN 20 row exists. An empty value leaves no row
  // at all, and the export then counts no part.
  void Parametro(const std::string& valor) {
    Executa("DELETE FROM EMP_PARAM WHERE CODIGO = 20 AND TIPO = 'VEN'");
    if (!valor.empty())
      Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '001', '" +
              valor + "')");
  }
};

}  // namespace

TEST_F(ExportaEstoque, ChangedLinkedRowsSendTheirStockOnce) {
  // Unlinking 40005 leaves four linked rows to send.
  Executa("UPDATE PA_ITEN_001 SET ID_ECOM = NULL WHERE ID_ECOM = '40005'");
  Parametro("S");
  ASSERT_TRUE(Exporta());
  // In code, colour and size order.
  EXPECT_EQ(Enviados(), (std::vector<std::string>{"40002=5", "40001=10", "40003=7", "40004=3"}));
  // The first request for 40001 is checked in full: path, key, XML built from the summed stock,
  // and an empty body.
  const auto primeira = Requisicoes("POST", "/v2/produto/40001/").at(0);
  EXPECT_EQ(primeira.path, "/v2/produto/40001/json/");
  EXPECT_EQ(primeira.Query("apikey"), blingteste::kChave);
  EXPECT_EQ(primeira.Query("xml"), DocumentoEstoque("40001", "14886", 10));
  EXPECT_TRUE(primeira.body.empty());
  EXPECT_TRUE(TemEvento("Envio de Estoque|1|40001|Estoque integrado. Estoque 10 SKU 1001-001-P"));
  EXPECT_TRUE(TemEvento("Grava MD5|1||Gravado o MD5 do produto 1001-001-P"));
  // All four sent rows were stamped.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NOT NULL"), "4");
  EXPECT_EQ(Valor("SELECT ID_ECOM FROM PA_ITEN_001 WHERE CODIGO = '1001' AND TAM = 'P'"), "40001")
      << "the link is the ERP's";

  // A second pass with nothing changed sends nothing. After QUANTIDADE of the M size changes to 4,
  // only its row's digest differs, so only 40002 is sent.
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  EXPECT_TRUE(Enviados().empty()) << "nothing changed";
  Executa(
      "UPDATE PA_ITEN_001 SET QUANTIDADE = 4 WHERE CODIGO = '1001' AND COR = '001' AND TAM = 'M'");
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Enviados(), std::vector<std::string>{"40002=4"});
}

// Q + X - P, each part counted only when VEN 20 names it (all of them with "S"); never
// below 0. Orders hold 7 of 1001-001-P and the expedition 2.
TEST_F(ExportaEstoque, StockPartsFollowTheParameter) {
  // The order of 7 feeds the pending part of 1001-001-P, and the PEDIDO3 row of 2 feeds the
  // expedition part.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI) VALUES ('000900', '00001')");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, COR, TAM, QTDE) VALUES ('000900', 1, "
      "'1001', '001', 'P', 7)");
  Executa(
      "INSERT INTO PEDIDO3_001 (NUMERO, CODIGO, COR, TAM, QTDE) VALUES ('000900', '1001', "
      "'001', 'P', 2)");
  const struct {
    std::string ven20, estoque;
  } casos[] = {{"S", "5"}, {"EP", "3"}, {"E", "10"}, {"EX", "12"}, {"P", "0"}, {"", "0"}};
  for (const auto& caso : casos) {
    Parametro(caso.ven20);
    // Clearing the digests makes every case send every row again.
    Executa("UPDATE PA_ITEN_001 SET MD5 = NULL");
    servidor_.ClearRequests();
    ASSERT_TRUE(Exporta());
    // Index 1 is 40001, because the M size of 1001-001 (40002) sorts first.
    EXPECT_EQ(Enviados().at(1), "40001=" + caso.estoque) << caso.ven20;
  }
}

// Only 201 is accepted: a refused row keeps its old digest, is reported and dumped, and
// the next row is still sent.
TEST_F(ExportaEstoque, ARefusedSendIsRetriedNextPass) {
  // A 200 answer is refused, since only 201 is accepted.
  servidor_.On("POST", "/v2/produto/40001/json/", {200, R"({"retorno":{"erros":["x"]}})"});
  Parametro("S");
  ASSERT_TRUE(Exporta());
  // All five linked rows are still sent; 40005 stays linked in this test.
  EXPECT_EQ(Enviados().size(), 5u);
  EXPECT_EQ(Valor("SELECT MD5 FROM PA_ITEN_001 WHERE ID_ECOM = '40001'"), "<null>");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PA_ITEN_001 WHERE MD5 IS NOT NULL"), "4");
  EXPECT_TRUE(
      TemEvento("Envio de Estoque|2|40001|Nao foi possivel integrar o estoque do produto. "
                "SKU 1001-001-P. Retorno: {\"retorno\":{\"erros\":[\"x\"]}}"));
  bool dump = false;
  for (const auto& nome : Dumps()) dump |= nome.rfind("AtualizaEstoque_1001", 0) == 0;
  EXPECT_TRUE(dump);
  SemChave();

  servidor_.ClearRequests();
  // Once 201 is answered, only the row left unstamped is sent again.
  servidor_.On("POST", "/v2/produto/40001/json/", {201, "{}"});
  ASSERT_TRUE(Exporta());
  EXPECT_EQ(Enviados(), std::vector<std::string>{"40001=10"});
}

// An item stocked in two selected deposits: one row each, the same summed stock; both
// stamped by the send, so the next pass sends nothing.
TEST_F(ExportaEstoque, TwoDepositsShareOneStock) {
  blingteste::Opcoes o;
  // Two deposits are selected, so the stock is summed over both.
  o.deposito = "01,02";
  Configura(o);
  Parametro("S");
  // A second-deposit row for the item linked to 40004 adds 4 to the 3 already held, giving 7.
  Executa(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE, ID_ECOM) "
      "VALUES ('2001', '001', '40', '02', 'S', 4, '40004')");
  ASSERT_TRUE(Exporta());
  std::vector<std::string> de40004;
  for (const auto& e : Enviados())
    if (e.rfind("40004=", 0) == 0) de40004.push_back(e);
  // Each deposit row sends the same summed 7.
  EXPECT_EQ(de40004, (std::vector<std::string>{"40004=7", "40004=7"}));
  servidor_.ClearRequests();
  ASSERT_TRUE(Exporta());
  // One send stamps both rows, since their shared digest ignores DEPOSITO.
  EXPECT_TRUE(Enviados().empty());
}
