// Whole passes against each kind of ERP database: stock out, orders in, their status and
// invoices back.
#include "MagazordTeste_test.h"
#include "rtl/IniFile.h"

namespace {

const char* const kXml =
    "<nfeProc><NFe><infNFe><ide><cUF>35</cUF><nNF>4521</nNF>\r\n"
    "<dhEmi>2024-03-05T14:30:00-03:00</dhEmi><idDest>1</idDest></ide></infNFe></NFe></nfeProc>";

class PassagemMagazord : public magazordteste::Cenario,
                         public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  PassagemMagazord() : Cenario(GetParam()) {}

  void SetUp() override {
    Cenario::SetUp();
    if (IsSkipped()) return;
    servidor_.On("PUT", Api("/v2/site/pedido/{c}/situacao"), {201, R"({"status":"ok"})"});
    servidor_.On("POST", Api("/v2/site/pedido/{c}/notaFiscal"), {201, R"({"status":"ok"})"});
    magazordteste::Opcoes o;
    o.produtos = "S";
    o.rastreio = "S";
    // The sample orders are of March 2024: reported while their date is in the window.
    o.data = rtl::DateToStr(rtl::EncodeDate(2024, 3, 5));
    Configura(o);
  }

  bool Passa() {
    servidor_.ClearRequests();
    magazordteste::Conector c;
    return c.Executa();
  }

  std::string Numero(const std::string& pedCli) {
    return Valor("SELECT NUMERO FROM PEDIDO_001 WHERE PED_CLI = '" + pedCli + "'");
  }

  std::string Estado(const std::string& pedCli) {
    return Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE PED_CLI = '" + pedCli +
                 "'");
  }

  // An NF-e for ERP order `numero`, with its XML.
  void Fatura(const std::string& numero, const std::string& fatura, const char* impresso = "N") {
    const std::string chave = "3524031122233300018155001000000" + fatura + "1000000011";
    Executa("UPDATE PEDIDO_001 SET NOTA = '" + fatura + "' WHERE NUMERO = '" + numero + "'");
    Executa(
        "INSERT INTO NOTA_001 (FATURA, DT_EMISSAO, IMPRESSO, CHAVE_NFE, SERIE, VALOR) VALUES ('" +
        fatura + "', CURRENT_DATE, '" + impresso + "', '" + chave + "', '1', 219.7)");
    Executa("INSERT INTO NOTA_XML_001 (CHAVE, XML) VALUES ('" + chave + "', '" + kXml + "')");
  }
};

TEST_P(PassagemMagazord, OrdersComeInAndTheirStatusAndInvoicesGoBack) {
  ASSERT_TRUE(Passa());
  EXPECT_EQ(Requisicoes("POST", "/v1/estoque").size(), 5u);
  const auto pedidos = Linhas(
      "SELECT P.PED_CLI, E.NOME, E.CNPJ, P.PGTO, P.ID_TRANSACAO, "
      "(SELECT COUNT(*) FROM PED_ITEN_001 I WHERE I.NUMERO = P.NUMERO) "
      "FROM PEDIDO_001 P INNER JOIN ENTIDADE_001 E ON (E.CODCLI = P.CODCLI) ORDER BY P.PED_CLI");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0][0], "EC_P100");
  EXPECT_EQ(pedidos[0][1], "MARIA SOUZA");
  EXPECT_EQ(pedidos[0][2], "390.533.447-05");
  EXPECT_EQ(pedidos[0][3], "30 60 90 ");
  EXPECT_EQ(pedidos[0][4], "TX-1");
  EXPECT_EQ(pedidos[0][5], "1");
  EXPECT_EQ(pedidos[1][0], "EC_P200");
  EXPECT_EQ(pedidos[1][2], "11.444.777/0001-61");

  // Both new orders were reported as approved in the same pass.
  EXPECT_EQ(Requisicoes("PUT", "/v2/site/pedido/").size(), 2u);
  for (const auto& r : Requisicoes("PUT", "/v2/site/pedido/"))
    EXPECT_EQ(r.body, R"({"situacao":5})");
  EXPECT_EQ(Estado("EC_P100"), "IMP");
  EXPECT_EQ(Estado("EC_P200"), "IMP");

  // Invoiced: the store's own orders only, never a counter order or another channel's, nor
  // a cancelled invoice.
  Fatura(Numero("EC_P100"), "F1");
  Fatura(Numero("EC_P200"), "F2", "C");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, DT_EMISSAO) VALUES ('000050', '', CURRENT_DATE)");
  Fatura("000050", "F3");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, DT_EMISSAO) VALUES ('000051', 'ECX-7', "
      "CURRENT_DATE)");
  Executa(
      "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, DT_EMISSAO) VALUES ('000052', 'ML-77', "
      "CURRENT_DATE)");
  ASSERT_TRUE(Passa());
  EXPECT_TRUE(Requisicoes("PUT").empty());
  const auto notas = Requisicoes("POST", "/v2/site/pedido/");
  ASSERT_EQ(notas.size(), 1u);
  EXPECT_EQ(notas[0].path, Api("/v2/site/pedido/P100/notaFiscal"));
  const net::Json corpo = Corpo(notas[0]);
  EXPECT_EQ(corpo["situacao"], 6);
  ASSERT_EQ(corpo["notaFiscal"].size(), 1u);
  const net::Json& nota = corpo["notaFiscal"][0];
  EXPECT_EQ(nota["numero"], "4521");
  EXPECT_EQ(nota["serie"], "1");
  EXPECT_EQ(nota["chave"], "3524031122233300018155001000000F11000000011");
  EXPECT_DOUBLE_EQ(nota["valorFrete"].get<double>(), 19.9);
  EXPECT_DOUBLE_EQ(nota["valor"].get<double>(), 219.7);
  EXPECT_EQ(nota["situacao"], 3);
  EXPECT_EQ(nota["tipo"], 1);
  EXPECT_EQ(nota["data"], "2024-03-05 14:30:00");
  EXPECT_EQ(nota["notificaTransportadora"], true);
  EXPECT_EQ(nota["xml"].get<std::string>().find('\r'), std::string::npos);
  EXPECT_EQ(Estado("EC_P100"), "FAT");
  EXPECT_EQ(Estado("EC_P200"), "IMP");

  // Nothing is sent twice.
  ASSERT_TRUE(Passa());
  EXPECT_TRUE(Requisicoes("PUT").empty());
  EXPECT_TRUE(Requisicoes("POST").empty());
}

// Refused reports leave each order at its state for the next pass, worded as failures;
// 200 is no answer for a report.
TEST_P(PassagemMagazord, RefusedReportsAreRetriedAndSaidAsFailures) {
  servidor_.On("PUT", Api("/v2/site/pedido/{c}/situacao"), {200, R"({"status":"ok"})"});
  EXPECT_FALSE(Passa());  // a refused report: the pass ends with problems
  EXPECT_EQ(Estado("EC_P100"), "-");
  EXPECT_EQ(ComecaCom("E Não foi possível atualizar o status do pedido P100 para Aprovado e "
                      "Integrado na API. Retorno "),
            1);

  Fatura(Numero("EC_P100"), "F1");
  servidor_.On("POST", Api("/v2/site/pedido/{c}/notaFiscal"),
               {422, R"({"mensagem":"Nota duplicada"})"});
  EXPECT_FALSE(Passa());  // a refused invoice: the pass ends with problems
  EXPECT_EQ(Requisicoes("POST", "/v2/site/pedido/P100/notaFiscal").size(), 1u);
  EXPECT_EQ(Estado("EC_P100"), "-");
  const std::string numero = Numero("EC_P100");
  const auto eventos = Eventos("Magazord");
  EXPECT_NE(std::find(eventos.begin(), eventos.end(),
                      "Envio de Nota|2|F1|Nao foi possivel associar a nota ao pedido ERP " +
                          numero + " ao pedido P100 na API. Retorno: Nota duplicada"),
            eventos.end());
  bool dump = false;
  for (const auto& d : Dumps()) dump = dump || d.rfind("EnvioNota_F1_", 0) == 0;
  EXPECT_TRUE(dump);

  // The status refused at every pass so far was sent again each time (its order stays in
  // the window); accepted now, as the invoice.
  servidor_.On("POST", Api("/v2/site/pedido/{c}/notaFiscal"), {201, "{}"});
  servidor_.On("PUT", Api("/v2/site/pedido/{c}/situacao"), {201, R"({"status":"ok"})"});
  ASSERT_TRUE(Passa());
  EXPECT_EQ(Estado("EC_P100"), "FAT");
  EXPECT_EQ(Estado("EC_P200"), "IMP");
}

// An order with an item the ERP does not know is held whole: nothing of it is written, it
// is reported once however many passes it waits, and it stays in the date window; once its
// lines are known it comes in.
TEST_P(PassagemMagazord, AnOrderWithAnUnknownItemWaitsWhole) {
  servidor_.On("GET", Api("/v2/site/pedido"),
               {200, R"({"data":{"items":[{"codigo":"P100"},{"codigo":"P300"}]}})"});
  std::string p300 = magazordteste::kPedidoP100;
  const std::string codigo = "\"codigo\":\"P100\"";
  p300.replace(p300.find(codigo), codigo.size(), "\"codigo\":\"P300\"");
  const std::string inteiro = p300;
  p300.replace(p300.find("}]}]}}"), 0,
               R"(},{"produtoDerivacaoCodigo":"9999-001-P","quantidade":1,"valorUnitario":10)");
  servidor_.On("GET", Api("/v2/site/pedido/P300"), {200, p300});
  servidor_.On("GET", Api("/v2/site/pedido/P300/payments"), {200, magazordteste::kCartao3x});
  for (int passagem = 1; passagem <= 2; ++passagem) {
    EXPECT_FALSE(Passa()) << "the pass ends with problems";
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI = 'EC_P300'"), "0");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PEDIDO_001 WHERE PED_CLI = 'EC_P100'"), "1");
  }
  int retido = 0;
  for (const auto& e : Eventos("Magazord"))
    retido += e.starts_with("Importacao de Pedidos|2|EC_P300|");
  EXPECT_EQ(retido, 1);
  rtl::IniFile ini(home_->Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), rtl::DateToStr(rtl::EncodeDate(2024, 3, 5)));

  servidor_.On("GET", Api("/v2/site/pedido/P300"), {200, inteiro});
  Passa();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PED_ITEN_001 I INNER JOIN PEDIDO_001 P ON "
                  "(P.NUMERO = I.NUMERO) WHERE P.PED_CLI = 'EC_P300'"),
            "1");
}

CONECTOR_EM_TODAS_AS_BASES(PassagemMagazord);

}  // namespace
