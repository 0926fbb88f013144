/*
 * Tests masking on quotes, escapes, comments, parameters, casts, unclosed quotes and stray
 * markers: the round trip, the kinds found, and the sharing of identical literals.
 */
#include "jovlib/sql/SqlMask.h"

#include <gtest/gtest.h>

namespace sql {
namespace {

// Whatever a statement holds, masking and unmasking gives it back byte for byte, and the
// masked text shows none of the protected pieces.
TEST(SqlMask, RoundTripsAndHidesProtectedPieces) {
  // The marker bytes around a number, as Placeholder would emit them, put in the input to show
  // that such text survives the round trip unchanged.
  const std::string stray =
      "\xEE\x80\x80"
      "0\xEE\x80\x81";  // looks like a placeholder
  const std::string cases[] = {
      "SELECT 'a''b', \"Col\"\"X\" FROM T WHERE A = :P1 AND B::TEXT = 'x'",
      "SELECT A -- note ' unbalanced\nFROM T /* block ' */ WHERE C = 'it''s'",
      "SELECT 'unclosed",
      "SELECT \"unclosed",
      "SELECT " + stray + " FROM T",
      "",
  };
  for (const std::string& sql : cases) {
    SqlMask mask;
    const std::string masked = mask.Mask(sql);
    EXPECT_EQ(mask.Unmask(masked), sql);
    for (const char* hidden : {"'", "\"", "--", "/*", ":P1"})
      EXPECT_EQ(masked.find(hidden), std::string::npos) << sql << " shows " << hidden;
  }
}

TEST(SqlMask, KindsOfPieces) {
  SqlMask mask;
  // The walk restarts after each hit; the :: of the cast stays in the masked text as plain code.
  const std::string masked = mask.Mask("'x' \"y\" :z -- c\n x::int");
  std::vector<SqlMask::Kind> kinds;
  for (auto hit = mask.Next(masked); hit; hit = mask.Next(masked, hit->pos + hit->len))
    kinds.push_back(mask.KindOf(hit->index));
  EXPECT_EQ(kinds, (std::vector<SqlMask::Kind>{SqlMask::Kind::String, SqlMask::Kind::Identifier,
                                               SqlMask::Kind::Param, SqlMask::Kind::Comment}));
  EXPECT_NE(masked.find("x::int"), std::string::npos);
}

TEST(SqlMask, IdenticalLiteralsShareOnePiece) {
  SqlMask mask;
  const std::string masked = mask.Mask("'a' = 'a'");
  const auto first = mask.Next(masked);
  const auto second = mask.Next(masked, first->pos + first->len);
  EXPECT_EQ(first->index, second->index);
  // Both placeholders name one piece, so changing its content changes both places.
  mask.SetContent(first->index, "b");
  EXPECT_EQ(mask.Unmask(masked), "'b' = 'b'");
}

}  // namespace
}  // namespace sql
