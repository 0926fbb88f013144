/*
 * Rewrites a portable statement for one driver through a fixed series of text passes over a masked
 * copy. The SqlMask hides the literals, quoted identifiers, comments and parameter markers, so the
 * shared renamings and the per-driver steps see only code. The bracket, date, day and blob macros
 * come next. A leftover UDF_ name then aborts the translation before Unmask restores the hidden
 * text. The same mask goes to the steps that must read or emit literals.
 */
#include "jovlib/sql/TraduzSQL.h"

#include "jovlib/sql/BracketMacros.h"
#include "jovlib/sql/CallMacros.h"
#include "jovlib/sql/DateLiterals.h"
#include "jovlib/sql/OracleRewrites.h"
#include "jovlib/sql/SqlMask.h"
#include "jovlib/sql/SqlScan.h"

namespace sql {

// Lists the columns in COLUMN_ID order and leaves BLOB and CLOB columns out.
const char* const kColunasOracleSQL =
    "SELECT T.COLUMN_NAME AS NmCampo FROM USER_TAB_COLUMNS t\n"
    "WHERE t.TABLE_NAME = :TABELA\n"
    "AND Ltrim(Rtrim(T.DATA_TYPE)) NOT IN ('BLOB', 'CLOB')\n"
    "ORDER BY T.COLUMN_ID\n";

namespace {

// Applies the pairs in list order, each pass working on the output of the one before, so a later
// pair also sees text that an earlier pair produced.
std::string RenameAll(std::string s,
                      std::initializer_list<std::pair<const char*, const char*>> renames) {
  for (const auto& [from, to] : renames) s = ReplaceAllAnyCase(s, from, to);
  return s;
}

std::string CommonRenames(const std::string& s) {
  // Every pair below starts with UDF_, so without it nothing can match and the ten passes are
  // skipped.
  if (!ContainsAnyCase(s, "UDF_")) return s;
  return RenameAll(s, {{"UDF_LEN", "CHAR_LENGTH"},
                       {"UDF_TRIM", "TRIM"},
                       {"UDF_REPLACE", "REPLACE"},
                       {"UDF_DAY(", "EXTRACT(DAY FROM "},
                       {"UDF_MONTH(", "EXTRACT(MONTH FROM "},
                       {"UDF_YEAR(", "EXTRACT(YEAR FROM "},
                       {"UDF_TRUNC", "TRUNC"},
                       {"UDF_UPPER", "UPPER"},
                       {"UDF_STRIP", "REPLACE"},
                       {"UDF_ROUNDDEC", "ROUND"}});
}

std::string FirebirdSteps(std::string s) {
  s = MinutesBetween(s, Dialect::Firebird);
  return RenameAll(s,
                   {{"UDF_HOUR(", "EXTRACT(HOUR FROM "}, {"UDF_MINUTE(", "EXTRACT(MINUTE FROM "}});
}

bool HasPosition(const std::string& s) {
  return ContainsAnyCase(s, "POSITION(") || ContainsAnyCase(s, "POSITION (");
}

std::string OracleSteps(std::string s, SqlMask& mask, const ColumnLookup& columns) {
  s = EmptyStringTests(s, mask);
  // current_timestamp and current_time both end as current_timestamp.
  s = RenameAll(s, {{"current_date", "sysdate"},
                    {"current_timestamp", "current_time"},
                    {"current_time", "current_timestamp"},
                    {"char_length", "length"},
                    {"coalesce", "nvl"}});
  if (ContainsAnyCase(s, "UDF_")) s = ReplaceAllAnyCase(FirstNvl(s, "NVL"), "udf_copy", "substr");
  // AS is dropped before alias.* is expanded, and both only happen for statements containing
  // SELECT; the expansion gets the mask and asks `columns` for the table's list.
  if (ContainsAnyCase(s, "SELECT")) s = ExpandAliasStar(DropAliasAs(s), mask, columns);
  if (HasPosition(s)) s = Positions(s, Dialect::Oracle);
  return MinutesBetween(s, Dialect::Oracle);
}

std::string PostgresSteps(std::string s) {
  if (ContainsAnyCase(s, "UDF_"))
    s = ReplaceAllAnyCase(FirstNvl(s, "COALESCE"), "udf_copy", "SUBSTR");
  if (HasPosition(s)) s = Positions(s, Dialect::PostgreSQL);
  return MinutesBetween(s, Dialect::PostgreSQL);
}

std::string NonFirebirdSteps(std::string s, SqlMask& mask) {
  s = ReplaceAllAnyCase(s, "ASCII_CHAR", "CHR");
  return ToCharMacros(Substrings(s), mask);
}

void CheckUnknownFunctions(const std::string& s, const SqlMask& mask) {
  // Only the first UDF_ left in the code is reported. The search runs on the masked text, so a
  // UDF_ inside a literal or comment never counts. The name runs to the first non-word character
  // (UDF_HOUR( gives UDF_HOUR) and is unmasked for the message.
  const size_t at = FindAnyCase(s, "UDF_");
  if (at == npos) return;
  size_t end = at;
  while (end < s.size() && IsWordChar(s[end])) ++end;
  throw SqlDialectError("Função não reconhecida.\r\n\r\n" + mask.Unmask(Slice(s, at, end)) +
                        "\r\n\r\nImpossível continuar.");
}

}  // namespace

std::string TraduzSQL(const std::string& sql, const std::string& driver,
                      const ColumnLookup& columns) {
  SqlMask mask;
  const Dialect dialect = DialectOf(driver);
  std::string s = ReplaceAllAnyCase(mask.Mask(sql), "DESCENDING", "DESC");
  s = CommonRenames(s);
  // The Firebird, Oracle and PostgreSQL steps are chosen by a substring of the driver name, after
  // CommonRenames has already turned the shared UDF_ macros into plain functions.
  if (driver.find("FB") != std::string::npos) s = FirebirdSteps(s);
  if (driver.find("Ora") != std::string::npos) s = OracleSteps(s, mask, columns);
  if (driver.find("PG") != std::string::npos) s = PostgresSteps(s);
  if (driver != "FB") s = NonFirebirdSteps(s, mask);
  s = BracketMacros(s, mask, dialect);
  // Date literals keep their written form on Firebird; for the others the call rewrites s in
  // place.
  if (dialect != Dialect::Firebird) RewriteDateLiterals(s, mask, dialect);
  s = BlobMacros(WeekDays(DaySpans(s, mask), mask, dialect), dialect);
  CheckUnknownFunctions(s, mask);
  return mask.Unmask(s);
}

}  // namespace sql
