/*
 * Checks marker parsing against a table of statements. Each entry holds its expected Firebird
 * text, PostgreSQL text and distinct names. Further tests check that every occurrence is numbered
 * on its own and that the PostgreSQL-only literal forms are skipped. Both placeholder styles must
 * report the same names in the same order.
 */
#include "jovlib/db/drivers/NamedParams.h"

#include <gtest/gtest.h>

namespace db::drivers {
namespace {

struct Case {
  const char* sql;
  const char* firebird;
  const char* postgres;
  std::vector<std::string> names;  // distinct, in order of first use
};

TEST(NamedParams, MarkersBecomePlaceholdersOutsideLiteralsAndComments) {
  // The cases cover names that differ only in case, doubled quotes inside literals, quoted
  // identifiers, both comment kinds, a cast, '$' inside names, a colon inside a time literal, a
  // space after the colon and a literal left open.
  const Case cases[] = {
      {"SELECT * FROM T WHERE A = :A AND B = :b",
       "SELECT * FROM T WHERE A = ? AND B = ?",
       "SELECT * FROM T WHERE A = $1 AND B = $2",
       {"A", "b"}},
      {"INSERT INTO T VALUES (:X, :Y, :x)",
       "INSERT INTO T VALUES (?, ?, ?)",
       "INSERT INTO T VALUES ($1, $2, $3)",
       {"X", "Y"}},
      {"SELECT ':NO', 'it''s :NO' FROM T WHERE A=:YES",
       "SELECT ':NO', 'it''s :NO' FROM T WHERE A=?",
       "SELECT ':NO', 'it''s :NO' FROM T WHERE A=$1",
       {"YES"}},
      {"SELECT \"a:NO\" FROM T -- :NO\nWHERE A = :P /* :NO */",
       "SELECT \"a:NO\" FROM T -- :NO\nWHERE A = ? /* :NO */",
       "SELECT \"a:NO\" FROM T -- :NO\nWHERE A = $1 /* :NO */",
       {"P"}},
      {"SELECT X::int, :V FROM T", "SELECT X::int, ? FROM T", "SELECT X::int, $1 FROM T", {"V"}},
      {"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE X = :R$1",
       "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE X = ?",
       "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE X = $1",
       {"R$1"}},
      {"SELECT 'x' || :A, '10:30' FROM T WHERE D = :D_1",
       "SELECT 'x' || ?, '10:30' FROM T WHERE D = ?",
       "SELECT 'x' || $1, '10:30' FROM T WHERE D = $2",
       {"A", "D_1"}},
      {"SELECT : A, 'open :NO", "SELECT : A, 'open :NO", "SELECT : A, 'open :NO", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto fb = ParseNamedParams(c.sql, PlaceholderStyle::QuestionMark);
    auto pg = ParseNamedParams(c.sql, PlaceholderStyle::Numbered);
    EXPECT_EQ(fb.Text, c.firebird);
    EXPECT_EQ(pg.Text, c.postgres);
    // The style changes only the placeholder text, never which markers are found.
    EXPECT_EQ(pg.Names, fb.Names);
    // ParamNames folds names case-insensitively: in the second case ":x" merges into "X".
    EXPECT_EQ(ParamNames(c.sql), c.names);
  }
}

TEST(NamedParams, EveryOccurrenceGetsItsOwnPlaceholder) {
  auto pg =
      ParseNamedParams("UPDATE T SET A = :V, B = :W WHERE C = :v", PlaceholderStyle::Numbered);
  EXPECT_EQ(pg.Text, "UPDATE T SET A = $1, B = $2 WHERE C = $3");
  // Names keep their spelling and are repeated once per occurrence, unlike ParamNames.
  EXPECT_EQ(pg.Names, (std::vector<std::string>{"V", "W", "v"}));
}

TEST(NamedParams, PostgresDollarQuotesAndEscapeStringsAreSkipped) {
  // In the C++ literal "\\" is one backslash, so E'it\' :NO' is a single escape string whose inner
  // quote is hidden.
  auto pg = ParseNamedParams("SELECT $$ :NO $$, $t$ :NO $t$, E'it\\' :NO', :YES",
                             PlaceholderStyle::Numbered);
  EXPECT_EQ(pg.Text, "SELECT $$ :NO $$, $t$ :NO $t$, E'it\\' :NO', $1");
  // ParamNames parses in the Numbered style too, so it skips the same literals.
  EXPECT_EQ(ParamNames("SELECT $$ :NO $$, $t$ :NO $t$, E'it\\' :NO', :YES"),
            std::vector<std::string>{"YES"});
}

}  // namespace
}  // namespace db::drivers
