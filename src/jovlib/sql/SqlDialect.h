#pragma once
// Types shared by the steps of the portable SQL dialect.
#include <functional>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"

namespace sql {

// The target of a translation, from the connection's driver identifier ("FB", "Ora", "PG").
enum class Dialect { Firebird, Oracle, PostgreSQL };

// "FB" and "Ora" exactly; every other identifier gets the PostgreSQL forms.
Dialect DialectOf(const std::string& driver);

// Columns of an Oracle table in column order, BLOB and CLOB columns left out; used to expand
// alias.* in grouped queries. Empty when the table is unknown.
using ColumnLookup = std::function<std::vector<std::string>(const std::string& table)>;

// A statement that cannot be translated: an unknown "UDF_" function, an unclosed macro.
class SqlDialectError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The error for a macro whose brackets or parentheses are not closed.
SqlDialectError IncompleteMacro(const std::string& name);

}  // namespace sql
