// The grid's export, print and import actions: file choice, messages, busy cursor, and
// the return to the record the grid stood on.
#include <QApplication>

#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovTable.h"
#include "jovlib/desktop/Mensagens.h"

namespace desktop {
namespace {

// Caption of every message from the exports.
const QString kTitulo = QStringLiteral("Quildor ERP");
const QString kConcluida = QStringLiteral("Exportação concluída com sucesso.");
const QString kFalhou = QStringLiteral("A exportação não pôde ser concluída.");

// Sets the wait cursor for its scope and restores it when the scope ends, exceptions included.
struct CursorOcupado {
  CursorOcupado() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~CursorOcupado() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Runs one export with the wait cursor and turns an exception into an error message; answers false
// then.
bool TJovDBGrid::Exportacao(const std::function<void()>& trabalho, const QString& erro) {
  data::DataSet* ds = DataSet();
  // Exports walk the dataset from its first record, so the current record number is kept to return
  // to afterwards.
  const int recNo = ds->RecNo();
  bool ok = true;
  {
    CursorOcupado cursor;
    try {
      trabalho();
    } catch (const std::exception& e) {
      ok = false;
      // A record left in edit or insert by the failed work is cancelled before the message.
      if (ds->State() != data::DataSetState::Browse) ds->Cancel();
      // The wait cursor is lifted while the message box is up and set again after, so the
      // CursorOcupado destructor still balances one set with one restore.
      QApplication::restoreOverrideCursor();
      MostraMensagem(this, QMessageBox::Critical, kTitulo,
                     erro + QLatin1Char('\r') + QString::fromStdString(e.what()));
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
  }
  // Runs on success and failure alike.
  IrParaRegistro(recNo);
  return ok;
}

void TJovDBGrid::ExpTXT() {
  data::DataSet* ds = DataSet();
  // With no dataset or no records nothing is exported and no dialog is shown.
  if (!ds || ds->IsEmpty()) return;
  QString nome = EscolheArquivo(true, QString());
  if (nome.isEmpty()) return;
  // The extension is added only when the name holds it nowhere; "dados.txt.bak" keeps its name.
  std::string arquivo = CompletaNome(nome.toStdString(), ".txt");
  if (Exportacao([&] { ExportaTexto(*ds, arquivo); }, kFalhou))
    MostraMensagem(this, QMessageBox::Information, kTitulo, kConcluida);
}

void TJovDBGrid::ExpXML() {
  data::DataSet* ds = DataSet();
  if (!ds || ds->IsEmpty()) return;
  QString nome = EscolheArquivo(true, QString());
  if (nome.isEmpty()) return;
  std::string arquivo = CompletaNome(nome.toStdString(), ".xml");
  if (Exportacao([&] { ExportaXML(*ds, arquivo); }, kFalhou))
    MostraMensagem(this, QMessageBox::Information, kTitulo, kConcluida);
}

void TJovDBGrid::ExpHTML() {
  data::DataSet* ds = DataSet();
  if (!ds || ds->IsEmpty()) return;
  QString nome = EscolheArquivo(true, QString());
  if (nome.isEmpty()) return;
  std::string arquivo = CompletaNome(nome.toStdString(), ".htm");
  if (Exportacao([&] { ExportaHTML(*ds, arquivo); }, kFalhou))
    MostraMensagem(this, QMessageBox::Information, kTitulo, kConcluida);
}

void TJovDBGrid::ExpXLS() {
  data::DataSet* ds = DataSet();
  if (!ds || ds->IsEmpty()) return;
  QString nome = EscolheArquivo(true, QString());
  if (nome.isEmpty()) return;
  std::string arquivo = CompletaNome(nome.toStdString(), ".xlsx");
  // The spreadsheet uses the grid's columns (visibility, titles, order); the other text formats
  // use every field.
  std::vector<ColunaGrade> colunas = Colunas();
  if (Exportacao([&] { ExportaPlanilha(*ds, colunas, arquivo); }, kFalhou))
    MostraMensagem(this, QMessageBox::Information, kTitulo, kConcluida);
}

void TJovDBGrid::ExpDOC() {
  data::DataSet* ds = DataSet();
  if (!ds || ds->IsEmpty()) return;
  // 64 or more fields are refused before the file dialog; 63 passes.
  if (ds->FieldCount() >= 64) {
    MostraMensagem(this, QMessageBox::Information, kTitulo,
                   QStringLiteral("A grade possui %1 colunas.\rÉ possível exportar no máximo 63 "
                                  "colunas para o Word.")
                       .arg(ds->FieldCount()));
    return;
  }
  QString nome = EscolheArquivo(true, QString());
  if (nome.isEmpty()) return;
  std::string arquivo = CompletaNome(nome.toStdString(), ".odt");
  if (Exportacao([&] { ExportaDocumento(*ds, arquivo); }, kFalhou))
    MostraMensagem(this, QMessageBox::Information, kTitulo, kConcluida);
}

void TJovDBGrid::ExpPDF(bool pbPaisagem, bool imprimir) {
  data::DataSet* ds = DataSet();
  // Only an active dataset is required; an empty one still gives a PDF.
  if (!ds || !ds->Active()) return;
  QString nome = EscolheArquivo(true, QStringLiteral("pdf"));
  if (nome.isEmpty()) return;
  CabecalhoPDF cab;
  cab.Titulo = window()->windowTitle();
  cab.Fonte = font();
  cab.Paisagem = pbPaisagem;
  // Company name and logo come from vEmpresa when it is active and has those fields; otherwise the
  // header goes without them.
  if (vEmpresa && vEmpresa->Active()) {
    if (data::Field* f = vEmpresa->FindField("EMP_NOME"))
      cab.Empresa = QString::fromStdString(f->AsString());
    if (data::Field* f = vEmpresa->FindField("EMP_LOGO"))
      cab.Logotipo = QImage::fromData(QByteArray::fromStdString(f->AsString()));
  }
  std::vector<ColunaGrade> colunas = Colunas();
  const std::string arquivo = nome.toStdString();
  if (!Exportacao(
          [&] {
            ExportaPDF(*ds, colunas, arquivo, cab);
            // Printing runs inside the same guarded work, so a print failure shows the same error
            // message and the success message is skipped.
            if (imprimir) ImprimeArquivo(arquivo);
          },
          QStringLiteral("O PDF não pôde ser gerado ou impresso.")))
    return;
  MostraMensagem(this, QMessageBox::Information, kTitulo,
                 QStringLiteral("PDF gerado com sucesso."));
}

void TJovDBGrid::ImportarTXT() {
  // Import needs a ClientDataSet; other datasets do nothing.
  auto* cds = dynamic_cast<data::ClientDataSet*>(DataSet());
  if (!cds || !cds->Active()) return;
  QString nome = EscolheArquivo(false, QString());
  if (nome.isEmpty()) return;
  // Existing records are emptied only when there are some and the user answers yes.
  if (!cds->IsEmpty() &&
      Pergunta(this, QStringLiteral("Importação de dados"),
               QStringLiteral("Deseja limpar os dados antes de prosseguir com a importação?")))
    cds->EmptyDataSet();
  ResultadoImportacao r;
  bool ok = true;
  {
    CursorOcupado cursor;
    try {
      r = ImportaTexto(*cds, nome.toStdString());
    } catch (const std::exception& e) {
      ok = false;
      QApplication::restoreOverrideCursor();
      MostraMensagem(this, QMessageBox::Critical, QStringLiteral("Importação de dados"),
                     QStringLiteral("A importação não pôde ser concluída.\r") +
                         QString::fromStdString(e.what()));
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
  }
  // The grid is refreshed even after a failure, since records posted before the failing line stay
  // in the dataset.
  Atualiza();
  if (ok && !r.LinhasIgnoradas.empty()) {
    QStringList linhas;
    for (int n : r.LinhasIgnoradas) linhas << QString::number(n);
    MostraMensagem(this, QMessageBox::Warning, QStringLiteral("Importação de dados"),
                   QStringLiteral("%1 registro(s) importado(s). Linhas sem nenhuma coluna da "
                                  "grade, não importadas: %2.")
                       .arg(r.Importados)
                       .arg(linhas.join(QStringLiteral(", "))));
  }
}

}  // namespace desktop
