#include "net/SecretValues.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace net {
namespace {

using Stretches = std::vector<std::pair<size_t, size_t>>;

bool Covered(const Stretches& spans, size_t start, size_t end) {
  for (const auto& [a, b] : spans)
    if (a <= start && end <= b) return true;
  return false;
}

// Values made of escape-like characters against texts of them, which keep more ways of
// reading alive at one place than the search follows: the search ends, and every place a
// value is written as it is lies within a masked stretch. Each text is tried as it is and
// with the values written into it at its start, middle and end.
TEST(SecretValues, EscapeLikeValuesPastTheBoundOfReadingsAreMaskedAsWritten) {
  const struct {
    std::vector<std::string> values;
    std::string text;
  } cases[] = {
      // A store's refusal quoted while these were the settings' user and password.
      {{"25%25%25%%25%25%%", "%%%%%%"}, "25%25%25%25%25%25%25%25%25"},
      {{"%%%%%25%%25%25%25%%25%25", "25%25%%%%%%25%25%252%5%2"},
       "%%%25%25%25%25%25%25%25%25%25%255%"},
      {{"25%25%%25%%25%%250", "%%%%%%%%"}, "2%25%25%25%25%25%25%25%25%0"},
      {{R"(u005c\\u005c\\\\\\\)", R"(\\\\\\\\\\\\u005c\\\\\\\)"},
       R"(\\\\\\\\u005c\\\\u005c\\\u005c\\u005c\\c)"},
      {{"+%2B+++++++%2B", "%2B++++++++"}, "++%2B%2B%2B%2B%2B%2B%2B%2B%2BB"},
      {{"25%25%25%%25%25%%", "&#37;25&#x25;+\\u0025"},
       "25%25%25%25%25&#37;25%25&#x25;+%25\\u0025%25%25%25%25"},
  };
  for (const auto& c : cases) {
    SecretValues values;
    for (const std::string& v : c.values) values.Add(v);
    std::vector<std::string> texts = {c.text};
    for (const std::string& v : c.values) {
      const size_t middle = c.text.size() / 2;
      texts.push_back(v + c.text);
      texts.push_back(c.text.substr(0, middle) + v + c.text.substr(middle));
      texts.push_back(c.text + v);
    }
    for (const std::string& text : texts) {
      const Stretches spans = values.Spans(text);
      for (const std::string& v : c.values)
        for (size_t p = text.find(v); p != std::string::npos; p = text.find(v, p + 1))
          EXPECT_TRUE(Covered(spans, p, p + v.size())) << v << " at " << p << " in " << text;
      const std::string masked = values.Mask(text, "***");
      for (const std::string& v : c.values) EXPECT_EQ(masked.find(v), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace net
