/*
 * Tests number checking and building against nlohmann's own reader, plus member order, UTF-8
 * output, parse errors and scalar texts.
 */
#include "net/Json.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(Json, NumberFromTextAcceptsOnlyJsonNumbers) {
  // Forms follow the JSON grammar strictly: no leading plus, a single leading zero at most, and
  // digits required after '.' and after 'e'. Overflow fails, but underflow passes because it reads
  // as zero.
  const std::pair<const char*, bool> cases[] = {
      {"0", true},
      {"-0", true},
      {"-12", true},
      {"10.50", true},
      {"1e3", true},
      {"1E-2", true},
      {"1e+2", true},
      {"0e0", true},
      {"-0.5", true},
      {"0.000", true},
      {"18446744073709551615", true},
      {"18446744073709551616", true},  // a double beyond 64 bits
      {"-9223372036854775809", true},
      {"1e-400", true},  // too small for a double: zero
      {"0.4e-9311111111111111111111111111", true},  // an exponent past any integer: zero
      {"0.4e9311111111111111111111111111", false},
      {"1.7976931348623157e308", true},
      {"", false},
      {"-", false},
      {" 1", false},
      {"1 ", false},
      {"\t1", false},
      {"1,5", false},
      {"1.", false},
      {".5", false},
      {"+1", false},
      {"01", false},
      {"-01", false},
      {"00", false},
      {"1e", false},
      {"1e+", false},
      {"1e1.5", false},
      {"1.e3", false},
      {"--1", false},
      {"- 1", false},
      {"1e400", false},
      {"1.8e308", false},
      {"NaN", false},
      {"Infinity", false},
      {"-Infinity", false},
      {"0x1F", false},
      {"\"1\"", false},
      {"1.5.2", false},
      {"12abc", false},
      {"true", false},
      {"null", false},
      {"[1]", false},
      {"１", false},  // a full-width digit
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(IsJsonNumber(text), valid) << "'" << text << "'";
    if (valid) {
      EXPECT_TRUE(JsonNumber(text).is_number()) << text;
    } else {
      EXPECT_THROW(JsonNumber(text), JsonError) << "'" << text << "'";
    }
  }
  EXPECT_FALSE(IsJsonNumber(std::string_view("1\0", 2)));
  // A 1 followed by 400 zeros is 1e400, past a double's maximum near 1.8e308; with 300 zeros it
  // fits.
  EXPECT_FALSE(IsJsonNumber("1" + std::string(400, '0')));  // beyond a double
  EXPECT_TRUE(IsJsonNumber("1" + std::string(300, '0')));
  EXPECT_TRUE(IsJsonNumber("0." + std::string(400, '0') + "1"));
  // Huge exponents saturate, and only the sign of the total power decides: a positive one
  // overflows and is rejected, a negative one underflows to zero.
  EXPECT_FALSE(IsJsonNumber("1e99999999999999999999999999"));
  EXPECT_TRUE(IsJsonNumber("1e-99999999999999999999999999"));
  // The exponent outweighs the 401 leading zeros, so the total power is positive and the number
  // counts as too large.
  EXPECT_FALSE(IsJsonNumber("0." + std::string(400, '0') + "1e99999999999999999999999999"));
}

// Numbers come out as nlohmann's reader made them: the same kind and the same text.
TEST(Json, NumbersKeepWhatTheReaderMadeOfThem) {
  // Includes the edges of the signed and unsigned 64-bit ranges, past which the reader makes a
  // double, and long fractions that a double must round.
  const char* const cases[] = {
      "0",
      "-0",
      "7",
      "-12",
      "9223372036854775807",
      "-9223372036854775808",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "10.50",
      "1e3",
      "1E-2",
      "-0.0",
      "2.5e+10",
      "0.1",
      "1e-400",
      "-1e-400",
      "4e-320",
      "1.7976931348623157e308",
      "3.14159265358979323846264338327950288",
      "0.30000000000000000000000000000000000000000000000001",
  };
  for (const char* text : cases) {
    const Json expected = Json::parse(text);
    const Json made = JsonNumber(text);
    EXPECT_EQ(made.type(), expected.type()) << text;
    EXPECT_EQ(JsonText(made), JsonText(expected)) << text;
  }
}

// Outside text of any length is checked in time linear in it, without reading it as JSON.
TEST(Json, ALongTextIsNoNumberAtOnceAndIsQuotedInPart) {
  // 10 << 20 is 10485760 brackets. The form check stops at the first character, and the error
  // quotes only the first 256 bytes plus the total length.
  const std::string colchetes(10 << 20, '[');
  EXPECT_FALSE(IsJsonNumber(colchetes));
  try {
    JsonNumber(colchetes);
    FAIL();
  } catch (const JsonError& e) {
    const std::string message = e.what();
    EXPECT_LT(message.size(), 400u);
    EXPECT_EQ(message,
              "'" + std::string(256, '[') + " [... 10485760 bytes]' is not a valid JSON number");
  }
  // The digits followed by 'x' fail on form. Without the 'x' they form an integer of 10485760
  // digits, too large even for a double.
  EXPECT_FALSE(IsJsonNumber(std::string(10 << 20, '1') + "x"));
  EXPECT_FALSE(IsJsonNumber(std::string(10 << 20, '1')));  // beyond a double
  EXPECT_TRUE(IsJsonNumber("0." + std::string(10 << 20, '1')));
}

TEST(Json, NumbersKeepTheirValueAndKindInBodies) {
  Json body;
  body["fulfillment"]["tracking_number"] = "BR1";
  // 5012345678901 stays an integer in the output, while "10.50" becomes the double 10.5, so its
  // written digits are not kept.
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
  // Null gives an empty string, while even an empty object throws because it is not a scalar.
  EXPECT_EQ(JsonScalarText(v["n"]), "");
  EXPECT_THROW(JsonScalarText(v["o"]), JsonError);
}

}  // namespace
}  // namespace net
