// The portable SQL dialect's rewriting of any text, for every driver, and the masking of
// a statement's literals, identifiers, comments and markers, which must give the text back.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "jovlib/sql/SqlMask.h"
#include "jovlib/sql/TraduzSQL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  static const sql::ColumnLookup colunas = [](const std::string&) {
    return std::vector<std::string>{"CODIGO", "NOME"};
  };
  for (const char* driver : {"FB", "PG", "Ora"}) {
    try {
      sql::TraduzSQL(texto, driver, colunas);
    } catch (const std::exception&) {
      // A statement that cannot be translated is reported, never a crash.
    }
  }
  sql::SqlMask mascara;
  if (mascara.Unmask(mascara.Mask(texto)) != texto) __builtin_trap();
  return 0;
}
