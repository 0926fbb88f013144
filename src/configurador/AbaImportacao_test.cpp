/*
 * One end-to-end test drives the import tab through the configurator window against a test ERP
 * with prepared titles and spreadsheets written to a temporary folder. It first shows that
 * entering the tab opens the ERP connection and that validation refuses, in turn, a missing
 * history, a missing account, no layout, an unreadable row and a FIFO. Then it loads a good sheet,
 * checks the titles page and its totals, and imports. It ends by checking the booked rows and that
 * leaving the tab closes the connection.
 */
#include "configurador/AbaImportacao.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "configurador/ConfiguradorTeste.h"
#include "configurador/ReceberTeste.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "jovlib/desktop/JovEditGridPesquisa.h"
#include "rtl/DateTime.h"

using configurador::teste::Ambiente;
using namespace configurador::teste;

namespace {

// Index of the import tab in the window's PCConfigura; the test makes it visible and current, and
// entering it is what opens the connection checked below.
constexpr int kAbaImportacao = 6;

// Stands in for a pick from the search edit's grid: it sets both the visible text and the edit's
// dataset field. The validation messages below change only after both are set.
void Escolhe(desktop::TJovEditGridPesquisa* edit, const char* texto, const char* campo,
             const char* codigo) {
  edit->setText(QString::fromUtf8(texto));
  edit->FieldByName(campo).SetAsString(codigo);
}

}  // namespace

TEST(Importacao, AbaCarregaAPlanilhaMostraOsTitulosEImporta) {
  // The environment collects every message the window shows in a.mensagens, so each step is
  // checked by the last message or by how many were added.
  Ambiente a("cfg_receber");
  a.janela->FormCreate();
  {
    auto conexao = a.erp->Conecta();
    PreparaTitulos(*conexao);
  }
  Pasta pasta;
  GravaXlsx(pasta.Arquivo("moip.xlsx"), FolhaMoIP());
  Folha ruim = FolhaMoIP();
  ruim[2][4] = T("quarenta");
  GravaXlsx(pasta.Arquivo("ruim.xlsx"), ruim);

  AbaImportacao& aba = *a.janela->FAbaImportacao;
  a.janela->PCConfigura->setTabVisible(kAbaImportacao, true);
  a.janela->PCConfigura->setCurrentIndex(kAbaImportacao);
  EXPECT_TRUE(a.janela->Conexao().Connected());
  EXPECT_EQ(aba.PageControl2->currentIndex(), 0);
  // No layout is chosen on entry (checkedId -1), which is why the first read with a valid file
  // finds no data.
  EXPECT_EQ(aba.rgImpOpcaoRec->checkedId(), -1);
  EXPECT_FALSE(aba.btnImportar->isEnabled());

  aba.btnValidar->click();
  EXPECT_EQ(a.mensagens.Ultima(), "Histórico Inválido.");
  Escolhe(aba.edtHistorico, "Recebimento E-Commerce", "HISTORICO", "01");
  aba.btnValidar->click();
  EXPECT_EQ(a.mensagens.Ultima(), "Conta Inválida.");
  Escolhe(aba.edtConta, "Conta E-Commerce", "CONTA", "CX1");

  // No layout chosen: nothing read.
  aba.edtArqRecebimentos->setText(QString::fromStdString(pasta.Arquivo("moip.xlsx")));
  aba.btnValidar->click();
  EXPECT_EQ(a.mensagens.Ultima(), "Não há dados do Receber na planilha.");
  EXPECT_FALSE(aba.btnImportar->isEnabled());

  // A row that cannot be read: told, and nothing loaded.
  aba.rgImpOpcaoRec->button(configurador::lrMoIP)->setChecked(true);
  aba.edtArqRecebimentos->setText(QString::fromStdString(pasta.Arquivo("ruim.xlsx")));
  const size_t antes = a.mensagens.Lista.size();
  aba.btnValidar->click();
  ASSERT_EQ(a.mensagens.Lista.size(), antes + 2);
  EXPECT_TRUE(a.mensagens.Lista[antes].Texto.startsWith("Erro na Leitura da Planilha : linha 3"));
  EXPECT_EQ(aba.CDSPlanilha.RecordCount(), 0);

  // A FIFO in place of the spreadsheet: refused at once, naming it (an alarm ends the test
  // if the window waits on it).
  const std::string fifo = pasta.Arquivo("fila.xlsx");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  aba.edtArqRecebimentos->setText(QString::fromStdString(fifo));
  // If opening the FIFO blocks, SIGALRM's default action ends the process after 60 seconds instead
  // of hanging; alarm(0) cancels it once the click returns.
  alarm(60);
  aba.btnValidar->click();
  alarm(0);
  EXPECT_EQ(a.mensagens.Ultima(), QString::fromStdString("Não foi possível abrir a planilha " +
                                                         fifo + ": Not a regular file"));

  aba.edtArqRecebimentos->setText(QString::fromStdString(pasta.Arquivo("moip.xlsx")));
  // The window must be shown and active for hasFocus() to report the focus moves checked below.
  a.janela->show();
  a.janela->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(a.janela.get()));
  aba.btnValidar->setFocus();
  aba.btnValidar->click();
  EXPECT_EQ(aba.CDSPlanilha.RecordCount(), 4);
  EXPECT_EQ(aba.PageControl2->currentIndex(), 1);
  EXPECT_TRUE(aba.btnImportar->isEnabled());
  // The titles page gives "Importar" the focus, also when shown again.
  EXPECT_TRUE(aba.btnImportar->hasFocus());
  // Leaving the titles page and coming back must move the focus to "Importar" again, not only on
  // the first load.
  aba.PageControl2->setCurrentIndex(0);
  aba.edtArqRecebimentos->setFocus();
  aba.PageControl2->setCurrentIndex(1);
  EXPECT_TRUE(aba.btnImportar->hasFocus());
  EXPECT_EQ(aba.EdtValorPago->text(), "R$ 233,50");
  EXPECT_EQ(aba.edtSaldo->text(), "R$ 180,00");
  EXPECT_EQ(aba.DtContabil->Date(), rtl::EncodeDate(2026, 12, 6));

  const size_t antesImporta = a.mensagens.Lista.size();
  aba.btnImportar->click();
  // A successful import adds exactly one message, the completion notice.
  ASSERT_EQ(a.mensagens.Lista.size(), antesImporta + 1);
  EXPECT_EQ(a.mensagens.Ultima(), "Processo concluído.");
  {
    auto conexao = a.erp->Conecta();
    // Each of the 4 loaded rows is booked once, with one current-account entry carrying the chosen
    // account, history and the accounting date shown in DtContabil.
    EXPECT_EQ(erpteste::Linhas(*conexao, "SELECT COUNT(*) FROM RECEBERB_001"),
              (std::vector<std::vector<std::string>>{{"4"}}));
    EXPECT_EQ(erpteste::Linhas(*conexao,
                               "SELECT CONTA, HISTORICO, CAST(DT_CONT AS VARCHAR(10)) "
                               "FROM CONTACOR_001"),
              (std::vector<std::vector<std::string>>{{"CX1", "01", "2026-12-06"}}));
  }

  // Leaving the tab closes the connection.
  a.janela->PCConfigura->setCurrentIndex(0);
  EXPECT_FALSE(a.janela->Conexao().Connected());
}
