/*
 * Maps a driver identifier to its Dialect and builds the error raised for an unclosed macro.
 */
#include "jovlib/sql/SqlDialect.h"

namespace sql {

Dialect DialectOf(const std::string& driver) {
  if (driver == "FB") return Dialect::Firebird;
  if (driver == "Ora") return Dialect::Oracle;
  return Dialect::PostgreSQL;
}

SqlDialectError IncompleteMacro(const std::string& name) {
  return SqlDialectError("Macro incompleta.\r\n\r\n" + name + "\r\n\r\nImpossível continuar.");
}

}  // namespace sql
