#pragma once
// The portable SQL dialect: statements are written once, in Firebird SQL plus a set of
// macros, and rewritten for the connection's driver right before they run.
//
//   std::string sql = sql::TraduzSQL(portable, "PG");
//
// Drivers: "FB" (Firebird), "Ora" (Oracle), "PG" (PostgreSQL). The macros:
//   UDF_LEN UDF_TRIM UDF_REPLACE UDF_DAY( UDF_MONTH( UDF_YEAR( UDF_TRUNC UDF_UPPER UDF_STRIP
//   UDF_ROUNDDEC (plain renamings); UDF_MINUTESBETWEEN(a,b); UDF_HOUR(x) UDF_MINUTE(x)
//   UDF_DAYNAME(x); UDF_NVL(x) and udf_copy (Oracle, PostgreSQL); UDF_DAYSPAN(a, b)
//   UDF_DAYSBETWEEN(a, b) UDF_WEEKDAY(x); JOV_BLOB(x) / dbms_lob.substr(x);
//   LIST[e, 's', o] HORA[x,f] WEEK_NUMBER[x] FIRST[(select) alias, 'E'|'I', n];
//   POSITION(a, b) / POSITION(a IN b); SUBSTRING(x FROM a FOR b); ASCII_CHAR;
//   DESCENDING; date literals 'MM/DD/YYYY' and 'MM/DD/YYYY HH:NN:SS'.
// On Oracle also: comparisons with '' become NULL tests, AS before aliases is dropped,
// alias.* is expanded in grouped queries (through `columns`), current_date and
// current_time and a few functions are renamed.
//
// The rewriting works on the statement's code only: quoted literals ('...' with ''),
// quoted identifiers ("..."), comments and :PARAM markers pass through unchanged. The
// exceptions are a literal that is wholly a portable date, which takes the driver's form,
// and a literal that is wholly 'HORA[x,f]', which becomes the time text it describes.
// Translate the text as the caller wrote it, never a translation again: on Oracle that
// would swap day and month back.
#include <string>

#include "jovlib/sql/SqlDialect.h"

namespace sql {

// The statement for `driver`. Throws SqlDialectError for an unknown "UDF_" function or an
// unclosed macro ("Função não reconhecida." / "Macro incompleta.", two CR LF, the name, two
// CR LF, "Impossível continuar."), rtl::EConvertError for a HORA flag that is no Boolean.
// `columns` is asked only on Oracle, for alias.* in DISTINCT or GROUP BY queries; without it
// alias.* stays as written.
std::string TraduzSQL(const std::string& sql, const std::string& driver,
                      const ColumnLookup& columns = {});

// The statement that reads a table's columns for `columns` on Oracle, with the table name
// (upper case) bound to :TABELA; the column comes back as NMCAMPO.
extern const char* const kColunasOracleSQL;

}  // namespace sql
