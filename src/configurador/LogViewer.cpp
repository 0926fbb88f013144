// The log tab: the service's daily log of the chosen day in a read-only grid, errors in
// red, optionally errors only, and read again every minute while monitoring.
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QSignalBlocker>
#include <QTimer>

#include "configurador/TfmConfiguraEC.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "rtl/DailyLog.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace {

// Every log line whose type field is not "I" gets this type text, and LinhaDeErro compares against
// it to find the rows to paint red.
constexpr const char* kErro = "Erro";

// The first `n` characters of a UTF-8 text.
std::string Primeiros(const std::string& texto, int n) {
  // The cut counts UTF-16 units rather than bytes, so an accented letter is never split in half.
  return QString::fromUtf8(texto).left(n).toUtf8().toStdString();
}

}  // namespace

// Returns the n-th field, counting from 1, between bars of the trimmed line. A line with no bar
// comes back whole for every n. A field with no closing bar gives an empty text, so "10:00:01|I"
// gives "" for n = 2.
std::string TfmConfiguraEC::CampoLog(const std::string& linha, int n) {
  const std::string texto = rtl::Trim(linha);
  if (texto.find('|') == std::string::npos) return texto;
  size_t inicio = 0;
  for (int i = 1; i < n; ++i) {
    inicio = texto.find('|', inicio);
    if (inicio == std::string::npos) return {};
    ++inicio;
  }
  const size_t fim = texto.find('|', inicio);
  if (fim == std::string::npos) return {};
  return texto.substr(inicio, fim - inicio);
}

std::string TfmConfiguraEC::ArquivoLog() const {
  const QDate dia = DTPDtLog->date();
  return rtl::DailyLog(rtl::ProgramFolder() + "Log/")
      .FileNameFor(rtl::EncodeDate(dia.year(), dia.month(), dia.day()));
}

void TfmConfiguraEC::CarregaLog() {
  // Updates stay off while the data set is refilled. Retoma's destructor refreshes the grid and
  // turns updates back on, even when the read throws.
  DBGrid1->setUpdatesEnabled(false);
  struct Retoma {
    desktop::TJovDBGrid* grade;
    ~Retoma() {
      grade->Atualiza();
      grade->setUpdatesEnabled(true);
    }
  } retoma{DBGrid1};
  LeArquivoLog(ArquivoLog());
}

void TfmConfiguraEC::LeArquivoLog(const std::string& caminho) {
  // The data set is emptied, or created on first use, so rows of an earlier day never stay when
  // the file is missing.
  if (CDSLogs->Active())
    CDSLogs->EmptyDataSet();
  else
    CDSLogs->CreateDataSet();
  std::string texto;
  if (!rtl::FileExists(caminho) || !rtl::ReadFileText(caminho, texto)) return;
  std::vector<std::string> linhas = rtl::Split(texto, '\n');
  // Splitting "a\n" leaves an empty last piece, which would otherwise become an empty error row.
  if (!linhas.empty() && linhas.back().empty()) linhas.pop_back();  // the last line's end
  for (std::string& linha : linhas) {
    // A CRLF line would keep its '\r' inside the last field.
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    // Only "I" counts as information. A "W" line, or a line whose type field is empty, counts as
    // an error.
    const std::string tipo = CampoLog(linha, 2) == "I" ? "Informação" : kErro;
    if (CBErros->isChecked() && tipo != kErro) continue;
    CDSLogs->Append();
    CDSLogs->FieldByName("DsHrLog").SetAsString(Primeiros(CampoLog(linha, 1), 8));
    CDSLogs->FieldByName("DsTpLog").SetAsString(tipo);
    CDSLogs->FieldByName("DsLog").SetAsString(Primeiros(CampoLog(linha, 3), 255));
    CDSLogs->Post();
  }
  CDSLogs->First();
}

void TfmConfiguraEC::CBMonitoraClick() {
  // Monitoring always goes back to today. The blocker stops the picker's change handler from
  // loading the log, so it is loaded only once, here.
  if (DTPDtLog->date() != QDate::currentDate()) {
    const QSignalBlocker bloqueio(DTPDtLog);
    DTPDtLog->setDate(QDate::currentDate());
    CarregaLog();
  }
  if (CBMonitora->isChecked())
    Timer1->start();
  else
    Timer1->stop();
}

void TfmConfiguraEC::IniciaLog() {
  {
    const QSignalBlocker bloqueio(DTPDtLog);
    DTPDtLog->setDate(QDate::currentDate());
  }
  Protegido([this] { CarregaLog(); });
}

bool TfmConfiguraEC::LinhaDeErro(int linha) const {
  const int coluna = DBGrid1->GetColumn("DsTpLog");
  // GetColumn gives a negative value when there is no DsTpLog column, and then no row counts as an
  // error.
  return coluna >= 0 && DBGrid1->Modelo()->TextAt(linha, coluna) == kErro;
}
