/*
 * Drives the Flexy connector against a fake platform server and a test ERP database, then checks
 * recorded requests, ERP rows, logged events and written files. Each test sets options, seeds
 * rows, answers routes on servidor_ and runs each pass with a fresh connector in its own block
 * before checking.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "plataformas/flexy/FlexyTeste_test.h"
#include "rtl/IniFile.h"

class FlexyRetorno : public FlexyTeste {};
INSTANCIA_EMBARCADO(FlexyRetorno);

TEST_P(FlexyRetorno, CustomersThePlatformLacksAreSent) {
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, FANTASIA, CNPJ, INSCRICAO, TIPO, ATIVO, "
      "TIPO_ENTIDADE, SIT_CLI, CEP_ENT, COD_PAIS) VALUES ('00002', 'Loja Beta', 'Beta', "
      "'11.222.333/0001-81', '123.456.789.110', '2', 'S', 'C', '01', '01001000', '1058')");
  Executa(
      "INSERT INTO ENTIDADE_001 (CODCLI, NOME, CNPJ, TIPO, ATIVO, TIPO_ENTIDADE, SIT_CLI) "
      "VALUES ('00003', 'Inativo', '111.444.777-35', '1', 'N', 'C', '01')");
  Executa(
      "INSERT INTO CIDADE_001 (COD_CID, NOME_CID, COD_EST) VALUES ('3550308', 'São Paulo', "
      "'SP')");
  Executa("INSERT INTO CADCEP_001 (CEP, COD_CID) VALUES ('01001000', '3550308')");
  Configura("Clientes=S");
  // The listing holds one document and a bare string entry; with 00003 inactive, only 00002 is
  // expected in a POST.
  servidor_.On("GET", "/customers/", {200, R"([{"identityNumber":"529.982.247-25"},"x"])"});
  servidor_.On("POST", "/customers/", {201, "{}"});
  {
    auto flexy = NovoFlexy();
    EXPECT_TRUE(flexy->EnviaClientes());
  }
  const auto enviados = Requisicoes("POST", "/customers/");
  ASSERT_EQ(enviados.size(), 1u);  // 00001 is on the platform, 00003 is inactive
  const net::Json corpo = net::ParseJson(enviados[0].body);
  // Document and registration numbers go out as digits only.
  EXPECT_EQ(corpo["identityNumber"], "11222333000181");
  EXPECT_EQ(corpo["companyName"], "Loja Beta");
  EXPECT_EQ(corpo["stateRegistration"], "123456789110");
  EXPECT_EQ(corpo["address"]["city"], "São Paulo");
  EXPECT_EQ(corpo["address"]["country"], "Brasil");
  EXPECT_EQ(ContaEventos("Envio de Clientes|1|11222333000181|Cliente integrado na API."), 1);

  // Only customers of the configured type; a refusal is logged and the step goes on.
  Configura("Clientes=S\r\nSalvarExcecao=S");
  // The second run sets TipoCliente; the listing fails with 500 and the POST is refused with a
  // reply quoting the token.
  home_->GravaConfiguracao("[OPCAO]\r\nOpcao=0\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                           "\r\nSenha=" + kToken +
                           "\r\nTipoCliente=01\r\n[Exporta]\r\n"
                           "Tabela=01\r\nDeposito=01\r\nSalvarExcecao=S\r\n");
  servidor_.On("GET", "/customers/", {500, "indisponivel"});
  servidor_.On("POST", "/customers/", {400, R"({"error":"bad token tok-S3CRET"})"});
  servidor_.ClearRequests();
  {
    auto flexy = NovoFlexy();
    EXPECT_TRUE(flexy->EnviaClientes());
  }
  ASSERT_EQ(Requisicoes("POST", "/customers/").size(), 1u);
  // A failed listing is logged and does not stop the step: the one POST still goes out.
  EXPECT_EQ(ContaEventos("Busca de Clientes|2||"), 1);
  EXPECT_EQ(ContaEventos("Envio de Clientes|2|11222333000181|Nao foi possivel integrar o cliente "
                         "na API. Retorno: {\"error\":\"bad token ***\"}"),
            1);
  // The dump of the day holds the request with the token masked.
  std::string dumps;
  // Gathers every file of the exception folder, name and text, to search the dumps.
  for (const auto& e : std::filesystem::directory_iterator(home_->Programa() + "Log/Excecao/")) {
    std::string texto;
    rtl::ReadFileText(e.path().string(), texto);
    dumps += e.path().filename().string() + "\n" + texto;
  }
  EXPECT_NE(dumps.find("EnviaClientes_11222333000181_240321.log"), std::string::npos) << dumps;
  EXPECT_NE(dumps.find("token=***"), std::string::npos) << dumps;
  // The token must appear nowhere, neither in the dumps nor in any logged event.
  EXPECT_EQ(dumps.find(kToken), std::string::npos) << dumps;
  for (const auto& e : Eventos()) EXPECT_EQ(e.find(kToken), std::string::npos) << e;
}

// A refused invoice is reported once, however many passes send it again, and the start
// date written back stays at its day so that it is sent again.
TEST_P(FlexyRetorno, RefusedInvoiceIsReportedOnceAndStaysInTheWindow) {
  // Rastreamento=S turns the return step on; VerificaCampos runs first so PEDIDO has
  // RASTREIO_ECOM.
  Configura("Rastreamento=S");
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->VerificaCampos());
  }
  // One order with a ten-character PED_CLI and a keyed invoice without a mark, so every pass picks
  // it up.
  Executa("INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000102', '1000000102', 'F2')");
  Executa(
      "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F2', "
      "'35240311222333000181550010000000021000000021', 'N', '2024-03-20')");
  servidor_.On("PUT", "/invoices/", {400, R"({"error":"invalid key"})"});
  servidor_.On("GET", "/orders", {200, "[]"});
  // Two full passes, each with a fresh connector; the invoice is refused both times.
  for (int passo = 0; passo < 2; ++passo) {
    auto flexy = NovoFlexy();
    flexy->GravaDados();
  }
  EXPECT_EQ(Requisicoes("PUT", "/invoices/").size(), 2u);
  // Two sends but a single failure event, from umaVez in EnviaNota.
  EXPECT_EQ(ContaEventos("Envio de Nota|2|F2|"), 1);
  rtl::IniFile ini(home_->Programa() + "JovECommerce.INI");
  // MantemNaJanela kept the saved start date at the invoice's emission day, so the next pass reads
  // it again.
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), "20/03/2024");
}

TEST_P(FlexyRetorno, InvoicesAndStatusWalk) {
  Configura("Rastreamento=S");
  {
    auto flexy = NovoFlexy();
    ASSERT_TRUE(flexy->VerificaCampos());  // adds PEDIDO.RASTREIO_ECOM
  }
  // Orders 000101 and 000102 are pending invoices; 000103 fails the ten-character PED_CLI rule;
  // 000104, marked 'ENV' with a code '01' tracking row, serves only the delivered walk.
  for (const char* sql : {
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000101', '1000000101', 'F1')",
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000102', '1000000102', 'F2')",
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA) VALUES ('000103', '123456789', 'F3')",
           "INSERT INTO PEDIDO_001 (NUMERO, PED_CLI, NOTA, RASTREIO_ECOM) VALUES ('000104', "
           "'1000000104', 'F4', 'ENV')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F1', "
           "'35240311222333000181550010000000011000000011', "
           "'N', '2024-03-20')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F2', "
           "'35240311222333000181550010000000021000000021', "
           "'N', '2024-03-20')",
           "INSERT INTO NOTA_001 (FATURA, CHAVE_NFE, IMPRESSO, DT_EMISSAO) VALUES ('F3', "
           "'35240311222333000181550010000000031000000031', "
           "'N', '2024-03-20')",
           "INSERT INTO TRANS_RASTREIO_001 (NOTA, CODIGO, DATA) VALUES ('F4', '01', '2024-03-15')",
       })
    Executa(sql);
  // The first invoice PUT is accepted and the second refused; the invoice query has no ORDER BY,
  // so the test reads which order got which from the request bodies.
  servidor_.OnSequence("PUT", "/invoices/", {{200, "{}"}, {400, R"({"error":"invalid key"})"}});
  servidor_.On("PUT", "/orders/status/", {200, "{}"});
  // The listing mentions 000104's number and a shipped status, which is what
  // AtualizaStatusEntregue searches for.
  servidor_.On("GET", "/orders", {200, R"([{"number":"1000000104","status":"status.shipped"}])"});
  {
    auto flexy = NovoFlexy();
    // True although an invoice was refused: a refusal does not fail GravaRetorno, so the tracking
    // walk runs too.
    EXPECT_TRUE(flexy->GravaRetorno());
  }
  const auto notas = Requisicoes("PUT", "/invoices/");
  ASSERT_EQ(notas.size(), 2u);  // the order of 9 characters is not the platform's
  const std::string aceito = net::ParseJson(notas[0].body)["invoice"]["order"];
  const std::string recusado = net::ParseJson(notas[1].body)["invoice"]["order"];
  EXPECT_EQ(net::ParseJson(notas[0].body)["invoice"]["url"],
            "http://www.nfe.fazenda.gov.br/portal/principal.aspx");
  // Only the invoice the platform took leads to the billed status and the mark.
  const auto status = Requisicoes("PUT", "/orders/status/");
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(net::ParseJson(status[0].body),
            (net::Json{{"number", aceito}, {"status", "status.billed"}}));
  EXPECT_EQ(net::ParseJson(status[1].body),
            (net::Json{{"number", "1000000104"}, {"status", "status.delivered"}}));
  // Marks: 'FAT' for the accepted invoice's order, none for the refused one, 'ENT' after delivery.
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE PED_CLI = '" + aceito + "'"), "FAT");
  EXPECT_EQ(Valor("SELECT COALESCE(RASTREIO_ECOM, '-') FROM PEDIDO_001 WHERE PED_CLI = '" +
                  recusado + "'"),
            "-");
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000104'"), "ENT");
  EXPECT_EQ(Requisicoes("GET", "/orders")[0].Query("numbers"), "1000000104");
  // One invoice failure event and two status successes, billed and delivered.
  EXPECT_EQ(ContaEventos("Envio de Nota|2|"), 1);
  EXPECT_EQ(ContaEventos("Status do Pedido|1|"), 2);
}
