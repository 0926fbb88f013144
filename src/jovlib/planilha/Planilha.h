#pragma once
// The first worksheet of a spreadsheet file (.xlsx or .xls) as a grid of values: the used
// range, rows and columns counted from 1 at its top-left cell.
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/FormatSettings.h"
#include "rtl/UniqueFd.h"

namespace planilha {

class ErroPlanilha : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TipoCelula { Vazia, Texto, Numero, Data };

struct Celula {
  TipoCelula Tipo = TipoCelula::Vazia;
  std::string Valor;  // Texto
  double Numero = 0;  // Numero; Data as a day serial (days since 30/12/1899)

  static Celula DeTexto(std::string texto) { return {TipoCelula::Texto, std::move(texto), 0}; }
  static Celula DeNumero(double n) { return {TipoCelula::Numero, {}, n}; }
  static Celula DeData(double serial) { return {TipoCelula::Data, {}, serial}; }

  bool Vazia() const {
    return Tipo == TipoCelula::Vazia || (Tipo == TipoCelula::Texto && Valor.empty());
  }
  // The value as text: numbers in `fs`'s format, dates as date (and time when it has one).
  std::string Texto(const rtl::FormatSettings& fs = rtl::DefaultFormatSettings()) const;
  // The value as a number: empty gives 0; text is read in `fs`'s format and raises
  // rtl::EConvertError when it is no number.
  double Real(const rtl::FormatSettings& fs = rtl::DefaultFormatSettings()) const;
  // The value as a whole number (rounded); raises rtl::EConvertError like Real.
  long long Inteiro(const rtl::FormatSettings& fs = rtl::DefaultFormatSettings()) const;
};

// The largest sheet a file may describe (as the spreadsheet programs have it: rows
// 1 to 1048576, columns A to XFD), the most bytes read from one part of an .xlsx, and the
// most memory a read may hold (texts, cells, the XML parser's own).
inline constexpr int kMaxLinhas = 1048576;
inline constexpr int kMaxColunas = 16384;
inline constexpr size_t kMaxBytesParte = 128u << 20;
inline constexpr size_t kMaxBytesMemoria = 256u << 20;

// A value at its 1-based sheet position (row 1 is the sheet's first row, column 1 "A").
struct CelulaPosicionada {
  int Linha = 0, Coluna = 0;
  Celula Valor;
};

class Planilha {
 public:
  Planilha() = default;
  // The used range is the smallest rectangle holding every non-empty cell; only the
  // non-empty cells are kept, so far-apart cells cost no memory between them. Of two
  // values at one position the later holds. Raises ErroPlanilha for a position outside
  // the sheet's bounds.
  explicit Planilha(std::vector<CelulaPosicionada> celulas);
  int Linhas() const { return linhas_; }
  int Colunas() const { return colunas_; }
  // The cell at a 1-based position of the used range; empty outside it.
  const Celula& At(int linha, int coluna) const;

 private:
  std::vector<CelulaPosicionada> celulas_;  // by row, then column; sheet positions
  int linha0_ = 1, coluna0_ = 1, linhas_ = 0, colunas_ = 0;
};

// Reads the first worksheet; the kind is told by the file's first bytes (zip: .xlsx,
// compound document: .xls). Raises ErroPlanilha, naming the file.
Planilha LePlanilha(const std::string& arquivo);
Planilha LeXlsx(const std::string& arquivo);
Planilha LeXls(const std::string& arquivo);

// The user's file opened for reading without waiting (rtl::OpenFileToRead): anything but
// a regular file is refused at once. Raises ErroPlanilha naming the file and the cause.
rtl::UniqueFd AbrePlanilha(const std::string& arquivo);
// The readers of a file already opened; `arquivo` names it in errors.
Planilha LeXlsx(const std::string& arquivo, rtl::UniqueFd fd);
Planilha LeXls(const std::string& arquivo, const rtl::UniqueFd& fd);

}  // namespace planilha
