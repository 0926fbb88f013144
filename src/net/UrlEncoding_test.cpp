#include "net/UrlEncoding.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(UrlEncoding, PercentEncodeKeepsOnlyUnreserved) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc-._~XYZ019", "abc-._~XYZ019"},
      {"a b", "a%20b"},
      {"ação", "a%C3%A7%C3%A3o"},
      {"a&b=c", "a%26b%3Dc"},
      {"1+1", "1%2B1"},
      {"x/y", "x%2Fy"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) {
    EXPECT_EQ(PercentEncode(text), encoded) << text;
    EXPECT_EQ(PercentDecode(encoded), text) << encoded;
  }
}

TEST(UrlEncoding, UrlTextKeepsStructureAndEscapes) {
  EXPECT_EQ(EncodeUrlText("/orders?status=any&from=2024-01-01 10:00"),
            "/orders?status=any&from=2024-01-01%2010:00");
  EXPECT_EQ(EncodeUrlText("/busca?q=joão&x=50%"), "/busca?q=jo%C3%A3o&x=50%25");
  EXPECT_EQ(EncodeUrlText("/a%20b/{id}|\"<>"), "/a%20b/%7Bid%7D%7C%22%3C%3E");
  EXPECT_EQ(EncodeUrlText("https://user@host:8080/p;x=1#frag"),
            "https://user@host:8080/p;x=1#frag");
}

TEST(UrlEncoding, AppendQueryChoosesSeparator) {
  const NameValueList params{{"page info", "a&b"}, {"limit", "50"}};
  EXPECT_EQ(AppendQuery("http://h/x", params), "http://h/x?page%20info=a%26b&limit=50");
  EXPECT_EQ(AppendQuery("http://h/x?token=1", params),
            "http://h/x?token=1&page%20info=a%26b&limit=50");
  EXPECT_EQ(AppendQuery("http://h/x?", params), "http://h/x?page%20info=a%26b&limit=50");
  EXPECT_EQ(AppendQuery("http://h/x", {}), "http://h/x");
}

TEST(UrlEncoding, DecodeLeavesBadEscapesAndOptionallyPlus) {
  EXPECT_EQ(PercentDecode("a%2"), "a%2");
  EXPECT_EQ(PercentDecode("a%zz+b"), "a%zz+b");
  EXPECT_EQ(PercentDecode("a+b", true), "a b");
}

}  // namespace
}  // namespace net
