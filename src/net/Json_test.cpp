#include "net/Json.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(Json, NumberFromTextAcceptsOnlyJsonNumbers) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},
      {"-12", true},
      {"10.50", true},
      {"1e3", true},
      {"1E-2", true},
      {"-0.5", true},
      {"18446744073709551615", true},
      {"", false},
      {" 1", false},
      {"1 ", false},
      {"1,5", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"01", false},
      {"1e400", false},
      {"NaN", false},
      {"Infinity", false},
      {"0x1F", false},
      {"\"1\"", false},
      {"1.5.2", false},
      {"12abc", false},
      {"true", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(IsJsonNumber(text), valid) << "'" << text << "'";
    if (valid) {
      EXPECT_TRUE(JsonNumber(text).is_number()) << text;
    } else {
      EXPECT_THROW(JsonNumber(text), JsonError) << "'" << text << "'";
    }
  }
}

TEST(Json, NumbersKeepTheirValueAndKindInBodies) {
  Json body;
  body["fulfillment"]["tracking_number"] = "BR1";
  body["fulfillment"]["id"] = JsonNumber("5012345678901");
  body["price"] = JsonNumber("10.50");
  body["stock"] = JsonNumber("-3");
  EXPECT_EQ(
      JsonText(body),
      R"({"fulfillment":{"tracking_number":"BR1","id":5012345678901},"price":10.5,"stock":-3})");
  try {
    body["weight"] = JsonNumber("0,250");
    FAIL();
  } catch (const JsonError& e) {
    EXPECT_STREQ(e.what(), "'0,250' is not a valid JSON number");
  }
}

TEST(Json, MembersKeepTheirOrderAndUtf8) {
  Json body;
  body["zeta"] = 1;
  body["alpha"] = "ação";
  body["mid"] = Json::array({1, 2});
  EXPECT_EQ(JsonText(body), R"({"zeta":1,"alpha":"ação","mid":[1,2]})");
  EXPECT_EQ(JsonText(ParseJson(R"({"b":1,"a":2})")), R"({"b":1,"a":2})");
}

TEST(Json, ParsingFailuresAndScalarTexts) {
  EXPECT_THROW(ParseJson("{"), JsonError);
  EXPECT_THROW(ParseJson(""), JsonError);
  EXPECT_THROW(ParseJson("<html>"), JsonError);
  const Json v = ParseJson(R"({"s":"x","i":42,"f":2.5,"b":false,"n":null,"o":{}})");
  EXPECT_EQ(JsonScalarText(v["s"]), "x");
  EXPECT_EQ(JsonScalarText(v["i"]), "42");
  EXPECT_EQ(JsonScalarText(v["f"]), "2.5");
  EXPECT_EQ(JsonScalarText(v["b"]), "false");
  EXPECT_EQ(JsonScalarText(v["n"]), "");
  EXPECT_THROW(JsonScalarText(v["o"]), JsonError);
}

}  // namespace
}  // namespace net
