/*
 * Checks that JsonScalarAt returns each kind of scalar with its text as written, including numbers
 * like "10.50" and "1E3" that a parsed tree would reformat. It also checks that absent paths give
 * nothing, while containers, broken JSON and bad indexes throw.
 */
#include "net/JsonTextReader.h"

#include <gtest/gtest.h>

#include "net/Json.h"

namespace net {
namespace {

const char* const kOrder = R"({
  "order": {"id": 450789469, "total": 10.50, "tax": 1E3, "neg": -0.0,
            "name": "Jo\u00e3o \"Zé\"", "paid": true, "note": null,
            "fulfillments": [{"id": 255858046}, {"id": 2.50}],
            "lines": [[1, 2], [3, {"sku": "A-1"}]]},
  "after": "x"
})";

TEST(JsonTextReader, ScalarsComeAsWritten) {
  using K = JsonScalar::Kind;
  const std::tuple<const char*, K, const char*> cases[] = {
      {"order.id", K::Number, "450789469"},
      {"order.total", K::Number, "10.50"},
      {"order.tax", K::Number, "1E3"},
      {"order.neg", K::Number, "-0.0"},
      {"order.name", K::String, "João \"Zé\""},
      {"order.paid", K::Boolean, "true"},
      {"order.note", K::Null, ""},
      {"order.fulfillments[0].id", K::Number, "255858046"},
      {"order.fulfillments[1].id", K::Number, "2.50"},
      {"order.lines[1][1].sku", K::String, "A-1"},
      {"order.lines[1][0]", K::Number, "3"},
      {"after", K::String, "x"},
  };
  for (const auto& [path, kind, text] : cases) {
    const auto found = JsonScalarAt(kOrder, path);
    ASSERT_TRUE(found) << path;
    EXPECT_EQ(found->kind, kind) << path;
    EXPECT_EQ(found->text, text) << path;
  }
}

TEST(JsonTextReader, MissingPathsAndContainers) {
  EXPECT_FALSE(JsonScalarAt(kOrder, "order.missing"));
  // fulfillments has two elements, so index 2 never matches and parsing ends with nothing found.
  EXPECT_FALSE(JsonScalarAt(kOrder, "order.fulfillments[2].id"));
  // Paths match from the root only; "id" exists only nested inside order.
  EXPECT_FALSE(JsonScalarAt(kOrder, "id"));
  EXPECT_THROW(JsonScalarAt(kOrder, "order.fulfillments"), JsonError);
  EXPECT_THROW(JsonScalarAt(kOrder, "order"), JsonError);
  EXPECT_THROW(JsonScalarAt("{\"a\":", "a"), JsonError);
  EXPECT_THROW(JsonScalarAt("", "a"), JsonError);
  EXPECT_THROW(JsonScalarAt(kOrder, "order.lines[x]"), JsonError);
  // An empty path has no steps and matches the top-level value itself.
  EXPECT_EQ(JsonScalarAt("3.10", "")->text, "3.10");
}

}  // namespace
}  // namespace net
