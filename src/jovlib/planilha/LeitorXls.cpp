// .xls (BIFF) through libfreexl: values of the first worksheet.
#include <freexl.h>

#include <memory>

#include "jovlib/planilha/Planilha.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace planilha {

namespace {

struct FechaXls {
  void operator()(const void* h) const { freexl_close(h); }
};

// freexl gives dates as "YYYY-MM-DD", times as "HH:MM:SS", both as "YYYY-MM-DD HH:MM:SS".
double SerialDe(const std::string& texto) {
  int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  double serial = 0;
  if (std::sscanf(texto.c_str(), "%d-%d-%d %d:%d:%d", &a, &m, &d, &h, &n, &s) >= 3)
    serial = rtl::EncodeDate(a, m, d);
  else if (std::sscanf(texto.c_str(), "%d:%d:%d", &h, &n, &s) < 3)
    return 0;
  return serial + (h * 3600 + n * 60 + s) / 86400.0;
}

Celula Converte(const FreeXL_CellValue& v) {
  switch (v.type) {
    case FREEXL_CELL_INT:
      return Celula::DeNumero(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return Celula::DeNumero(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return Celula::DeTexto(v.value.text_value ? v.value.text_value : "");
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return Celula::DeData(SerialDe(v.value.text_value ? v.value.text_value : ""));
    default:
      return {};
  }
}

}  // namespace

Planilha LeXls(const std::string& arquivo) {
  const void* bruto = nullptr;
  if (freexl_open(arquivo.c_str(), &bruto) != FREEXL_OK || !bruto) {
    if (bruto) freexl_close(bruto);
    throw ErroPlanilha("Não foi possível abrir a planilha " + arquivo);
  }
  std::unique_ptr<const void, FechaXls> xls(bruto);
  unsigned int linhas = 0;
  unsigned short colunas = 0;
  if (freexl_select_active_worksheet(xls.get(), 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(xls.get(), &linhas, &colunas) != FREEXL_OK)
    throw ErroPlanilha("A planilha " + arquivo + " não tem folha legível");
  std::vector<CelulaPosicionada> celulas;
  for (unsigned int l = 0; l < linhas; ++l)
    for (unsigned short c = 0; c < colunas; ++c) {
      FreeXL_CellValue v;
      if (freexl_get_cell_value(xls.get(), l, c, &v) != FREEXL_OK)
        throw ErroPlanilha("Célula ilegível na planilha " + arquivo);
      celulas.push_back({static_cast<int>(l) + 1, static_cast<int>(c) + 1, Converte(v)});
    }
  return Planilha(celulas);
}

}  // namespace planilha
