#include "jovlib/sql/TraducaoSQL.h"

#include <gtest/gtest.h>

namespace sql {
namespace {

// The Oracle dictionary is read only when a statement is really translated, so the number
// of lookups tells a cache hit from a miss.
class TranslationCache : public ::testing::Test {
 protected:
  std::string Traduz(const std::string& sql, const std::string& driver = "Ora") {
    return cache.Traduz(sql, driver, lookup);
  }

  int lookups = 0;
  ColumnLookup lookup = [this](const std::string&) {
    ++lookups;
    return std::vector<std::string>{"CODIGO", "NOME"};
  };
  TraducaoSQL cache;
};

TEST_F(TranslationCache, SameTextIsAHitDifferentCaseAMiss) {
  const std::string sql = "SELECT DISTINCT P.* FROM PRODUTO P";
  const std::string expected = "SELECT DISTINCT P.CODIGO, P.NOME  FROM PRODUTO P";
  EXPECT_EQ(Traduz(sql), expected);
  EXPECT_EQ(Traduz(sql), expected);
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(cache.SQLOriginal(), sql);
  EXPECT_EQ(cache.SQLAnterior(), expected);

  EXPECT_EQ(Traduz("select distinct p.* from produto p"),
            "select distinct p.CODIGO, p.NOME  from produto p");
  EXPECT_EQ(lookups, 2);
}

TEST_F(TranslationCache, AnotherDriverTranslatesAgain) {
  const std::string sql = "SELECT * FROM T WHERE DT = '12/31/2020'";
  EXPECT_EQ(Traduz(sql, "Ora"), "SELECT * FROM T WHERE DT = '31/12/2020'");
  EXPECT_EQ(Traduz(sql, "PG"), "SELECT * FROM T WHERE DT = '2020-12-31'");
}

// A failed translation must not leave the failed text paired with the previous
// statement's translation: setting it again fails again instead of running that one.
TEST_F(TranslationCache, FailureKeepsThePreviousPairAndFailsAgain) {
  const std::string good = "DELETE FROM T WHERE A = 1";
  const std::string bad = "DELETE FROM T WHERE UDF_NOVA(A) = 1";
  EXPECT_EQ(Traduz(good), good);
  EXPECT_THROW(Traduz(bad), SqlDialectError);
  EXPECT_THROW(Traduz(bad), SqlDialectError);
  EXPECT_EQ(cache.SQLOriginal(), good);
  EXPECT_EQ(cache.SQLAnterior(), good);
}

}  // namespace
}  // namespace sql
