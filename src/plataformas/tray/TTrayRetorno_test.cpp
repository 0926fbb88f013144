// Invoices, order status and tracking back to the store.
#include <algorithm>
#include <map>

#include "TrayTeste_test.h"
#include "net/Json.h"

namespace {

// Literal for SQL inserts, zero-padded.
std::string Data(rtl::TDateTime d) {
  return rtl::FormatDateTime("yyyy-mm-dd", d);
}

// "YYYY-M-D", as the store takes it.
std::string DataTray(rtl::TDateTime d) {
  int a = 0, m = 0, dia = 0;
  rtl::DecodeDate(d, a, m, dia);
  return std::to_string(a) + "-" + std::to_string(m) + "-" + std::to_string(dia);
}

// Runs once per database type. The first test picks its character function by that type.
class TrayRetorno : public trayteste::Cenario,
                    public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  TrayRetorno() : Cenario(GetParam()) {}

  void SetUp() override {
    trayteste::Cenario::SetUp();
    if (IsSkipped()) return;
    // Adds the columns and tables the production queries read, which the base scenario lacks.
    for (const char* c : {"NOTA_001 ADD SERIE VARCHAR(3)", "NOTA_001 ADD VALOR NUMERIC(15,2)",
                          "NOTA_001 ADD TRANSPORT VARCHAR(5)", "TABTRAN_001 ADD SITE VARCHAR(60)"})
      Executa(std::string("ALTER TABLE ") + c);
    Executa("CREATE TABLE NOTA_XML_001 (CHAVE VARCHAR(44), XML VARCHAR(2000))");
    // Representative '9' has the name that makes production send the XML.
    Executa("INSERT INTO REPRESEN_001 (CODREP, NOME) VALUES ('9', 'Mercado Livre')");
    Executa(
        "INSERT INTO TABTRAN_001 (CODIGO, NOME, SITE) VALUES ('7', 'TRANSP', 'www.transp.com')");
    trayteste::Opcoes o;
    // Turns tracking export on; the last test shows nothing is sent without it.
    o.rastreio = "S";
    Configura(o);
    servidor_.On("GET", Api("/orders/statuses"),
                 {200, R"({"OrderStatuses":[{"OrderStatus":{"id":"3","status":"A enviar"}}]})"});
    servidor_.On("POST", Api("/orders/{id}/invoices"), {200, R"({"message":"Created"})"});
    servidor_.On("PUT", Api("/orders/{id}"), {200, R"({"message":"Saved"})"});
  }

  // An ERP order of the store order `id` with its invoice emitted `dias` before today.
  void PedidoFaturado(const std::string& id, int dias, const std::string& rastreio = "",
                      const std::string& codrep = "") {
    // Order "000"+id with PED_CLI "EC"+id and invoice "NF"+id; for "700" the store path is
    // /orders/700.
    const std::string numero = "000" + id, nota = "NF" + id;
    Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA, CODREP) VALUES ('" + numero + "', 'EC" +
            id + "', '" + nota + "', '" + codrep + "')");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE, VALOR, "
        "TRANSPORT) VALUES ('" +
        nota + "', '" + Data(rtl::Date() - dias) + "', 'N', 'CHAVE" + id + "', '1', 99.9, '7')");
    // The column is touched only when a value is given. The third test inserts its orders before
    // RASTREIO_ECOM exists.
    if (!rastreio.empty())
      Executa("UPDATE PEDIDO_001 SET RASTREIO_ECOM = '" + rastreio + "' WHERE NUMERO = '" + numero +
              "'");
  }

  std::string Rastreio(const std::string& id) {
    // A NULL comes back as "<null>", which the tests compare against.
    return Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = 'EC" + id + "'");
  }

  bool Passa() {
    trayteste::Conector c;
    // One full pass. A false step stops the steps after it.
    return c.Prepara() && c.Verifica() && c.Retorna();
  }
};

}  // namespace

TEST_P(TrayRetorno, InvoicesStatusAndTrackingWalkTheOrderState) {
  Executa("ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)");
  // Order 700 is fresh and belongs to representative '9'. Order 701 lies outside the five-day
  // invoice window. Orders 702 and 703 are already at "FAT" and within the 31-day tracking window.
  PedidoFaturado("700", 5, "", "9");
  PedidoFaturado("701", 6);  // out of the window
  PedidoFaturado("702", 10, "FAT");
  PedidoFaturado("703", 10, "FAT");
  const std::string car = Tipo() == erpteste::Tipo::PostgreSQL ? "CHR" : "ASCII_CHAR";
  // The stored XML holds CR LF and a backslash, both absent from the expected "xml_danfe".
  Executa("INSERT INTO NOTA_XML_001 (CHAVE, XML) VALUES ('CHAVE700', '<nfe>' || " + car +
          "(13) || " + car + "(10) || '<a>\\x</a></nfe>')");
  // Order 700 has a document dated yesterday. Order 702 has a document without a date. Order 703
  // has no document and falls back to the carrier site.
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODIGO, DOCUMENTO, DATA) VALUES ('NF700', '000', "
      "'BR700', '" +
      Data(rtl::Date() - 1) + "')");
  Executa(
      "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODIGO, DOCUMENTO) VALUES ('NF702', '000', "
      "'BR702')");
  ASSERT_TRUE(Passa());

  const auto notas = Requisicoes("POST", "/orders/");
  // Only 700 is posted; 702 and 703 are at "FAT" and so outside the invoice query.
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0].path, Api("/orders/700/invoices"));
  const net::Json nota = net::Json::parse(notas[0].body);
  EXPECT_EQ(nota["issue_date"], DataTray(rtl::Date() - 5));
  EXPECT_EQ(nota["number"], "NF700");
  EXPECT_EQ(nota["serie"], "1");
  EXPECT_DOUBLE_EQ(nota["value"].get<double>(), 99.9);
  EXPECT_EQ(nota["key"], "CHAVE700");
  EXPECT_EQ(nota["order"], "700");
  EXPECT_EQ(nota["xml_danfe"], "<nfe><a>x</a></nfe>");

  std::map<std::string, net::Json> enviados;
  for (const auto& r : Requisicoes("PUT", "/orders/"))
    enviados[r.path].push_back(net::Json::parse(r.body));
  // No "FATURADO" in the store's list: the sent status 342.
  ASSERT_EQ(enviados[Api("/orders/700")].size(), 2u);
  EXPECT_EQ(enviados[Api("/orders/700")][0]["Order"]["status_id"], 342);
  const net::Json rastreio700 = enviados[Api("/orders/700")][1]["Order"];
  EXPECT_EQ(rastreio700["sending_code"], "BR700");
  EXPECT_EQ(rastreio700["sending_date"], DataTray(rtl::Date() - 1));
  // Each row has its own date: without one, today's.
  ASSERT_EQ(enviados[Api("/orders/702")].size(), 1u);
  EXPECT_EQ(enviados[Api("/orders/702")][0]["Order"]["sending_code"], "BR702");
  EXPECT_EQ(enviados[Api("/orders/702")][0]["Order"]["sending_date"], DataTray(rtl::Date()));
  ASSERT_EQ(enviados[Api("/orders/703")].size(), 1u);
  EXPECT_EQ(enviados[Api("/orders/703")][0]["Order"]["sending_code"], "www.transp.com");
  EXPECT_TRUE(enviados[Api("/orders/701")].empty());

  EXPECT_EQ(Rastreio("700"), "ENV");
  // Order 701 was never touched.
  EXPECT_EQ(Rastreio("701"), "<null>");
  EXPECT_EQ(Rastreio("702"), "ENV");
  EXPECT_EQ(Rastreio("703"), "ENV");
}

TEST_P(TrayRetorno, ARefusedStatusLeavesTheOrderForTheNextPassWithoutAttachingTheInvoiceAgain) {
  servidor_.On("GET", Api("/orders/statuses"),
               {200, R"({"OrderStatuses":[{"OrderStatus":{"id":"5","status":"Faturado"}}]})"});
  // The first PUT is refused, the next succeeds.
  servidor_.OnSequence("PUT", Api("/orders/{id}"),
                       {{400, R"({"causes":["Status invalido"]})"}, {200, "{}"}});
  PedidoFaturado("800", 1);
  ASSERT_TRUE(Passa());
  // Refused status: the invoice stays attached at "NF", and the event quotes the reply's causes.
  EXPECT_EQ(Rastreio("800"), "NF");
  EXPECT_EQ(Eventos("Tray").back(),
            "Status do Pedido|2|000800|Nao foi possivel atualizar o status do pedido para "
            "faturado. Pedido API 800 Retorno: Status invalido");

  ASSERT_TRUE(Passa());  // the status, then the carrier's site as tracking
  EXPECT_EQ(Rastreio("800"), "ENV");
  // The second pass sent no new POST; the single one is from the first pass.
  EXPECT_EQ(Requisicoes("POST", "/orders/").size(), 1u);
  const auto status = Requisicoes("PUT", "/orders/800");
  // Three PUTs: the refused status, the accepted status with id 5, and the tracking.
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(net::Json::parse(status[1].body)["Order"]["status_id"], 5);
  int dumps = 0;
  // Only the refused status wrote a dump.
  for (const std::string& d : Dumps()) dumps += d.rfind("AtualizaStatus_NF800", 0) == 0;
  EXPECT_EQ(dumps, 1);
}

// An invoice the store may hold is held for a person to check, never attached again and
// reported once: its reply lost (810), or taken while the ERP refused its "NF" (812); a
// refused one (811) is posted again.
TEST_P(TrayRetorno, AnInvoiceTheStoreMayHoldIsNotPostedAgain) {
  for (const char* id : {"810", "811", "812"}) PedidoFaturado(id, 1);
  Executa("ALTER TABLE PEDIDO_001 ADD RASTREIO_ECOM VARCHAR(3)");
  // The constraint refuses any RASTREIO_ECOM for 812, so the store takes its invoice while the ERP
  // write fails.
  Executa(
      "ALTER TABLE PEDIDO_001 ADD CONSTRAINT CK_SEM_NF CHECK (NUMERO <> '000812' OR "
      "RASTREIO_ECOM IS NULL)");
  // Reply to 810 is dropped, 811 is refused, and 812 is accepted.
  servidor_.On("POST", Api("/orders/810/invoices"), fakes::CannedReply(200, "{}").Drop());
  servidor_.On("POST", Api("/orders/811/invoices"), {400, R"({"causes":["Nota invalida"]})"});
  servidor_.On("POST", Api("/orders/812/invoices"), {200, "{}"});
  for (int passagem = 0; passagem < 2; ++passagem) Passa();
  EXPECT_EQ(Requisicoes("POST", "/orders/810/").size(), 1u);
  EXPECT_EQ(Requisicoes("POST", "/orders/811/").size(), 2u);
  EXPECT_EQ(Requisicoes("POST", "/orders/812/").size(), 1u);
  EXPECT_TRUE(Requisicoes("PUT", "/orders/812").empty()) << "no status before the ERP has NF";
  EXPECT_EQ(Rastreio("810"), "<null>");
  EXPECT_EQ(Rastreio("812"), "<null>");
  std::vector<std::string> marcas;
  for (const auto& e : Eventos("Tray"))
    if (e.starts_with("Envio de Nota sem ID")) marcas.push_back(e.substr(0, e.find(". Excecao")));
  std::sort(marcas.begin(), marcas.end());
  EXPECT_EQ(marcas, (std::vector<std::string>{
                        "Envio de Nota sem ID|2|NF810|Enviado a API sem resposta: A nota NF810 "
                        "do pedido 810",
                        "Envio de Nota sem ID|2|NF812|Criado na API sem gravacao no ERP: A nota "
                        "NF812 do pedido 812"}));
}

TEST_P(TrayRetorno, NothingGoesBackWithTrackingOff) {
  // Default options leave tracking off.
  Configura({});
  PedidoFaturado("900", 1);
  trayteste::Conector c;
  ASSERT_TRUE(c.Prepara());
  EXPECT_TRUE(c.Retorna());
  EXPECT_TRUE(Requisicoes("POST").empty());
  EXPECT_TRUE(Requisicoes("PUT").empty());
}

CONECTOR_EM_TODAS_AS_BASES(TrayRetorno);
