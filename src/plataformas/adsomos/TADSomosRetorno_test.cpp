// Invoices and the shipped status back to the platform.
#include "AdsomosTeste_test.h"
#include "net/Authenticators.h"
#include "net/Json.h"

namespace {

class Retorno : public adsomosteste::Cenario {
 protected:
  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    // The second value "S" turns the return step on; the last test switches it off with "N".
    Configura("", "S");
    Executa("CREATE TABLE NOTA_XML_001 (CHAVE VARCHAR(44), XML VARCHAR(2000))");
    // Two of the platform's own orders and one of another channel ("ML_9"), whose invoice must
    // never be sent.
    const char* pedidos[][3] = {
        {"000100", "EC_5001", "F1"}, {"000101", "EC_5002", "F2"}, {"000102", "ML_9", "F3"}};
    for (const auto& p : pedidos) {
      Executa(std::string("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA, CODCLI) VALUES ('") +
              p[0] + "', '" + p[1] + "', '" + p[2] + "', '00001')");
      // Every invoice is uncancelled, has a key and falls within the window, so only the "EC_"
      // prefix separates the orders.
      Executa(std::string("INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE) VALUES "
                          "('") +
              p[2] + "', '2026-03-20', 'N', 'CHAVE-" + p[2] + "')");
    }
    // Only F1 has stored XML, with a CR LF inside to check its removal; F2 has none.
    Executa(
        "INSERT INTO NOTA_XML_001 (CHAVE, XML) VALUES ('CHAVE-F1', '<nfe>' || ASCII_CHAR(13) "
        "|| ASCII_CHAR(10) || '<a>1</a></nfe>')");
    // The ids come as strings, and "Enviado" must match "ENVIADO" regardless of case, giving 5.
    servidor_.On("GET", "/statuses",
                 {200, R"([{"order_status_id":"2","name":"Pago"},)"
                       R"({"order_status_id":"5","name":"Enviado"}])"});
    servidor_.On("POST", "/files", {200, "{}"});
    servidor_.On("POST", "/orders/{id}/histories", {200, "{}"});
  }
};

}  // namespace

TEST_F(Retorno, InvoicesThenTheShippedStatusOfThePlatformsOwnOrders) {
  // The first upload (F1) is accepted and the second (F2) refused with 500. This leaves order
  // 000101 unmarked and without a history.
  servidor_.OnSequence("POST", "/files", {{200, "{}"}, {500, R"({"message":"nota invalida"})"}});
  adsomosteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  // A refused upload is reported and ends the pass with problems; the step itself ran.
  EXPECT_TRUE(c.Retorna());
  EXPECT_TRUE(c.Problemas());

  const auto arquivos = Requisicoes("POST", "/files");
  ASSERT_EQ(arquivos.size(), 2u) << "never the order of another channel";
  const net::Json primeiro = net::Json::parse(arquivos[0].body);
  EXPECT_EQ(primeiro["extension"], "xml");
  EXPECT_EQ(primeiro["type"], "base64");
  EXPECT_EQ(primeiro["path"], "nfes");
  EXPECT_EQ(primeiro["nfe"]["chave"], "CHAVE-F1");
  EXPECT_EQ(primeiro["nfe"]["order_id"], 5001);
  EXPECT_EQ(primeiro["file"], net::Base64Encode("<nfe><a>1</a></nfe>"));
  EXPECT_FALSE(net::Json::parse(arquivos[1].body).contains("file")) << "no XML stored";

  const auto historicos = Requisicoes("POST", "/orders/");
  // Only the accepted invoice reaches "FAT", so exactly one history is posted.
  ASSERT_EQ(historicos.size(), 1u);
  EXPECT_EQ(historicos[0].path, "/orders/5001/histories");
  const net::Json status = net::Json::parse(historicos[0].body);
  EXPECT_EQ(status["order_status_id"], 5);
  EXPECT_EQ(status["notify"], true);
  EXPECT_EQ(status["comment"], "CHAVE-F1");

  // Order 000100 goes from "FAT" to "ENV" within the single pass.
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000100'"), "ENV");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000101'"), "<null>");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000102'"), "<null>");
  bool falha = false;
  // The refusal is logged under invoice F2 with both order numbers and the platform's message.
  for (const auto& e : Eventos())
    falha |= e ==
             "Associa a Nota|2|F2|Nao foi possivel associar a nota ao pedido ERP 000101 e "
             "pedido API 5002. Retorno: nota invalida";
  EXPECT_TRUE(falha);
  SemSegredo();
}

TEST_F(Retorno, NothingIsSentWithTrackingOff) {
  Configura("", "N");
  adsomosteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_TRUE(c.Retorna());
  // Not even the status list is requested.
  EXPECT_TRUE(servidor_.Requests().empty());
}
