/*
 * Writes a dataset to files and reads a ";" text file back into one. Each export builds its whole
 * content in memory (a string, a pugixml document, a QTextDocument, or a spreadsheet in a private
 * temporary folder) and hands the bytes to GravaArquivo, so a failure before that point writes
 * nothing to the target. The spreadsheet is first read back from its temporary file. Errors are
 * raised as rtl::Exception with a user message. Printing runs the replaceable print command on a
 * file, and the import detects the file's encoding, matches the header line to field names and
 * appends one record per data line.
 */
#include "jovlib/desktop/JovDBGridExportacao.h"

#include <xlsxwriter.h>

#include <QBuffer>
#include <QFileInfo>
#include <QProcess>
#include <QStringConverter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <pugixml.hpp>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

// Function-local static so the command can be replaced at run time by SetComandoImpressao before
// any print.
QString& ComandoImpressao() {
  static QString programa = QStringLiteral("lp");
  return programa;
}

// Escapes the four characters that would break HTML element text; all other bytes, UTF-8 ones
// included, pass unchanged.
std::string EscapaHTML(const std::string& texto) {
  std::string out;
  for (char c : texto) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Checks a field name as an XML element name: first a letter, "_" or a non-ASCII byte, then
// letters, digits, "_", "-", "." or non-ASCII bytes; "2COL" and "A B" fail.
bool NomeXMLValido(const std::string& nome) {
  if (nome.empty()) return false;
  unsigned char c0 = static_cast<unsigned char>(nome[0]);
  // unsigned char keeps bytes of UTF-8 names, 0x80 and above, out of the negative range that
  // isalpha cannot take, and lets them pass.
  if (!(std::isalpha(c0) || c0 == '_' || c0 >= 0x80)) return false;
  for (unsigned char c : nome)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80)) return false;
  // Names beginning with "xml", as rtl::StartsText matches them, are refused since XML reserves
  // them.
  return !rtl::StartsText("xml", nome);
}

bool EhTexto(data::FieldType t) {
  return t == data::FieldType::String || t == data::FieldType::FixedChar ||
         t == data::FieldType::Memo;
}

bool EhData(data::FieldType t) {
  return t == data::FieldType::Date || t == data::FieldType::DateTime;
}

// The sheet's name: the file name's first 31 characters, without the characters that
// sheet names cannot hold.
std::string NomePlanilha(const std::string& arquivo) {
  // rtl::Copy counts from 1, so this takes characters 1 to 31 of the bare file name.
  std::string nome =
      rtl::Copy(QFileInfo(QString::fromStdString(arquivo)).fileName().toStdString(), 1, 31);
  for (char& c : nome)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
  // An empty name falls back to "Plan1".
  return nome.empty() ? "Plan1" : nome;
}

// One line of the import: pieces between separators, the rest only when not empty.
std::vector<std::string> Pedacos(const std::string& linha) {
  std::vector<std::string> out = rtl::Split(linha, ';');
  // Only one trailing empty piece is dropped: "a;b;" gives a and b, while "a;;b" keeps the empty
  // middle value.
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// A folder of its own in the system's temporary folder, removed with what it holds.
struct PastaTemporaria {
  PastaTemporaria() {
    std::string modelo = (std::filesystem::temp_directory_path() / "jovplanilha.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; on failure caminho stays empty, which ExportaPlanilha
    // checks, and the destructor removes nothing.
    if (::mkdtemp(modelo.data())) caminho = modelo;
  }
  ~PastaTemporaria() {
    std::error_code ec;
    if (!caminho.empty()) std::filesystem::remove_all(caminho, ec);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  std::string caminho;
};

std::string LeTexto(const std::string& arquivo) {
  std::string lido;
  if (!rtl::ReadFileText(arquivo, lido))
    throw rtl::Exception("Não foi possível ler o arquivo " + arquivo + ": " +
                         rtl::FileErrorText(errno) + ".");
  QByteArray bytes = QByteArray::fromStdString(lido);
  // A byte-order mark decides the encoding when there is one.
  if (auto enc = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*enc);  // drops the byte-order mark
    return QString(decoder(bytes)).toStdString();
  }
  std::string texto = bytes.toStdString();
  // Without a mark, valid UTF-8 is kept as it is and anything else is read as Windows-1252.
  return rtl::IsValidUtf8(texto) ? texto : rtl::Cp1252ToUtf8(texto);
}

}  // namespace

void GravaArquivo(const std::string& arquivo, std::string_view conteudo) {
  // errno is cleared so the message names a cause only when the write set one.
  errno = 0;
  if (!rtl::WriteFileAtomic(arquivo, conteudo, 0644))
    throw rtl::Exception("Não foi possível gravar o arquivo " + arquivo +
                         (errno != 0 ? ": " + rtl::FileErrorText(errno) : std::string()) + ".");
}

std::string CompletaNome(const std::string& nome, const std::string& extensao) {
  // The search is anywhere in the name, not just at its end.
  return nome.find(extensao) == std::string::npos ? nome + extensao : nome;
}

void ExportaTexto(data::DataSet& ds, const std::string& arquivo) {
  std::string out;
  for (int i = 0; i < ds.FieldCount(); ++i) out += ds.Fields(i).FieldName() + ";";
  out += "\r\n";
  for (ds.First(); !ds.Eof(); ds.Next()) {
    // Each value is followed by ";", so a line ends in ";" before CR LF, which Pedacos drops on
    // import.
    for (int i = 0; i < ds.FieldCount(); ++i) out += ds.Fields(i).AsString() + ";";
    out += "\r\n";
  }
  GravaArquivo(arquivo, out);
}

void ExportaXML(data::DataSet& ds, const std::string& arquivo) {
  // All names are checked before any output, so a bad name writes no file.
  for (int i = 0; i < ds.FieldCount(); ++i)
    if (!NomeXMLValido(ds.Fields(i).FieldName()))
      throw rtl::Exception("O nome de coluna " + ds.Fields(i).FieldName() +
                           " não serve de elemento XML.");
  pugi::xml_document doc;
  pugi::xml_node raiz = doc.append_child("DataSet");
  for (ds.First(); !ds.Eof(); ds.Next()) {
    pugi::xml_node row = raiz.append_child("row");
    for (int i = 0; i < ds.FieldCount(); ++i)
      row.append_child(ds.Fields(i).FieldName().c_str())
          .text()
          .set(ds.Fields(i).AsString().c_str());
  }
  std::ostringstream texto;
  doc.save(texto, "  ", pugi::format_default, pugi::encoding_utf8);
  GravaArquivo(arquivo, texto.str());
}

void ExportaHTML(data::DataSet& ds, const std::string& arquivo) {
  std::string out = "<TABLE BORDER=1>\r\n<TR>";
  for (int i = 0; i < ds.FieldCount(); ++i)
    out += "<TH>" + EscapaHTML(ds.Fields(i).FieldName()) + "</TH>";
  out += "</TR>\r\n";
  for (ds.First(); !ds.Eof(); ds.Next()) {
    out += "<TR>";
    for (int i = 0; i < ds.FieldCount(); ++i)
      out += "<TD>" + EscapaHTML(ds.Fields(i).AsString()) + "</TD>";
    out += "</TR>\r\n";
  }
  out += "</TABLE>\r\n";
  GravaArquivo(arquivo, out);
}

void ExportaPlanilha(data::DataSet& ds, const std::vector<ColunaGrade>& colunas,
                     const std::string& arquivo) {
  // The library writes a path of its own choosing: a private one, then copied whole.
  PastaTemporaria pasta;
  const std::string temporario = pasta.caminho + "/planilha.xlsx";
  // A failed temporary folder leaves wb null and raises before any writing.
  lxw_workbook* wb = pasta.caminho.empty() ? nullptr : workbook_new(temporario.c_str());
  if (!wb) throw rtl::Exception("Não foi possível criar o arquivo " + arquivo + ".");
  lxw_worksheet* ws = workbook_add_worksheet(wb, NomePlanilha(arquivo).c_str());
  lxw_format* fData = workbook_add_format(wb);
  format_set_num_format(fData, "dd/mm/yyyy");
  lxw_format* fTexto = workbook_add_format(wb);
  format_set_num_format(fTexto, "@");
  std::vector<size_t> larguras;
  // ws is tested in the loop so a failed add_worksheet writes nothing; it is reported after the
  // workbook is closed.
  for (ds.First(); ws && !ds.Eof(); ds.Next()) {
    // The record number is the sheet row; the titles are written to row 0 after the loop.
    lxw_row_t row = static_cast<lxw_row_t>(ds.RecNo());
    lxw_col_t col = 0;
    for (const ColunaGrade& c : colunas) {
      if (!c.Visivel) continue;
      data::Field& f = ds.Fields(c.Indice);
      std::string texto = f.AsString();
      rtl::TDateTime d = 0;
      double numero = 0;
      // A date field whose text parses to a positive date is written as a number with the
      // dd/mm/yyyy format; empty or unparseable dates stay text.
      if (EhData(f.DataType()) && !rtl::Trim(texto).empty() && rtl::TryStrToDateTime(texto, d) &&
          d > 0)
        worksheet_write_number(ws, row, col, d, fData);
      else if (EhData(f.DataType()))
        worksheet_write_string(ws, row, col, texto.c_str(), nullptr);
      else if (EhTexto(f.DataType()))
        worksheet_write_string(ws, row, col, texto.c_str(), fTexto);
      else if (rtl::TryStrToFloat(texto, numero))
        worksheet_write_number(ws, row, col, std::round(numero * 1e5) / 1e5, nullptr);
      else
        worksheet_write_string(ws, row, col, texto.c_str(), nullptr);
      if (larguras.size() <= col) larguras.resize(col + 1, 0);
      // Width in characters, by rtl::Length: the longest value per sheet column.
      larguras[col] = std::max(larguras[col], static_cast<size_t>(rtl::Length(texto)));
      ++col;
    }
  }
  lxw_col_t col = 0;
  for (const ColunaGrade& c : colunas) {
    if (!c.Visivel || !ws) continue;
    std::string titulo = c.Titulo.toStdString();
    worksheet_write_string(ws, 0, col, titulo.c_str(), nullptr);
    size_t largura = std::max(col < larguras.size() ? larguras[col] : 0,
                              static_cast<size_t>(rtl::Length(titulo)));
    // Width is the longer of values and title plus 2, capped at 80: a 10-character title over
    // 30-character values gives 32.
    worksheet_set_column(ws, col, col, std::min<double>(largura + 2, 80), nullptr);
    ++col;
  }
  // The workbook is closed before the checks below so it is freed on every path.
  lxw_error erro = workbook_close(wb);
  if (!ws) throw rtl::Exception("Não foi possível criar a planilha de " + arquivo + ".");
  if (erro != LXW_NO_ERROR)
    throw rtl::Exception("Não foi possível gravar o arquivo " + arquivo + ": " +
                         lxw_strerror(erro));
  std::string bytes;
  // The finished file is read back whole and written through GravaArquivo like the other exports.
  if (!rtl::ReadFileText(temporario, bytes))
    throw rtl::Exception("Não foi possível gravar o arquivo " + arquivo + ".");
  GravaArquivo(arquivo, bytes);
}

void ExportaDocumento(data::DataSet& ds, const std::string& arquivo) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  QTextTableFormat formato;
  formato.setBorder(1);
  formato.setCellPadding(2);
  formato.setCellSpacing(0);
  formato.setHeaderRowCount(1);
  // insertTable needs at least one column, so a dataset with no fields still gets one.
  QTextTable* tabela = cursor.insertTable(1, std::max(ds.FieldCount(), 1), formato);
  for (int i = 0; i < ds.FieldCount(); ++i)
    tabela->cellAt(0, i).firstCursorPosition().insertText(
        QString::fromStdString(ds.Fields(i).FieldName()));
  for (ds.First(); !ds.Eof(); ds.Next()) {
    tabela->appendRows(1);
    // The newly appended row is the last one.
    int linha = tabela->rows() - 1;
    for (int i = 0; i < ds.FieldCount(); ++i)
      tabela->cellAt(linha, i).firstCursorPosition().insertText(
          QString::fromStdString(ds.Fields(i).AsString()));
  }
  QBuffer bytes;
  bytes.open(QIODevice::WriteOnly);
  // Written to memory first, so a failed write leaves the target untouched.
  QTextDocumentWriter writer(&bytes, "odf");
  if (!writer.write(&doc))
    throw rtl::Exception("Não foi possível gravar o arquivo " + arquivo + ".");
  GravaArquivo(arquivo, std::string_view(bytes.data().constData(), bytes.data().size()));
}

void SetComandoImpressao(const QString& programa) {
  ComandoImpressao() = programa;
}

void ImprimeArquivo(const std::string& arquivo) {
  QProcess processo;
  // An absolute path never reads as an option of the command.
  processo.start(ComandoImpressao(),
                 {QFileInfo(QString::fromStdString(arquivo)).absoluteFilePath()});
  // Ten seconds to start, then up to a minute to finish; a non-zero exit raises with the command's
  // error output.
  if (!processo.waitForStarted(10000))
    throw rtl::Exception("Não foi possível executar o comando de impressão " +
                         ComandoImpressao().toStdString() + ".");
  processo.waitForFinished(60000);
  if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0)
    throw rtl::Exception(
        "A impressão falhou: " +
        QString::fromLocal8Bit(processo.readAllStandardError()).trimmed().toStdString());
}

ResultadoImportacao ImportaTexto(data::DataSet& ds, const std::string& arquivo) {
  // CR LF becomes LF before splitting; a lone CR left inside a line is removed below.
  std::string texto = rtl::StringReplace(LeTexto(arquivo), "\r\n", "\n");
  std::vector<std::string> linhas = rtl::Split(texto, '\n');
  ResultadoImportacao r;
  if (linhas.empty()) return r;
  std::vector<data::Field*> campos;
  // Header names are trimmed and looked up; an unknown name gives a null entry whose column is
  // skipped on every line.
  for (const std::string& nome : Pedacos(rtl::TrimRight(linhas[0])))
    campos.push_back(ds.FindField(rtl::Trim(nome)));
  for (size_t n = 1; n < linhas.size(); ++n) {
    const std::string linha = rtl::StringReplace(linhas[n], "\r", "");
    // Blank lines are skipped without being counted as ignored.
    if (rtl::Trim(linha).empty()) continue;
    std::vector<std::string> valores = Pedacos(linha);
    ds.Append();
    bool algum = false;
    try {
      // Values beyond the header's names, and names beyond the line's values, are ignored.
      for (size_t k = 0; k < valores.size() && k < campos.size(); ++k) {
        if (!campos[k]) continue;
        campos[k]->SetAsString(rtl::StringReplace(valores[k], "*13*", "\r\n"));
        algum = true;
      }
    } catch (const std::exception& e) {
      // The half-filled record is cancelled while records posted from earlier lines remain; line
      // numbers count from 1 with the header, so the first data line is 2.
      ds.Cancel();
      throw rtl::Exception("Linha " + std::to_string(n + 1) + ": " + e.what());
    }
    // A line that set no field, such as one whose columns are all unknown, is cancelled and
    // listed.
    if (algum) {
      ds.Post();
      ++r.Importados;
    } else {
      ds.Cancel();
      r.LinhasIgnoradas.push_back(static_cast<int>(n + 1));
    }
  }
  return r;
}

}  // namespace desktop
