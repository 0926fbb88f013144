/*
 * Tests for the physical table names, the ArqLocal map, the company parameters, the ERP look-ups
 * and the order updates. The suites derived from BaseErpTeste run once per database that
 * INSTANCIA_BASES lists. Each case seeds rows with Executa, builds a pass with NovoProc and checks
 * the results. Switching FEmpresa to "_009" points every name at tables that do not exist, which
 * makes the look-ups fail so their logging can be checked through LogCapturado.
 */
#include <gtest/gtest.h>

#include "ProcTeste_test.h"
#include "jovlib/db/DatabaseError.h"

namespace {

// --- Physical table names ---

TEST(DBLocal, SemSufixoUsaEmpresa001MesmoComArqLocal) {
  ProcTeste proc;
  // The map sends ENTIDADE to _005, yet with no company suffix every name still resolves to _001.
  proc.FLstArqLocal.Add("ENTIDADE", TObjStr{"ENTIDADE_005"});
  EXPECT_EQ(proc.DBLocal("ENTIDADE"), "ENTIDADE_001");
  EXPECT_EQ(proc.DBLocal("PEDIDO"), "PEDIDO_001");
  // An empty name yields only the suffix.
  EXPECT_EQ(proc.DBLocal(""), "_001");
  // A blank company also falls back to 001.
  proc.FEmpresa = "   ";
  EXPECT_EQ(proc.DBLocal("ENTIDADE"), "ENTIDADE_001");
}

TEST(DBLocal, SufixoDaEmpresaEMapaDoArqLocal) {
  ProcTeste proc;
  proc.FEmpresa = "_002";
  proc.FLstArqLocal.Add("ENTIDADE", TObjStr{"ENTIDADE_001"});
  // A mapped name wins over the company suffix, and the look-up ignores letter case.
  EXPECT_EQ(proc.DBLocal("ENTIDADE"), "ENTIDADE_001");
  EXPECT_EQ(proc.DBLocal("entidade"), "ENTIDADE_001");
  EXPECT_EQ(proc.DBLocal("PEDIDO"), "PEDIDO_002");
  EXPECT_EQ(proc.DBLocal(""), "_002");
}

TEST(DBLocal, NomeQueNaoEIdentificadorSimplesERecusado) {
  ProcTeste proc;
  proc.FEmpresa = "_002";
  // A mapped value that is not a bare identifier throws instead of being spliced into SQL; so does
  // a company suffix with a quote.
  proc.FLstArqLocal.Add("PEDIDO", TObjStr{"PEDIDO_001 WHERE 1=1; --"});
  EXPECT_THROW(proc.DBLocal("PEDIDO"), db::DatabaseError);
  proc.FEmpresa = "_0'2";
  EXPECT_THROW(proc.DBLocal("ENTIDADE"), db::DatabaseError);
}

// --- Lookups and updates on every kind of database ---

class ConsultasERP : public BaseErpTeste {};

TEST_P(ConsultasERP, ArqLocalCarregadoDaBase) {
  Executa("INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('ENTIDADE_001')");
  Executa("INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('TABTRAN_999')");
  auto proc = NovoProc();
  proc->FEmpresa = "_002";
  proc->CarregaArqLocal();
  // Both rows are loaded, including the _999 one.
  ASSERT_EQ(proc->FLstArqLocal.Count(), 2);
  EXPECT_EQ(proc->DBLocal("ENTIDADE"), "ENTIDADE_001");
  EXPECT_EQ(proc->DBLocal("PEDIDO"), "PEDIDO_002");
  // A suffix _999 is not a company suffix: the line keeps it and maps nothing.
  EXPECT_EQ(proc->DBLocal("TABTRAN"), "TABTRAN_002");
  // Loading again replaces the map.
  Executa("DELETE FROM ARQLOCAL");
  proc->CarregaArqLocal();
  EXPECT_EQ(proc->FLstArqLocal.Count(), 0);
}

TEST_P(ConsultasERP, ParametrosDaEmpresa) {
  Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (70, 'PRO', '001', 'S')");
  Executa("INSERT INTO EMP_PARAM (CODIGO, TIPO, EMPRESA, VALOR) VALUES (20, 'VEN', '002', 'X')");
  auto proc = NovoProc();
  // The values for VEN 190 and 230 come from rows this test does not insert.
  EXPECT_EQ(proc->BuscaParametro("VEN", 190), "N");
  EXPECT_EQ(proc->BuscaParametro("VEN", 230), "01");
  // Missing: one blank. Only company 001 counts.
  EXPECT_EQ(proc->BuscaParametro("VEN", 20), " ");
  // The quote is bound as a parameter, so it only finds nothing.
  EXPECT_EQ(proc->BuscaParametro("V'N", 190), " ");
  proc->CarregaParametros();
  // CarregaParametros fills the FParam fields with the same rules, so a missing parameter is one
  // blank.
  EXPECT_EQ(proc->FParamVEN190, "N");
  EXPECT_EQ(proc->FParamPRO70, "S");
  EXPECT_EQ(proc->FParamVEN20, " ");
  EXPECT_EQ(proc->FParamPRO100, " ");
}

TEST_P(ConsultasERP, RepresentantePorCnpjComESemMascara) {
  Executa(
      "INSERT INTO REPRESEN_001 (CODREP, NOME, CNPJ) VALUES ('002', 'Rep Digitos', "
      "'11444777000161')");
  auto proc = NovoProc();
  LogCapturado log;
  EXPECT_EQ(proc->BuscaCodigoRepresentante("11222333000181"), "001");
  EXPECT_EQ(proc->BuscaCodigoRepresentante("11.222.333/0001-81"), "001");
  EXPECT_EQ(proc->BuscaCodigoRepresentante("11.444.777/0001-61"), "002");
  // Not-found yields an empty code and logs no error.
  EXPECT_EQ(proc->BuscaCodigoRepresentante("99999999000199"), "");
  EXPECT_EQ(proc->BuscaCodigoRepresentante("' OR '1'='1"), "");
  EXPECT_EQ(proc->BuscaNomeRepresentante("002"), "Rep Digitos");
  EXPECT_EQ(proc->BuscaNomeRepresentante("003"), "");
  EXPECT_EQ(log.Conta("E:"), 0) << log.Todas();

  // The tables of company 009 are missing, so each look-up fails, returns "" and logs an E line.
  // The expected text stops where the exception message begins.
  proc->FEmpresa = "_009";  // no such tables
  EXPECT_EQ(proc->BuscaCodigoRepresentante("11222333000181"), "");
  EXPECT_EQ(proc->BuscaNomeRepresentante("001"), "");
  EXPECT_TRUE(
      log.Tem("E: Não foi possível buscar o código do representante no ERP. CNPJ "
              "11222333000181. Exceção "))
      << log.Todas();
  EXPECT_TRUE(log.Tem("E: Não foi possível buscar o nome do representante 001 no ERP. Exceção "))
      << log.Todas();
}

TEST_P(ConsultasERP, HistoricoDaMoeda) {
  Executa("INSERT INTO MOEDA_001 (TIPO, ABREV, HISTORICO) VALUES ('SIT', 'PAGO', 'Pedido pago')");
  auto proc = NovoProc();
  EXPECT_EQ(proc->BuscaHistoricoMoeda("SIT", "PAGO"), "Pedido pago");
  // A blank abbreviation searches by TIPO alone.
  EXPECT_EQ(proc->BuscaHistoricoMoeda("SIT", "  "), "Pedido pago");  // by TIPO alone
  EXPECT_EQ(proc->BuscaHistoricoMoeda("SIT", "ABERTO"), "");
  EXPECT_EQ(proc->BuscaHistoricoMoeda("XX", ""), "");
  LogCapturado log;
  proc->FEmpresa = "_009";
  EXPECT_EQ(proc->BuscaHistoricoMoeda("SIT", "PAGO"), "");
  EXPECT_TRUE(log.Tem("E: Não foi possível buscar a situação no ERP. Exceção ")) << log.Todas();
}

TEST_P(ConsultasERP, VerificacoesDeExistencia) {
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, PED_CLI) VALUES ('000100', '00001', 'EC_55')");
  Executa("INSERT INTO PEDIDO4_001 (NUMERO) VALUES ('000100')");
  auto proc = NovoProc();
  EXPECT_TRUE(proc->ExistePedido4("000100"));
  EXPECT_FALSE(proc->ExistePedido4("000101"));
  EXPECT_TRUE(proc->ExistePedidoCliente("EC_55"));
  // The match is exact, not by prefix.
  EXPECT_FALSE(proc->ExistePedidoCliente("EC_5"));
  EXPECT_FALSE(proc->ExistePedidoCliente("x' OR '1'='1"));
  // Product 1001 and carrier 001 are not inserted here.
  EXPECT_TRUE(proc->ExisteProduto("1001"));
  EXPECT_FALSE(proc->ExisteProduto("1001'"));
  EXPECT_TRUE(proc->ExisteTransportadora("001"));
  EXPECT_FALSE(proc->ExisteTransportadora("002"));

  LogCapturado log;
  proc->FEmpresa = "_009";
  EXPECT_FALSE(proc->ExisteProduto("1001"));
  EXPECT_TRUE(log.Tem("E: Não foi possível buscar no SQL o produto 1001 no ERP. Exceção "))
      << log.Todas();
  // These leave the failure to their caller.
  EXPECT_THROW(proc->ExistePedido4("000100"), std::exception);
  EXPECT_THROW(proc->ExisteTransportadora("001"), std::exception);
}

TEST_P(ConsultasERP, StatusEFinanceiroDoPedidoGravadosNaHora) {
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, FINANCEIRO) VALUES ('000100', '00001', '0')");
  Executa("INSERT INTO PEDIDO_001 (NUMERO, CODCLI, FINANCEIRO) VALUES ('000101', '00001', '0')");
  auto proc = NovoProc();
  // The status update writes RASTREIO_ECOM, so the column is created first with size 3.
  ASSERT_TRUE(proc->CriaCampo("PEDIDO", "RASTREIO_ECOM", 3));
  LogCapturado log;
  proc->AtualizaStatusPedido("000100", "ENV");
  proc->LiberaFinanceiro("000100");
  // Read through another connection: the updates are committed.
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000100'"), "ENV");
  EXPECT_EQ(Valor("SELECT FINANCEIRO FROM PEDIDO_001 WHERE NUMERO = '000100'"), "1");
  // A NULL reads as "<null>".
  EXPECT_EQ(Valor("SELECT RASTREIO_ECOM FROM PEDIDO_001 WHERE NUMERO = '000101'"), "<null>");
  EXPECT_EQ(Valor("SELECT FINANCEIRO FROM PEDIDO_001 WHERE NUMERO = '000101'"), "0");
  EXPECT_TRUE(log.Tem("I: Atualizado o status do pedido no ERP para ENV"));
  EXPECT_TRUE(log.Tem("I: Atualizado o status no financeiro do pedido no ERP para Liberado"));

  // A status too long for the column raises to the caller.
  EXPECT_THROW(proc->AtualizaStatusPedido("000100", "ENTREGUE"), std::exception);
}

TEST_P(ConsultasERP, CancelamentoTotalDoPedido) {
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, QTDE, QTDE_CANC) "
      "VALUES ('000100', 1, '1001', 5, 0)");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, QTDE, QTDE_CANC) "
      "VALUES ('000100', 2, '2001', 2.5, 0)");
  Executa(
      "INSERT INTO PED_ITEN_001 (NUMERO, ORDEM, CODIGO, QTDE, QTDE_CANC) "
      "VALUES ('000101', 1, '1001', 3, 0)");
  auto proc = NovoProc();
  // Returns "QTDE/QTDE_CANC" of one item of an order.
  auto item = [&](const char* numero, int ordem) {
    return Valor(std::string("SELECT QTDE FROM PED_ITEN_001 WHERE NUMERO = '") + numero +
                 "' AND ORDEM = " + std::to_string(ordem)) +
           "/" +
           Valor(std::string("SELECT QTDE_CANC FROM PED_ITEN_001 WHERE NUMERO = '") + numero +
                 "' AND ORDEM = " + std::to_string(ordem));
  };
  // Each item's quantity moves to QTDE_CANC: 5 becomes 0/5 and 2.5 becomes 0/2,5 (decimal comma).
  // Order 000101 is left alone.
  EXPECT_TRUE(proc->CancelaPedido("000100"));
  EXPECT_EQ(item("000100", 1), "0/5");
  EXPECT_EQ(item("000100", 2), "0/2,5");
  EXPECT_EQ(item("000101", 1), "3/0");
  // Cancelling again keeps the cancelled quantities.
  EXPECT_TRUE(proc->CancelaPedido("000100"));
  EXPECT_EQ(item("000100", 1), "0/5");
  EXPECT_EQ(item("000100", 2), "0/2,5");

  LogCapturado log;
  proc->FEmpresa = "_009";
  // A failure returns false and logs the order number.
  EXPECT_FALSE(proc->CancelaPedido("000101"));
  EXPECT_TRUE(
      log.Tem("E: Não foi possível fazer o cancelamento total do pedido 000101 no ERP. "
              "Exceção "))
      << log.Todas();
}

// Instantiates the suite for each database.
INSTANCIA_BASES(ConsultasERP);

}  // namespace
