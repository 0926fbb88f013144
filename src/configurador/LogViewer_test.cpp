// The log tab over a small sample log: fields cut at "|", types, errors only, the day's
// file, monitoring, and error rows drawn in red.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QTabWidget>
#include <QTimer>

#include "configurador/ConfiguradorTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "rtl/DailyLog.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"

using configurador::teste::Ambiente;

namespace {

// The sample has an information line, an error with an extra field, a line without bars ending in
// CRLF, a type with no closing bar, a "W" line and a 300-character message.
const std::string kAmostra =
    "08:00:00|I|Início da passagem|\n"
    "08:00:05|E|Falha ao conectar: recusada|x|\n"
    "linha sem separador\r\n"
    "08:01:00|I\n"
    "08:02:00|W|Aviso de outro tipo|\n"
    "08:03:00|E|" +
    std::string(300, 'm') + "|\n";

TEST(CampoLog, FieldsBetweenBars) {
  struct Caso {
    const char* linha;
    int n;
    const char* campo;
  };
  const Caso casos[] = {
      {"10:00:01|E|Falha|x|", 1, "10:00:01"},
      {"10:00:01|E|Falha|x|", 2, "E"},
      {"10:00:01|E|Falha|x|", 3, "Falha"},
      {"10:00:01|E|Falha|x|", 5, ""},
      {"  sem barra  ", 1, "sem barra"},
      {"  sem barra  ", 3, "sem barra"},
      {"10:00:01|I", 1, "10:00:01"},
      {"10:00:01|I", 2, ""},
      {"10:00:01|I", 3, ""},
      {" a|b|c| ", 3, "c"},
      {"||", 2, ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(TfmConfiguraEC::CampoLog(c.linha, c.n), c.campo) << c.linha << " " << c.n;
}

class LogTeste : public ::testing::Test {
 protected:
  LogTeste() : ambiente_("logs", false) {}
  TfmConfiguraEC& J() { return *ambiente_.janela; }
  std::string Amostra() {
    std::string caminho = ambiente_.home.Programa() + "amostra.log";
    rtl::WriteFileAtomic(caminho, kAmostra, 0644);
    return caminho;
  }
  std::vector<std::string> Linhas() {
    std::vector<std::string> linhas;
    data::ClientDataSet& cds = *J().CDSLogs;
    for (cds.First(); !cds.Eof(); cds.Next())
      linhas.push_back(cds.FieldByName("DsHrLog").AsString() + "|" +
                       cds.FieldByName("DsTpLog").AsString() + "|" +
                       cds.FieldByName("DsLog").AsString().substr(0, 40));
    return linhas;
  }
  Ambiente ambiente_;
};

TEST_F(LogTeste, ReadsEveryLineWithItsType) {
  J().LeArquivoLog(Amostra());
  // The line with no bar is its own field 1, so it is cut to 8 characters ("linha se"). It is also
  // its own type field, which is not "I", so it is an error. "08:01:00|I" has no closing bar after
  // the type, so it is an error too.
  EXPECT_EQ(
      Linhas(),
      (std::vector<std::string>{
          "08:00:00|Informação|Início da passagem", "08:00:05|Erro|Falha ao conectar: recusada",
          "linha se|Erro|linha sem separador", "08:01:00|Erro|",
          "08:02:00|Erro|Aviso de outro tipo", "08:03:00|Erro|" + std::string(40, 'm')}));
  J().CDSLogs->Last();
  // The 300-character message is stored as 255 characters.
  EXPECT_EQ(J().CDSLogs->FieldByName("DsLog").AsString(), std::string(255, 'm'));

  J().CBErros->setChecked(true);
  J().LeArquivoLog(Amostra());
  // Errors only drops the single line typed "I", so 6 rows become 5.
  EXPECT_EQ(J().CDSLogs->RecordCount(), 5);
  rtl::WriteFileAtomic(ambiente_.home.Programa() + "so_info.log", "08:00:00|I|a|\n08:00:01|I|b|\n",
                       0644);
  J().LeArquivoLog(ambiente_.home.Programa() + "so_info.log");
  EXPECT_TRUE(J().CDSLogs->IsEmpty());
  J().CBErros->setChecked(false);
  // A file that does not exist leaves the grid empty instead of keeping the earlier rows.
  J().LeArquivoLog(ambiente_.home.Programa() + "nenhum.log");
  EXPECT_TRUE(J().CDSLogs->IsEmpty());
}

TEST_F(LogTeste, TheChosenDaysFileAndMonitoring) {
  const QDate ontem = QDate::currentDate().addDays(-1);
  const std::string arquivo =
      rtl::DailyLog(ambiente_.home.Programa() + "Log/")
          .FileNameFor(rtl::EncodeDate(ontem.year(), ontem.month(), ontem.day()));
  rtl::ForceDirectories(ambiente_.home.Programa() + "Log/");
  rtl::WriteFileAtomic(arquivo, kAmostra, 0644);
  // FormCreate sets the picker to today, and since no file for today was written, the grid is
  // empty.
  J().FormCreate();
  EXPECT_EQ(J().DTPDtLog->date(), QDate::currentDate());
  EXPECT_EQ(J().DBGrid1->model()->rowCount(), 0);

  J().DTPDtLog->setDate(ontem);  // the picker's change reloads
  EXPECT_EQ(J().ArquivoLog(), arquivo);
  EXPECT_EQ(J().DBGrid1->model()->rowCount(), 6);
  J().CBErros->click();
  EXPECT_EQ(J().DBGrid1->model()->rowCount(), 5);

  J().CBMonitora->click();  // back to today, and the timer runs
  EXPECT_EQ(J().DTPDtLog->date(), QDate::currentDate());
  EXPECT_EQ(J().DBGrid1->model()->rowCount(), 0);
  EXPECT_TRUE(J().Timer1->isActive());
  // The timer runs every minute, which is 60000 ms.
  EXPECT_EQ(J().Timer1->interval(), 60000);
  J().CBMonitora->click();
  EXPECT_FALSE(J().Timer1->isActive());
}

// Red text only in the rows of errors.
TEST_F(LogTeste, ErrorRowsAreRed) {
  J().LeArquivoLog(Amostra());
  J().DBGrid1->Atualiza();
  J().PCConfigura->setCurrentIndex(3);
  J().show();
  QApplication::processEvents();
  // The grab shows the viewport as drawn. Its pixels are checked cell by cell in column 2, the
  // message column.
  const QImage imagem = J().DBGrid1->viewport()->grab().toImage();
  auto vermelhos = [&](int linha) {
    const QRect r = J().DBGrid1->visualRect(J().DBGrid1->model()->index(linha, 2));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right() && x < imagem.width(); ++x) {
        const QColor c = imagem.pixelColor(x, y);
        // A pixel counts as red when its red is above 150 and its green and blue are below 90.
        n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
      }
    return n;
  };
  EXPECT_EQ(vermelhos(0), 0);
  EXPECT_GT(vermelhos(1), 10);
  EXPECT_GT(vermelhos(2), 10);
  // Row 4 is the "W" line, which is typed as an error.
  EXPECT_TRUE(J().LinhaDeErro(4));
  EXPECT_FALSE(J().LinhaDeErro(0));
}

}  // namespace
