/*
 * Exercises FilterExpression through a DataSet filter. Each case sets the filter, walks the
 * visible rows and joins their ORDEM values, so "135" means rows 1, 3 and 5 passed. The five rows
 * set a null MD5 beside an empty one, give CHAR colours trailing blanks, leave colour, date and
 * flag null in row 4, and put an apostrophe and a percent sign in codes, so null, padding and
 * quoting each have a row that tells them apart.
 */
#include "jovlib/data/FilterExpression.h"

#include <gtest/gtest.h>

#include "jovlib/data/ClientDataSet.h"
#include "jovlib/data/DataSetError.h"

namespace data {
namespace {

// Order items with a null and an empty MD5, CHAR colours, accented names.
class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    items.Load({{"NUMERO", FieldType::String, 12},
                {"CODIGO", FieldType::String, 20},
                {"COR", FieldType::FixedChar, 4},
                {"QTDE", FieldType::Float},
                {"ORDEM", FieldType::Integer},
                {"MD5", FieldType::String, 32},
                {"DT", FieldType::Date},
                {"ATIVO", FieldType::Boolean}},
               {
                   Row{S("1"), S("CAMISA"), S("01  "), 2.0, I(1), Value(), D(5), true},
                   Row{S("1"), S("CALÇA"), S("02  "), 0.0, I(2), S(""), D(6), false},
                   Row{S("2"), S("camisa"), S("01  "), 1.5, I(3), S("abc"), D(7), true},
                   Row{S("2"), S("O'NEIL"), Value(), 0.0, I(4), S("def"), Value(), Value()},
                   Row{S("10"), S("MEIA 50%"), S("03  "), 3.0, I(5), Value(), D(8), false},
               });
  }
  // Short builders for the stored kinds the rows use; D gives a day of March 2024.
  static Value S(const char* s) { return std::string(s); }
  static Value I(int64_t i) { return i; }
  static Value D(int day) { return rtl::EncodeDate(2024, 3, day); }

  // The ORDEM values of the rows that pass, in order.
  std::string Matching(const std::string& filter, FilterOptions options = {}) {
    items.SetFilterOptions(options);
    items.SetFilter(filter);
    items.SetFiltered(true);
    std::string seen;
    for (items.First(); !items.Eof(); items.Next()) seen += items.FieldByName("ORDEM").AsString();
    // Filtering is switched off again so that the next case starts from every row.
    items.SetFiltered(false);
    return seen;
  }

  DataSet items;
};

TEST_F(FilterTest, ExpressionsSelectRows) {
  // AND binds tighter than OR, so the unparenthesised AND/OR case selects row 2 or row 5. '10'
  // passes NUMERO > '1' because text comparison puts it after '1'. ATIVO = FALSE skips row 4,
  // whose flag is null.
  const std::pair<const char*, const char*> cases[] = {
      {"NUMERO = '1'", "12"},
      {"numero = '2'", "34"},  // names ignore case
      {"NUMERO <> '1'", "345"},
      {"NUMERO > '1'", "345"},  // texts compare as texts: '10' > '1'
      {"QTDE = 0", "24"},
      {"QTDE > 1", "135"},
      {"QTDE >= 1.5", "135"},
      {"QTDE < 1.5", "24"},
      {"QTDE <= 1.5", "234"},
      {"ORDEM = '3'", "3"},  // a text literal takes the field's type
      {"ORDEM != 3", "1245"},
      {"ORDEM > -1", "12345"},
      {"(NUMERO = '1') and (QTDE = 0)", "2"},
      {"(NUMERO = '1') AND (QTDE = 0) OR ORDEM = 5", "25"},
      {"NUMERO = '2' AND (QTDE = 0 OR ORDEM = 3)", "34"},
      {"NOT (NUMERO = '1')", "345"},
      {"NOT NUMERO = '1' AND QTDE > 0", "35"},
      {"(MD5 = '') OR (MD5 IS NULL)", "125"},
      {"MD5 = ''", "2"},  // empty is not null
      {"MD5 IS NOT NULL", "234"},
      {"MD5 <> 'abc'", "24"},  // a null compares as false
      {"CODIGO LIKE 'CA%'", "12"},
      {"CODIGO LIKE '%MISA'", "1"},
      {"CODIGO LIKE 'CAL_A'", "2"},  // _ is one character, also a multi-byte one
      {"CODIGO NOT LIKE 'CA%'", "345"},
      {"CODIGO LIKE '%'", "12345"},
      {"UPPER(CODIGO) = 'CAMISA'", "13"},
      {"UPPER(CODIGO) LIKE '%ÇA'", "2"},
      {"LOWER(CODIGO) = 'camisa'", "13"},
      {"CODIGO = 'O''NEIL'", "4"},
      {"CODIGO = 'MEIA 50%'", "5"},  // % is literal outside LIKE
      {"COR = '01'", "13"},          // CHAR padding does not matter
      {"COR = '01  '", "13"},
      {"COR IS NULL", "4"},
      {"NUMERO IN ('1', '10')", "125"},
      {"ORDEM NOT IN (1, 2, 3)", "45"},
      {"DT = '06/03/2024'", "2"},  // dates in the short date format
      {"DT > '06/03/2024'", "35"},
      {"ATIVO", "13"},
      {"ATIVO = FALSE", "25"},
      {"[CODIGO] = 'camisa'", "3"},
      {"CODIGO = 'nada'", ""},
  };
  for (const auto& [filter, expected] : cases) {
    SCOPED_TRACE(filter);
    EXPECT_EQ(Matching(filter), expected);
  }
}

TEST_F(FilterTest, CaseInsensitiveOption) {
  FilterOptions ci{.CaseInsensitive = true};
  // The option covers both = and LIKE; without it, only the upper-case CAMISA row matches.
  EXPECT_EQ(Matching("CODIGO = 'CAMISA'", ci), "13");
  EXPECT_EQ(Matching("CODIGO LIKE 'cal%'", ci), "2");
  EXPECT_EQ(Matching("CODIGO = 'CAMISA'"), "1");
}

TEST_F(FilterTest, RecordCountCountsFilteredRows) {
  // Changing the filter text while Filtered is on takes effect at once, as RecordCount shows.
  items.SetFilter("(NUMERO = '1') and (QTDE = 0)");
  items.SetFiltered(true);
  EXPECT_EQ(items.RecordCount(), 1);
  items.SetFilter("NUMERO = '1'");
  EXPECT_EQ(items.RecordCount(), 2);
  items.SetFilter("   ");  // blank: every row
  EXPECT_EQ(items.RecordCount(), 5);
}

TEST_F(FilterTest, BadExpressionsRaise) {
  // Each text fails at a different stage: an unknown field (XPTO), a literal that does not convert
  // to a Float ('muito'), a String field used as a condition (CODIGO), IS without NULL, an unknown
  // function, a trailing OR, NOT before =, a ; that the tokenizer rejects, and 1.2.3, a single
  // number token that does not parse.
  const char* cases[] = {
      "NUMERO =",         "NUMERO = '1",       "(NUMERO = '1'",   "NUMERO = '1')",
      "NUMERO '1'",       "XPTO = 1",          "QTDE = 'muito'",  "CODIGO",
      "NUMERO IS '1'",    "FOO(CODIGO) = 'x'", "NUMERO = '1' OR", "CODIGO NOT = 'x'",
      "NUMERO = '1' ; 2", "ORDEM = 1.2.3",
  };
  for (const char* filter : cases) {
    SCOPED_TRACE(filter);
    EXPECT_THROW(FilterExpression(filter, items.FieldDefs(), false), DataSetError);
  }
}

// Found by fuzzing: a deeply nested text exhausted the stack while parsing, and a long
// OR/AND chain while testing rows.
TEST_F(FilterTest, DeepNestingIsRefusedAndLongChainsWork) {
  // 100000 openings of each kind go far past the 200-level bound, so construction raises instead
  // of recursing that deep.
  for (const char* open : {"(", "NOT ", "UPPER("}) {
    std::string filter;
    for (int i = 0; i < 100000; ++i) filter += open;
    SCOPED_TRACE(open);
    EXPECT_THROW(FilterExpression(filter + "ATIVO", items.FieldDefs(), false), DataSetError);
  }
  std::string nested = "ORDEM = 1";
  // 150 parentheses plus the two NOTs make 152 levels, within the bound, so this still parses and
  // selects row 1.
  for (int i = 0; i < 150; ++i) nested = "(" + nested + ")";
  EXPECT_EQ(Matching("NOT NOT " + nested), "1");
  std::string chain = "ORDEM = 9";
  // The chain has 200002 operands that become one OR node, which Test walks in a loop; only the
  // last operand matches, on row 4.
  for (int i = 0; i < 200000; ++i) chain += " OR ORDEM = 9";
  EXPECT_EQ(Matching(chain + " OR ORDEM = 4"), "4");
  // NOT binds tighter than AND and AND tighter than OR: rows 2 and 4 pass the AND group, and row 1
  // passes the OR.
  EXPECT_EQ(Matching("ORDEM > 1 AND ORDEM < 5 AND NOT ORDEM = 3 OR ORDEM = 1"), "124");
}

TEST(LikeMatchTest, Patterns) {
  // An empty text matches a pattern made only of %.
  EXPECT_TRUE(LikeMatch("", "%", false));
  EXPECT_TRUE(LikeMatch("abc", "a%c", false));
  EXPECT_TRUE(LikeMatch("abcbc", "%bc", false));
  // ç and ã take two bytes each in UTF-8 but are one character each, so each _ consumes one of
  // them.
  EXPECT_TRUE(LikeMatch("ação", "a__o", false));
  EXPECT_FALSE(LikeMatch("abc", "a_", false));
  EXPECT_FALSE(LikeMatch("abc", "ABC", false));
  // Case folding also covers accented letters, through AnsiUpperCase.
  EXPECT_TRUE(LikeMatch("ação", "AÇÃO", true));
  // A % in the pattern also matches an equal % in the text as an ordinary character, so a%%b
  // matches a%b.
  EXPECT_TRUE(LikeMatch("a%b", "a%%b", false));
}

}  // namespace
}  // namespace data
