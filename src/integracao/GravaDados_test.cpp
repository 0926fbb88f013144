// End to end: a connector that only loads rows runs whole passes against each test ERP.
#include <gtest/gtest.h>

#include "integracao/GravaDadosTeste.h"
#include "rtl/DateTime.h"
#include "rtl/IniFile.h"

using namespace gravateste;

namespace {

using Tabela = std::vector<std::vector<std::string>>;

// Both DT_EMISSAO and DTDIGITA take this value. A held-back order keeps the start date at its day,
// so the test at the end of the unknown-customer case expects the date 10/05/2024.
const rtl::TDateTime kEmissao = rtl::EncodeDate(2024, 5, 10) + rtl::EncodeTime(14, 30, 0, 0);

// Address, CEP and phone are the same for every customer. Only the code, document, name and e-mail
// vary between cases.
Linha Cliente(const std::string& codCli, const std::string& cnpj, const std::string& nome,
              const std::string& email) {
  return {
      {"CODCLI", codCli},    {"CNPJ", cnpj},       {"NOME", nome},      {"EMAIL", email},
      {"ENDERECO", "Rua A"}, {"BAIRRO", "Centro"}, {"CEP", "01001000"}, {"TELEFONE", "1133334444"}};
}

// NUMERO is the platform number that items point to. PED_CLI is the key an order is looked up by,
// together with its customer, when the pass runs again.
Linha Pedido(const std::string& numero, const std::string& codCli, const std::string& pedCli) {
  return {{"NUMERO", numero},       {"CODCLI", codCli},     {"PED_CLI", pedCli},
          {"DT_EMISSAO", kEmissao}, {"DTDIGITA", kEmissao}, {"FRETE", 12.5}};
}

// PRECO_ORIG equals PRECO, so any price adjustment keeps a ratio of 1.
Linha Item(const std::string& numero, const std::string& codigo, double qtde, double preco) {
  return {{"NUMERO", numero}, {"CODIGO", codigo}, {"COR", "001"},       {"TAM", "M"},
          {"QTDE", qtde},     {"PRECO", preco},   {"PRECO_ORIG", preco}};
}

// A new customer with a CPF, the fixture's customer, and one without any document.
Importacao Loja() {
  Importacao d;
  // c2's unformatted CPF comes back below as 529.982.247-25 on row 00001. This means it is matched
  // to the customer already stored rather than added.
  d.clientes = {Cliente("c1", "123.456.789-09", "Maria Souza", "maria@example.com"),
                Cliente("c2", "52998224725", "Cliente Balcão Novo", "balcao@example.com"),
                Cliente("c3", "", "Sem Documento", "SemDoc@Example.com")};
  d.pedidos = {Pedido("p1", "c1", "EC_1001"), Pedido("p2", "c2", "EC_1002"),
               Pedido("p3", "c3", "EC_1003"), Pedido("p4", "c1", "EC_1004")};
  d.itens = {Item("p1", "1001", 2, 49.9), Item("p1", "2001", 1, 159.9), Item("p2", "2001", 3, 150),
             Item("p3", "1001", 1, 45),
             Item("p4", "1001", 0, 49.9)};  // quantities all zero: not imported
  return d;
}

TEST_P(PorBase, PassWritesCustomersOrdersAndItemsOnceWithTheirDefaults) {
  Cenario c(GetParam(), "e2e");
  int retornos = 0;
  // The order of zero quantities (p4) is not written: a problem of the pass.
  ASSERT_FALSE(c.Passo(Loja(), &retornos));
  // The back-channel ran once even though the pass answered false, because no write broke off as a
  // whole.
  EXPECT_EQ(retornos, 1);

  // 00001 takes the new name but keeps its stored CONDICAO 0 and TRANSPORTE 001. The new customers
  // c1 and c3 become 00002 and 00003, with CONDICAO 7 and CODREP 001 taken from [PADRAO_ENTIDADE].
  EXPECT_EQ(c.Linhas("SELECT CODCLI, NOME, CNPJ, TIPO, ATIVO, BLOQUEIO, CONDICAO, CODREP, "
                     "TIPO_ENTIDADE, SIMPLES, COD_PAIS, CNPJ_COB, END_ENT, TRANSPORTE "
                     "FROM ENTIDADE_001 ORDER BY CODCLI"),
            (Tabela{{"00001", "Cliente Balcão Novo", "529.982.247-25", "1", "S", "N", "0", "001",
                     "C", "N", "1058", "529.982.247-25", "Rua A", "001"},
                    {"00002", "Maria Souza", "123.456.789-09", "1", "S", "N", "7", "001", "C", "N",
                     "1058", "123.456.789-09", "Rua A", ""},
                    {"00003", "Sem Documento", "", "1", "S", "N", "7", "001", "C", "N", "1058", "",
                     "Rua A", ""}}));
  // FATURA is 100 because the customer's CONSUMOS is zero. PGTO 9 comes from [PADRAO_PEDIDO]. Only
  // p2 gets TAB_TRANS 001, copied from its customer's TRANSPORTE.
  EXPECT_EQ(c.Linhas("SELECT NUMERO, CODCLI, PED_CLI, TIPO, FATURA, FINANCEIRO, BLOQUEIO, "
                     "COLECAO, TAB_PRE, PGTO, PERIODO, CIF, MOEDA, CODREP, TAB_TRANS, DESCONTO "
                     "FROM PEDIDO_001 ORDER BY NUMERO"),
            (Tabela{{"000100", "00002", "EC_1001", "P", "100", "1", "N", "01", "01", "9", "00", "1",
                     "0", "001", "", "0,00 0,00 0,00 0,00"},
                    {"000101", "00001", "EC_1002", "P", "100", "1", "N", "01", "01", "9", "00", "1",
                     "0", "001", "001", "0,00 0,00 0,00 0,00"},
                    {"000102", "00003", "EC_1003", "P", "100", "1", "N", "01", "01", "9", "00", "1",
                     "0", "001", "", "0,00 0,00 0,00 0,00"}}));
  // ORDEM starts again at 1 for each order. QUALIDADE is 2, not the 1 that PreencheItem sets,
  // because the [PADRAO_PED_ITEN] defaults are applied last. The prices are the site's because
  // PrecosSite=S.
  EXPECT_EQ(c.Linhas("SELECT NUMERO, ORDEM, CODIGO, QTDE, QTDE_ORIG, PRECO, QUALIDADE, TIPO, "
                     "QTDE_PACKS FROM PED_ITEN_001 ORDER BY NUMERO, ORDEM"),
            (Tabela{{"000100", "1", "1001", "2", "2", "49,9", "2", "P", "1"},
                    {"000100", "2", "2001", "1", "1", "159,9", "2", "P", "1"},
                    {"000101", "1", "2001", "3", "3", "150", "2", "P", "1"},
                    {"000102", "1", "1001", "1", "1", "45", "2", "P", "1"}}));
  // There is one row per written order, so p4, which was never written, has none.
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE EVENTO = 'Importando Pedido' AND STATUS = '1'"), 3);
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE EVENTO = 'Importando Cliente' AND STATUS = '1'"), 3);
  rtl::IniFile ini(c.Home().Programa() + "JovECommerce.INI");
  // No order was held back, so the start date written back is today.
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), rtl::DateToStr(rtl::Date()));

  // The same pass again: every order is known, every customer found (also the one
  // without a document), nothing new is written.
  ASSERT_FALSE(c.Passo(Loja()));  // p4 has zero quantities
  EXPECT_EQ(c.Conta("ENTIDADE_001"), 3);
  EXPECT_EQ(c.Conta("PEDIDO_001"), 3);
  EXPECT_EQ(c.Conta("PED_ITEN_001"), 4);
  // The log count is still 3: an order found already written adds no log row.
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE EVENTO = 'Importando Pedido'"), 3);
}

// With AlteraClientes=N the stored customer keeps its name, and its order is still written to it.
// Because p4 is left out, the pass answers true.
TEST_P(PorBase, ExistingCustomerIsLeftAloneWhenUpdatesAreOff) {
  Opcoes o;
  o.alteraClientes = "N";
  Cenario c(GetParam(), "semalterar", o);
  Importacao d = Loja();
  d.clientes.resize(2);
  d.pedidos = {Pedido("p2", "c2", "EC_1002")};
  ASSERT_TRUE(c.Passo(d));
  EXPECT_EQ(c.Linhas("SELECT NOME FROM ENTIDADE_001 WHERE CODCLI = '00001'"),
            (Tabela{{"Cliente Balcão"}}));
  EXPECT_EQ(c.Linhas("SELECT CODCLI FROM PEDIDO_001"), (Tabela{{"00001"}}));
}

// The failed order is held back and reported, the back-channel still runs, and the start
// date written back stays at the failed order's day so that it is read again.
TEST_P(PorBase, OrderOfAnUnknownCustomerIsHeldBackAndTheBackChannelStillRuns) {
  Cenario c(GetParam(), "semcliente");
  Importacao d = Loja();
  // c9 is not among the imported customers, so no ERP customer is found for p9.
  d.pedidos.push_back(Pedido("p9", "c9", "EC_1009"));
  d.itens.push_back(Item("p9", "1001", 1, 10));
  int retornos = 0;
  EXPECT_FALSE(c.Passo(d, &retornos));
  EXPECT_EQ(retornos, 1);
  // The three other orders are still written.
  EXPECT_EQ(c.Conta("PEDIDO_001"), 3);
  EXPECT_EQ(c.Conta("PEDIDO_001 WHERE PED_CLI = 'EC_1009'"), 0);
  EXPECT_NE(c.Home().LeLogDoDia().find("Cliente c9 do pedido não encontrado"), std::string::npos);
  rtl::IniFile ini(c.Home().Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), rtl::DateToStr(rtl::EncodeDate(2024, 5, 10)));
}

// A customer the ERP refuses skips only its own orders; the others are written.
TEST_P(PorBase, FailingCustomerSkipsOnlyItsOwnOrders) {
  Cenario c(GetParam(), "clienteruim");
  // The check constraint makes the ERP refuse a customer named "Recusado".
  c.Executa("ALTER TABLE ENTIDADE_001 ADD CONSTRAINT CK_CLI_TESTE CHECK (NOME <> 'Recusado')");
  Importacao d = Loja();
  d.clientes[0] = Cliente("c1", "123.456.789-09", "Recusado", "maria@example.com");
  int retornos = 0;
  EXPECT_FALSE(c.Passo(d, &retornos));
  EXPECT_EQ(retornos, 1);
  // The orders of c1 (p1, and p4 with its zero quantities) are missing, while c2's and c3's are
  // written.
  EXPECT_EQ(c.Linhas("SELECT PED_CLI FROM PEDIDO_001 ORDER BY PED_CLI"),
            (Tabela{{"EC_1002"}, {"EC_1003"}}));
  EXPECT_EQ(c.Conta("ENTIDADE_001"), 2);
  // The refused customer is logged under its CPF with STATUS 2.
  EXPECT_EQ(c.Conta("LOG_INTEGRACAO WHERE EVENTO = 'Importando Cliente' AND STATUS = '2' "
                    "AND CHAVE = '123.456.789-09'"),
            1);
  EXPECT_NE(c.Home().LeLogDoDia().find("Erro na Gravação do Cliente: Recusado"), std::string::npos);
}

// An update writes only what the platform sent: the stored fax, complement, sex, history
// and birth date stay; a new customer without a birth date has none.
TEST_P(PorBase, CustomerUpdateKeepsTheColumnsThePlatformLeftEmpty) {
  Cenario c(GetParam(), "mantem");
  // These are the stored values on 00001 before the pass. The platform's rows leave these columns
  // empty.
  c.Executa(
      "UPDATE ENTIDADE_001 SET FAX = '1144445555', COMPLEMENTO = 'Sala 2', SEXO = 'F', "
      "HISTORICO = 'Cliente antigo', DT_NASC = '1980-02-03' WHERE CODCLI = '00001'");
  ASSERT_FALSE(c.Passo(Loja()));  // p4 has zero quantities
  EXPECT_EQ(c.Linhas("SELECT FAX, COMPLEMENTO, SEXO, HISTORICO, DT_NASC FROM ENTIDADE_001 "
                     "WHERE CODCLI = '00001'"),
            (Tabela{{"1144445555", "Sala 2", "F", "Cliente antigo", "03/02/1980"}}));
  // c1 and c3 are the new customers, and neither has a birth date.
  EXPECT_EQ(c.Conta("ENTIDADE_001 WHERE CODCLI <> '00001' AND DT_NASC IS NULL"), 2);
}

TEST_P(PorBase, MissingIntegrationLogTableDoesNotStopTheWrite) {
  Cenario c(GetParam(), "semlog");
  // Without LOG_INTEGRACAO, the orders are still written and the message about failing to write
  // the log is not expected in the day's log.
  c.Executa("DROP TABLE LOG_INTEGRACAO");
  ASSERT_FALSE(c.Passo(Loja()));  // p4 has zero quantities
  EXPECT_EQ(c.Conta("PEDIDO_001"), 3);
  EXPECT_EQ(c.Home().LeLogDoDia().find("Não foi possível gravar o Log"), std::string::npos);
}

// Monta loads the rows before the settings are pointed at a missing database. The connection then
// fails, so GravaDados returns before the back-channel and before writing back the date, which
// stays at the 01/01/2020 from Configuracao.
TEST_P(PorBase, RefusedConnectionAnswersFalseWithoutWritingBack) {
  Cenario c(GetParam(), "recusa");
  ConectorTeste conector(Loja());
  ASSERT_TRUE(conector.Monta());
  erpteste::BaseErp errada = c.Base();
  errada.base += "_nao_existe";
  errada.GravaJovIni(c.Home().Pasta());
  EXPECT_FALSE(conector.Grava());
  EXPECT_EQ(conector.retornos, 0);
  EXPECT_NE(c.Home().LeLogDoDia().find("Erro ao Conectar a Base: "), std::string::npos);
  rtl::IniFile ini(c.Home().Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), "01/01/2020");
}

// With both datasets empty, GravaDados skips the connection block, so the missing database is
// never reached. The back-channel still runs and the date becomes today.
TEST_P(PorBase, NothingImportedStillCallsTheBackChannelWithoutConnecting) {
  Cenario c(GetParam(), "vazio");
  erpteste::BaseErp errada = c.Base();
  ConectorTeste conector(Importacao{});
  ASSERT_TRUE(conector.Monta());
  errada.base += "_nao_existe";
  errada.GravaJovIni(c.Home().Pasta());
  EXPECT_TRUE(conector.Grava());
  EXPECT_EQ(conector.retornos, 1);
  rtl::IniFile ini(c.Home().Programa() + "JovECommerce.INI");
  EXPECT_EQ(ini.ReadString("Site", "Data", ""), rtl::DateToStr(rtl::Date()));
}

// There is one instance per ERP kind, and PorBase skips the kinds that have no test server.
INSTANTIATE_TEST_SUITE_P(Erp, PorBase, ::testing::ValuesIn(erpteste::Todas()), NomeBase);

}  // namespace
