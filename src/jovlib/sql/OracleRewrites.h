#pragma once
// Rewrites that only Oracle needs, on a masked statement (see SqlMask).
#include <string>
#include <string_view>

#include "jovlib/sql/SqlDialect.h"
#include "jovlib/sql/SqlMask.h"

namespace sql {

// Oracle reads '' as NULL: comparisons with '' become IS NULL / IS NOT NULL tests. In an
// UPDATE or DELETE only the part from WHERE on is rewritten, so assignments keep their ''.
std::string EmptyStringTests(std::string_view s, SqlMask& mask);

// Oracle takes no AS before a table alias: ") AS name" loses its AS, unless a type follows
// (CAST((A-B) AS INTEGER)).
std::string DropAliasAs(std::string_view s);

// In a DISTINCT or GROUP BY query, alias.* becomes the alias's columns (BLOB and CLOB left
// out), which Oracle needs there. An alias whose table is unknown stays as written.
std::string ExpandAliasStar(std::string_view s, const SqlMask& mask, const ColumnLookup& columns);

}  // namespace sql
