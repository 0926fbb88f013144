/*
 * Tests the receivables import in two parts: reading the three sheet layouts into rows with no
 * database, and booking them on every ERP database kind the test helpers offer. The reading tests
 * write the sample sheets of FolhaMoIP, FolhaPagarMe and FolhaYapay to .xlsx files under a Pasta
 * and check rows, dates and amounts. The posting tests create one database per test, prepare its
 * titles, then load and import a sheet through ImportaReceber the way the window does. They read
 * RECEBER, RECEBERB, CONTACOR, CONTABIL and CODIGOS back as text tables, with amounts cast to
 * whole hundredths so every database kind prints them the same way.
 */
#include "configurador/ImportaReceber.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <variant>

#include "ErpTeste.h"
#include "configurador/ReceberTeste.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/planilha/Planilha.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace configurador {
namespace {

using erpteste::Executa;
using erpteste::Linhas;
using Tabela = std::vector<std::vector<std::string>>;
using namespace configurador::teste;

// Each text is a whole number of hundredths: "12345" gives 123.45 and "-250" gives -2.5. " 100 "
// is trimmed and gives 1.0, while "12,5", "abc" and the empty text are no whole number and give 0.
TEST(LeituraRecebimentos, ValoresEmCentavos) {
  const std::pair<const char*, double> casos[] = {{"12345", 123.45}, {"5", 0.05}, {"-250", -2.5},
                                                  {" 100 ", 1.0},    {"", 0},     {"12,5", 0},
                                                  {"abc", 0}};
  for (auto [texto, esperado] : casos) EXPECT_DOUBLE_EQ(ValorEmCentavos(texto), esperado) << texto;
}

TEST(LeituraRecebimentos, CadaLayoutLeAteAUltimaLinhaEPropoeADataContabil) {
  Pasta pasta;
  struct Caso {
    int layout;
    Folha folha;
    size_t linhas;
    rtl::TDateTime proposta;
  };
  // Pagar.me proposes 8 Dec while its last row was paid on 6 Dec. MoIP and Yapay propose the date
  // of their last row.
  const Caso casos[] = {{lrMoIP, FolhaMoIP(), 4, rtl::EncodeDate(2026, 12, 6)},
                        {lrPagarMe, FolhaPagarMe(), 2, rtl::EncodeDate(2026, 12, 8)},
                        {lrYapay, FolhaYapay(), 4, rtl::EncodeDate(2026, 12, 6)}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.layout);
    // Each layout gets its own file name, so one case never reads the sheet that another case
    // wrote.
    const std::string arquivo = pasta.Arquivo("l" + std::to_string(c.layout) + ".xlsx");
    GravaXlsx(arquivo, c.folha);
    CargaRecebimentos carga = LeRecebimentos(planilha::LePlanilha(arquivo), c.layout);
    ASSERT_EQ(carga.Linhas.size(), c.linhas);
    EXPECT_EQ(carga.DataProposta, c.proposta);
    EXPECT_EQ(carga.Linhas.back().DATACON, c.proposta - (c.layout == lrPagarMe ? 2 : 0));
  }
  GravaXlsx(pasta.Arquivo("m.xlsx"), FolhaMoIP());
  CargaRecebimentos moip = LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("m.xlsx")), lrMoIP);
  EXPECT_EQ(moip.Linhas[0].DATA, "05/12/2026");          // a date cell
  // A text date keeps only its first 18 characters, so "05/12/2026 10:11:1" loses the last seconds
  // digit, and DATACON still gets the day 5 Dec.
  EXPECT_EQ(moip.Linhas[1].DATA, "05/12/2026 10:11:1");  // 18 characters
  EXPECT_EQ(moip.Linhas[1].DATACON, rtl::EncodeDate(2026, 12, 5));
  EXPECT_EQ(moip.Linhas[3].IDPEDIDO, "M-1003");

  GravaXlsx(pasta.Arquivo("p.xlsx"), FolhaPagarMe());
  CargaRecebimentos pagar =
      LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("p.xlsx")), lrPagarMe);
  // Pagar.me amounts come in hundredths: the paid amount is 97.5 and the fee is 2.5.
  EXPECT_DOUBLE_EQ(pagar.Linhas[0].VLLANC, 97.5);
  EXPECT_DOUBLE_EQ(pagar.Linhas[0].VLTAXA, 2.5);
  EXPECT_EQ(pagar.Linhas[0].DESCRICAO, "pago-1-cartao");
  // A chargeback: amount from column 14, the fee with its sign turned.
  EXPECT_DOUBLE_EQ(pagar.Linhas[1].VLLANC, 80);
  EXPECT_DOUBLE_EQ(pagar.Linhas[1].VLTAXA, -2.5);
  EXPECT_EQ(pagar.Linhas[1].PARCELA, 2);

  GravaXlsx(pasta.Arquivo("y.xlsx"), FolhaYapay());
  CargaRecebimentos yapay = LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("y.xlsx")), lrYapay);
  // Both the word "Única" and an empty instalment cell read as instalment 1.
  EXPECT_EQ(yapay.Linhas[1].PARCELA, 1);  // "Única"
  EXPECT_EQ(yapay.Linhas[2].PARCELA, 1);  // empty
  EXPECT_EQ(yapay.Linhas[2].IDPEDIDO, "EC202");
}

// The same MoIP sheet as a real .xls (tests/fixtures/planilha/gera_recebimentos_xls.py)
// loads as the .xlsx does.
TEST(LeituraRecebimentos, XlsCarregaComoXlsx) {
  Pasta pasta;
  GravaXlsx(pasta.Arquivo("m.xlsx"), FolhaMoIP());
  CargaRecebimentos xlsx = LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("m.xlsx")), lrMoIP);
  CargaRecebimentos xls = LeRecebimentos(
      planilha::LePlanilha(std::string(JOV_FIXTURES) + "/planilha/recebimentos_moip.xls"),
      lrMoIP);
  // Checking the row count first keeps the loop below from comparing against an empty or short
  // .xlsx load.
  ASSERT_EQ(xls.Linhas.size(), 4u);
  ASSERT_EQ(xls.Linhas.size(), xlsx.Linhas.size());
  for (size_t i = 0; i < xls.Linhas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(xls.Linhas[i].ID, xlsx.Linhas[i].ID);
    EXPECT_EQ(xls.Linhas[i].IDPEDIDO, xlsx.Linhas[i].IDPEDIDO);
    EXPECT_EQ(xls.Linhas[i].DATA, xlsx.Linhas[i].DATA);
    EXPECT_EQ(xls.Linhas[i].DATACON, xlsx.Linhas[i].DATACON);
    EXPECT_DOUBLE_EQ(xls.Linhas[i].VLLANC, xlsx.Linhas[i].VLLANC);
    EXPECT_DOUBLE_EQ(xls.Linhas[i].VLTAXA, xlsx.Linhas[i].VLTAXA);
    EXPECT_EQ(xls.Linhas[i].DESCRICAO, xlsx.Linhas[i].DESCRICAO);
  }
  EXPECT_EQ(xls.DataProposta, rtl::EncodeDate(2026, 12, 6));
  EXPECT_DOUBLE_EQ(xls.TotalPago, xlsx.TotalPago);
}

// folha[2] is the third row of the sheet because row 1 is the header, so the error must name
// "linha 3". The whole read fails and no rows come back.
TEST(LeituraRecebimentos, LinhaIlegivelNaoCarregaNada) {
  Pasta pasta;
  Folha folha = FolhaMoIP();
  folha[2][4] = T("quarenta");
  GravaXlsx(pasta.Arquivo("ruim.xlsx"), folha);
  try {
    LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("ruim.xlsx")), lrMoIP);
    FAIL() << "no error";
  } catch (const ErroLeituraPlanilha& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro na Leitura da Planilha : linha 3", 0), 0u)
        << e.what();
  }
  // Only the header, or a layout that does not exist: nothing.
  GravaXlsx(pasta.Arquivo("so.xlsx"), {folha[0]});
  EXPECT_TRUE(
      LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("so.xlsx")), lrMoIP).Linhas.empty());
  // Layout 3 is none of the enum's values, so even the sheet with the unreadable row gives no rows
  // and raises no error.
  EXPECT_TRUE(LeRecebimentos(planilha::LePlanilha(pasta.Arquivo("ruim.xlsx")), 3).Linhas.empty());
}

// --- postings, on every kind of ERP database ---

class Postagens : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  // The test is skipped, not failed, when the database kind has no test server.
  void SetUp() override {
    if (!erpteste::Disponivel(GetParam()))
      GTEST_SKIP() << erpteste::Nome(GetParam()) << ": no test server";
    // One database per test: ctest runs them at the same time.
    std::string nome = "rcb";
    // The name of a parameterised test is "Test/Param". Keeping only its letters and digits in
    // lower case gives each test, and each database kind, a database of its own, such as "rcb"
    // followed by the test and kind names.
    for (char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      if (std::isalnum(static_cast<unsigned char>(c))) nome += static_cast<char>(std::tolower(c));
    base_ = std::make_unique<erpteste::BaseErp>(erpteste::Cria(GetParam(), nome));
    conexao_ = base_->Conecta();
    PreparaTitulos(*conexao_);
  }

  // Loads a sheet and imports it as the window does.
  CargaRecebimentos Importa(const Folha& folha, int layout, const std::string& nome = "f.xlsx") {
    const std::string arquivo = pasta_.Arquivo(nome);
    GravaXlsx(arquivo, folha);
    // Table names get the "_001" suffix, which is the company suffix used by every query of this
    // fixture.
    ImportaReceber importa(*conexao_, [](const std::string& t) { return t + "_001"; });
    CargaRecebimentos carga = importa.CarregaPlanilhaRecebimentos(arquivo, layout);
    // The history is "01", the accounting date is 10 Dec 2026 and the bank account is "CX1"; the
    // expected CONTACOR rows below carry that account and date.
    importa.ImportaRecebimentos(carga.Linhas, {}, "01", layout, rtl::EncodeDate(2026, 12, 10),
                                "CX1");
    return carga;
  }

  Tabela L(const std::string& sql) { return Linhas(*conexao_, sql); }

  // Title 000202/1 already starts with a partial payment, so it is left out here; this way only
  // the titles that an import touches show up.
  Tabela Titulos() {
    return L(
        "SELECT NUMERO, CAST(VALOR_PAGO * 100 AS INTEGER), CAST(DESCONTO * 100 AS INTEGER) "
        "FROM RECEBER_001 WHERE (VALOR_PAGO <> 0 OR DESCONTO <> 0) AND NUMERO <> '000202/1' "
        "ORDER BY NUMERO");
  }
  // COMISSAO DESC puts each title's payment row ("S") before its fee row ("N"), which keeps the
  // expected tables stable.
  Tabela Pagamentos() {
    return L(
        "SELECT LANCAMENTO, NUMERO, CAST(VALOR_PAGO * 100 AS INTEGER), "
        "CAST(DESCONTO2 * 100 AS INTEGER), DOCTO, CAST(DT_PAGTO AS VARCHAR(10)), COMISSAO "
        "FROM RECEBERB_001 ORDER BY NUMERO, COMISSAO DESC");
  }
  Tabela Banco() {
    return L(
        "SELECT LANCAMENTO, BANCO, CONTA, CAST(VALOR * 100 AS INTEGER), PENDENTE, GRUPO, "
        "CAST(DT_CONT AS VARCHAR(10)) FROM CONTACOR_001 ORDER BY LANCAMENTO");
  }
  Tabela Contabil() {
    return L(
        "SELECT LANCAMENTO, ORDEM, NUMERO, CAST(VALOR * 100 AS INTEGER), OPERACAO, CONTA_D, "
        "CONTA_C, TIPO FROM CONTABIL_001 ORDER BY LANCAMENTO, ORDEM");
  }

  Pasta pasta_;
  std::unique_ptr<erpteste::BaseErp> base_;
  std::unique_ptr<db::TJovDatabase> conexao_;
};

TEST_P(Postagens, MoIPCasaTitulosEGravaPagamentoTaxaBancoEContabil) {
  CargaRecebimentos carga = Importa(FolhaMoIP(), lrMoIP);
  // Ordered by title: the rows without one first, each with its reason.
  ASSERT_EQ(carga.Linhas.size(), 4u);
  EXPECT_EQ(carga.Linhas[2].TITULO, "000100/1");
  EXPECT_EQ(carga.Linhas[3].TITULO, "000102/1");
  int semTitulo = 0;
  for (const Recebimento& r : carga.Linhas) {
    if (!r.TITULO.empty()) continue;
    ++semTitulo;
    if (r.IDPEDIDO == "M-1002")
      EXPECT_EQ(r.SITUACAO, "2 títulos em aberto");
    else
      EXPECT_EQ(r.SITUACAO, "Sem título em aberto") << r.IDPEDIDO;
  }
  EXPECT_EQ(semTitulo, 2);
  EXPECT_DOUBLE_EQ(carga.Saldo, 180);
  // TotalPago adds up every row of the sheet, including the two rows that are not booked.
  EXPECT_DOUBLE_EQ(carga.TotalPago, 97.5 + 48 + 10 + 78);

  // The order with two open titles is left alone, the last row is booked.
  EXPECT_EQ(Titulos(), (Tabela{{"000100/1", "9750", "250"}, {"000102/1", "7800", "200"}}));
  EXPECT_EQ(Pagamentos(),
            (Tabela{{"000001", "000100/1", "9750", "0", "1234567890", "2026-12-05", "S"},
                    {"000001", "000100/1", "0", "250", "1234567890", "2026-12-05", "N"},
                    {"000001", "000102/1", "7800", "0", "4234567890", "2026-12-06", "S"},
                    {"000001", "000102/1", "0", "200", "4234567890", "2026-12-06", "N"}}));
  // The account is not pending but the history is: the entry is pending.
  EXPECT_EQ(Banco(), (Tabela{{"000001", "341", "CX1", "17550", "S", "VEN", "2026-12-10"}}));
  // Payment: credit from the nature of the most specific class, debit the class itself;
  // fee: credit the customer's account, debit the fee account of the chart.
  EXPECT_EQ(Contabil(), (Tabela{{"000001", "1", "000100/1", "9750", "+", "1.1.2", "2.1.1", "RR"},
                                {"000001", "2", "000100/1", "250", "+", "3.1.1", "1.3.1", "RC"},
                                {"000001", "3", "000102/1", "7800", "+", "1.1.2", "2.1.1", "RR"},
                                {"000001", "4", "000102/1", "200", "+", "3.1.1", "1.3.1", "RC"}}));
  // The import took number 000001 for its CONTACOR entry, so the counter holds 2, and the counter
  // row has size 6.
  EXPECT_EQ(L("SELECT CAST(PROXIMO AS INTEGER), TAMANHO FROM CODIGOS_001 WHERE TABELA = 'CONTACOR' "
              "AND CAMPO = 'LANCAMENTO'"),
            (Tabela{{"2", "6"}}));
}

// Reimporting first removes the earlier posting of the titles in the new sheet. A second full
// import therefore moves every entry to 000002 and leaves no row of 000001.
TEST_P(Postagens, ReimportacaoRefazSoOsTitulosDaNovaPlanilha) {
  Importa(FolhaMoIP(), lrMoIP);
  // The same sheet again: nothing doubles; the earlier posting is replaced whole.
  Importa(FolhaMoIP(), lrMoIP);
  EXPECT_EQ(Titulos(), (Tabela{{"000100/1", "9750", "250"}, {"000102/1", "7800", "200"}}));
  EXPECT_EQ(Pagamentos().size(), 4u);
  EXPECT_EQ(Banco(), (Tabela{{"000002", "341", "CX1", "17550", "S", "VEN", "2026-12-10"}}));
  EXPECT_EQ(Contabil().size(), 4u);
  EXPECT_EQ(Contabil()[0][0], "000002");

  // A sheet with one of the two titles: the other title's entries stay as they were.
  Folha parte = FolhaMoIP();
  // resize(2) keeps the header and the first payment only, which books title 000100/1 alone.
  parte.resize(2);
  Importa(parte, lrMoIP, "parte.xlsx");
  EXPECT_EQ(Titulos(), (Tabela{{"000100/1", "9750", "250"}, {"000102/1", "7800", "200"}}));
  // Entry 000002 now holds only the 7800 of title 000102/1, and the re-booked 000100/1 goes to the
  // new entry 000003.
  EXPECT_EQ(Banco(), (Tabela{{"000002", "341", "CX1", "7800", "S", "VEN", "2026-12-10"},
                             {"000003", "341", "CX1", "9750", "S", "VEN", "2026-12-10"}}));
  EXPECT_EQ(Contabil(), (Tabela{{"000002", "3", "000102/1", "7800", "+", "1.1.2", "2.1.1", "RR"},
                                {"000002", "4", "000102/1", "200", "+", "3.1.1", "1.3.1", "RC"},
                                {"000003", "1", "000100/1", "9750", "+", "1.1.2", "2.1.1", "RR"},
                                {"000003", "2", "000100/1", "250", "+", "3.1.1", "1.3.1", "RC"}}));
}

// The CHECK makes the bank insert fail because 175.50 is more than 100. That insert comes after
// the titles are written, so the empty tables show the whole import was rolled back.
TEST_P(Postagens, FalhaNumaGravacaoNaoDeixaNadaGravado) {
  // The bank entry of this import is refused: the titles before it must not stay either.
  Executa(*conexao_,
          "ALTER TABLE CONTACOR_001 ADD CONSTRAINT CK_CONTACOR_TESTE CHECK (VALOR < 100)");
  try {
    Importa(FolhaMoIP(), lrMoIP);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    // The prefix is compared exactly, including the two spaces before the colon.
    EXPECT_EQ(std::string(e.what()).rfind("Erro na gravação do Lançamento Financeiro  : ", 0), 0u)
        << e.what();
  }
  EXPECT_TRUE(Titulos().empty());
  EXPECT_TRUE(Pagamentos().empty());
  EXPECT_TRUE(Banco().empty());
  EXPECT_TRUE(Contabil().empty());
  // The posting number was taken all the same.
  EXPECT_EQ(L("SELECT CAST(PROXIMO AS INTEGER) FROM CODIGOS_001 WHERE TABELA = 'CONTACOR'"),
            (Tabela{{"2"}}));
}

TEST_P(Postagens, PagarMeEmCentavosComEstornoESemContabilPeloParametro) {
  // Setting the FIN parameter 30 to 'N' turns off the CONTABIL entries.
  Executa(*conexao_, "UPDATE EMP_PARAM SET VALOR = 'N' WHERE CODIGO = 30 AND TIPO = 'FIN'");
  CargaRecebimentos carga = Importa(FolhaPagarMe(), lrPagarMe);
  EXPECT_EQ(carga.DataProposta, rtl::EncodeDate(2026, 12, 8));
  // For the chargeback title, the fee is stored negative (-250) and 8000 is paid. The bank entry
  // is 9750 + 8000 = 17750.
  EXPECT_EQ(Titulos(), (Tabela{{"000100/1", "9750", "250"}, {"000102/1", "8000", "-250"}}));
  EXPECT_EQ(Pagamentos(),
            (Tabela{{"000001", "000100/1", "9750", "0", "0012345678", "2026-12-05", "S"},
                    {"000001", "000100/1", "0", "250", "0012345678", "2026-12-05", "N"},
                    {"000001", "000102/1", "8000", "0", "0098765432", "2026-12-06", "S"},
                    {"000001", "000102/1", "0", "-250", "0098765432", "2026-12-06", "N"}}));
  EXPECT_EQ(Banco(), (Tabela{{"000001", "341", "CX1", "17750", "S", "VEN", "2026-12-10"}}));
  EXPECT_TRUE(Contabil().empty());
}

// Yapay matches on the title's instalment. Y1 pays instalment 2, so it books 000200/2. Y3 matches
// 000202/1, but that title is already partly paid, so the row is left out and the title keeps its
// 1000.
TEST_P(Postagens, YapayPelaParcelaDoTituloComTaxaCalculada) {
  // No separator in EMPRESA: "/" is used.
  CargaRecebimentos carga = Importa(FolhaYapay(), lrYapay);
  // Only Y1 and Y4 are booked, so the bank entry is 57 + 58 = 115, written as 11500, in group ECO.
  EXPECT_DOUBLE_EQ(carga.TotalPago, 57 + 58);
  EXPECT_DOUBLE_EQ(carga.Saldo, 120);
  std::map<std::string, std::string> situacoes;
  for (const Recebimento& r : carga.Linhas) situacoes[r.ID] = r.TITULO + "|" + r.SITUACAO;
  EXPECT_EQ(situacoes["Y1"], "000200/2|");
  EXPECT_EQ(situacoes["Y4"], "000200/1|");
  EXPECT_EQ(situacoes["Y2"], "|Sem título em aberto");  // "Única" is 1, the title says 01
  EXPECT_EQ(situacoes["Y3"], "000202/1|Título com pagamento parcial");
  EXPECT_EQ(Titulos(), (Tabela{{"000200/1", "5800", "200"}, {"000200/2", "5700", "300"}}));
  EXPECT_EQ(
      L("SELECT CAST(VALOR_PAGO * 100 AS INTEGER) FROM RECEBER_001 WHERE NUMERO = '000202/1'"),
      (Tabela{{"1000"}}));
  // Ordering by NUMERO puts 000200/1 first, and its DOCTO is the sheet id Y4.
  EXPECT_EQ(Pagamentos()[0][4], "Y4");
  EXPECT_EQ(Banco(), (Tabela{{"000001", "341", "CX1", "11500", "S", "ECO", "2026-12-10"}}));
  Tabela contabil = Contabil();
  ASSERT_EQ(contabil.size(), 4u);
  EXPECT_EQ(contabil[1][4], "-");  // Yapay books the fee as a debit
  EXPECT_EQ(contabil[1][7], "RC");
}

// A counter that does not exist yet is created with the given size, and its first number is
// 000001.
TEST_P(Postagens, NumeracaoDoLancamento) {
  ImportaReceber importa(*conexao_, [](const std::string& t) { return t + "_001"; });
  // Without the counter: created with size 6, the first number is 1.
  EXPECT_EQ(importa.ProximoCodigo("CONTACOR", "LANCAMENTO", 6), "000001");
  // A number already used is passed over.
  Executa(*conexao_, "UPDATE CODIGOS_001 SET PROXIMO = 17 WHERE TABELA = 'CONTACOR'");
  Executa(*conexao_, "INSERT INTO CONTACOR_001 (LANCAMENTO, VALOR) VALUES ('000017', 1)");
  // The counter says 17, but 000017 is already in CONTACOR, so 000018 is returned and the counter
  // is left at 19.
  EXPECT_EQ(importa.ProximoCodigo("CONTACOR", "LANCAMENTO", 6), "000018");
  EXPECT_EQ(L("SELECT CAST(PROXIMO AS INTEGER) FROM CODIGOS_001 WHERE TABELA = 'CONTACOR'"),
            (Tabela{{"19"}}));
  // An import that takes no row writes no bank entry but uses a number.
  Folha vazia = FolhaMoIP();
  // Only the header and the last row are kept, and that row's order key in column 10 is set to an
  // order that has no title.
  vazia.erase(vazia.begin() + 1, vazia.end() - 1);
  vazia.back()[10] = T("M-9999");
  // Nothing is booked, but number 000019 is still taken. The counter moves to 20 and the only
  // CONTACOR row is the hand-inserted 000017.
  Importa(vazia, lrMoIP);
  EXPECT_EQ(L("SELECT CAST(PROXIMO AS INTEGER) FROM CODIGOS_001 WHERE TABELA = 'CONTACOR'"),
            (Tabela{{"20"}}));
  EXPECT_EQ(Banco().size(), 1u);
  EXPECT_EQ(importa.SeparadorDuplicata(), "/");
  Executa(*conexao_, "UPDATE EMPRESA SET EMP_SEP_DUPLI = '-'");
  // The same object returns the new separator, so the separator is read from EMPRESA on each call.
  EXPECT_EQ(importa.SeparadorDuplicata(), "-");
}

// The suite runs once for each database kind returned by Todas, and each run is named by
// NomeTeste.
INSTANTIATE_TEST_SUITE_P(Erp, Postagens, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& info) { return erpteste::NomeTeste(info.param); });

}  // namespace
}  // namespace configurador
