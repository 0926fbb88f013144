#pragma once
// The grid's files: ";" text, XML, HTML, spreadsheet (.xlsx), word-processor document
// (ODF text), PDF, printing through the system's print command, and the ";" text import.
// Each export walks the dataset from its first record (the caller restores its place)
// and raises rtl::Exception with a message for the user when the file cannot be made.
#include <QFont>
#include <QImage>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "jovlib/data/DataSet.h"

namespace desktop {

// A column of the grid as the exports see it, in the grid's visual order.
struct ColunaGrade {
  int Indice = 0;  // field index
  std::string Campo;
  QString Titulo;
  int Largura = 0;
  bool Visivel = true;
};

// Writes an export's bytes to `arquivo`, replaced whole; anything there but a regular file
// (a FIFO, a folder) is refused with the cause.
void GravaArquivo(const std::string& arquivo, std::string_view conteudo);

// The name with `extensao` added when it does not hold it anywhere (case-sensitive).
std::string CompletaNome(const std::string& nome, const std::string& extensao);

// Every field: a line of field names, then one line per record, each value followed by
// ";", lines ended by CR LF, UTF-8 without byte-order mark.
void ExportaTexto(data::DataSet& ds, const std::string& arquivo);
// Root "DataSet", one "row" per record, one element per field named by the field.
void ExportaXML(data::DataSet& ds, const std::string& arquivo);
// A table with border 1: a header row of field names and one row per record.
void ExportaHTML(data::DataSet& ds, const std::string& arquivo);
// One sheet named after the file's name (31 characters), the visible columns with their
// titles in the first row; dates as dates, text fields as text, numbers to 5 decimals.
void ExportaPlanilha(data::DataSet& ds, const std::vector<ColunaGrade>& colunas,
                     const std::string& arquivo);
// An ODF text document holding one table: field names, then one row per record.
void ExportaDocumento(data::DataSet& ds, const std::string& arquivo);

struct CabecalhoPDF {
  QString Titulo;   // the owner form's caption
  QString Empresa;  // company name; empty: no company header
  QImage Logotipo;  // company logo
  QFont Fonte;      // the grid's font
  bool Paisagem = false;
};
// Every column, hidden ones too, on A4 pages; answers the number of pages (one for no records).
int ExportaPDF(data::DataSet& ds, const std::vector<ColunaGrade>& colunas,
               const std::string& arquivo, const CabecalhoPDF& cabecalho);

// Prints a file with the system's print command (an argument list, no shell).
void ImprimeArquivo(const std::string& arquivo);
// The print command ("lp" unless replaced, as tests do).
void SetComandoImpressao(const QString& programa);

struct ResultadoImportacao {
  int Importados = 0;
  // Line numbers (from 1) of data lines none of whose names is a field.
  std::vector<int> LinhasIgnoradas;
};
// Appends one record per data line of a ";" text whose first line names the fields;
// "*13*" in a value is a line break. A value that does not fit its field stops the
// import with the line's number in the message; earlier records stay.
ResultadoImportacao ImportaTexto(data::DataSet& ds, const std::string& arquivo);

}  // namespace desktop
