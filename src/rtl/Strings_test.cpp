#include "rtl/Strings.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "rtl/EscapeControlChars.h"
#include "rtl/Exceptions.h"

using namespace rtl;

TEST(Strings, CountsCharactersNotBytes) {
  EXPECT_EQ(Length("João"), 4);
  EXPECT_EQ(Copy("Ação Já", 2, 3), "ção");
  EXPECT_EQ(Copy("abc", 0, 2), "ab");     // index clamps to 1
  EXPECT_EQ(Copy("abc", 3, 99), "c");     // count clamps to the end
  EXPECT_EQ(Copy("abc", 5, 1), "");
  EXPECT_EQ(Pos("ç", "Ação"), 2);
  EXPECT_EQ(Pos("x", "abc"), 0);
  EXPECT_EQ(RightStr("coração", 3), "ção");
  EXPECT_EQ(Delete("abcdef", 2, 2), "adef");
}

TEST(Strings, CaseAndTrim) {
  EXPECT_EQ(UpperCase("ação"), "AçãO");
  EXPECT_EQ(AnsiUpperCase("ação ÿ"), "AÇÃO Ÿ");
  EXPECT_EQ(AnsiLowerCase("ÉDEN"), "éden");
  EXPECT_TRUE(SameText("Opcao", "OPCAO"));
  EXPECT_FALSE(SameText("Opcao", "OPCA"));
  EXPECT_FALSE(SameText("ação", "AÇÃO"));  // ASCII letters only, as UpperCase
  for (auto [a, b, order] : {std::tuple{"abc", "ABD", -1}, {"ABD", "abc", 1}, {"ab", "ABC", -1},
                             {"ABC", "ab", 1}, {"a_b", "A_B", 0}, {"", "", 0}, {"z", "\xC3", -1},
                             {"_", "A", 1}}) {
    EXPECT_EQ(CompareText(a, b), order) << a << " " << b;
  }
  EXPECT_EQ(Trim("\t a b \r\n"), "a b");
  EXPECT_EQ(StringReplace("a'b'c", "'", "''"), "a''b''c");
  EXPECT_EQ(StringReplace("AbAb", "ab", "x", true, true), "xx");
  EXPECT_EQ(QuotedStr("d'Ávila"), "'d''Ávila'");
}

// Quoted outside text stays one line and shows its control characters; letters, accents,
// backslashes and bytes of no character are kept, and a second pass changes nothing.
TEST(Strings, EscapeControlChars) {
  const std::pair<std::string, std::string> cases[] = {
      {"loja\ncentro", "loja\\ncentro"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {"\x1b[2Jlimpa", "\\x1b[2Jlimpa"},
      {std::string("nul\0fim", 7), "nul\\x00fim"},
      {"del\x7f", "del\\x7f"},
      {"C1 \xC2\x85 \xC2\x9B", "C1 \\u0085 \\u009b"},
      {"João C:\\dir \xC2\xA0", "João C:\\dir \xC2\xA0"},
      {"byte \x85 solto", "byte \x85 solto"},
      {"", ""},
  };
  for (const auto& [given, escaped] : cases) {
    EXPECT_EQ(EscapeControlChars(given), escaped);
    EXPECT_EQ(EscapeControlChars(escaped), escaped);
  }
}

TEST(Strings, CodePages) {
  EXPECT_EQ(Cp1252ToUtf8("Jo\xE3o \x80"), "João €");
  EXPECT_EQ(Utf8ToCp1252("João € ☃"), "Jo\xE3o \x80 ?");
  EXPECT_TRUE(IsValidUtf8("João"));
  EXPECT_FALSE(IsValidUtf8("Jo\xE3o"));
  EXPECT_FALSE(IsValidUtf8("abc\xC3"));
}

// Valid UTF-8 passes unchanged; a byte that starts no valid sequence is read as
// Windows-1252 and the valid sequences around it are kept.
TEST(Strings, ValidUtf8DecodesEachBadByteOnce) {
  const std::string longa = std::string(100, 'a') + "ção";  // past the eight-byte runs
  const std::pair<std::string, std::string> casos[] = {
      {"João \xF0\x9F\x98\x80 ☃", "João \xF0\x9F\x98\x80 ☃"},  // valid: unchanged
      {"Ana \xFF", "Ana ÿ"},                                   // a lone 0xFF
      {"Jo\xE3o \x80 5", "João € 5"},                          // Windows-1252 text
      {"fim\xC3", "fimÃ"},                                     // a sequence cut short
      {"\xE2\x82", "â‚"},                                      // cut short, two bytes
      {"\xC0\xAF", "À¯"},                                      // an overlong '/'
      {"\xE0\x80\xAF", "à€¯"},                                 // overlong, three bytes
      {"\xED\xA0\x80", "í\xC2\xA0€"},                          // a surrogate
      {"\xF4\x90\x80\x80", "ô\xC2\x90€€"},                     // past U+10FFFF
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},                        // no Windows-1252 character
      {longa + "\xFF" + longa, longa + "ÿ" + longa},
      {"", ""},
  };
  for (const auto& [texto, valido] : casos) {
    EXPECT_EQ(IsValidUtf8(texto), texto == valido) << texto;
    EXPECT_EQ(ValidUtf8(texto), valido) << texto;
    EXPECT_TRUE(IsValidUtf8(ValidUtf8(texto))) << texto;
  }
  EXPECT_EQ(Cp1252ToUtf8("Jo\xE3o \x80"), "João €");  // a whole Latin-1 text
}

// The repaired text is sized before it is built: a byte read as Windows-1252 may take three,
// and the limit counts the result's bytes.
TEST(Strings, RepairWithinALimit) {
  const std::string latin = "a\x80\x80";  // "a€€": seven bytes
  EXPECT_EQ(ValidUtf8Within(latin, 7), "a€€");
  EXPECT_EQ(ValidUtf8Within(latin, 6), std::nullopt);
  EXPECT_EQ(Cp1252ToUtf8Within(latin, 7), "a€€");
  EXPECT_EQ(Cp1252ToUtf8Within(latin, 6), std::nullopt);
  EXPECT_EQ(ValidUtf8Within("João", 5), "João");  // valid text: its own size
  EXPECT_EQ(ValidUtf8Within("João", 4), std::nullopt);
  EXPECT_EQ(Cp1252ToUtf8Within("Jo\xE3o", 5), "João");
}

// A cut never splits a character, whatever the text holds at the cut.
TEST(Strings, ValidUtf8LeftCutsOnACharacter) {
  EXPECT_EQ(ValidUtf8Left("açúcar", 3), "açú");
  EXPECT_EQ(ValidUtf8Left("ab\xFFxy", 3), "abÿ");
  EXPECT_EQ(ValidUtf8Left("ab\xC3", 3), "abÃ");
  EXPECT_EQ(ValidUtf8Left("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ValidUtf8Left("abc", 0), "");
  EXPECT_EQ(ValidUtf8Left("abc", 10), "abc");
}

// A value is quoted whole up to the excerpt's size, else its start (whole characters) and
// its size in bytes.
TEST(Strings, ValueExcerptIsBounded) {
  EXPECT_EQ(ValueExcerpt(""), "");
  EXPECT_EQ(ValueExcerpt("4 OR 1"), "4 OR 1");
  EXPECT_EQ(ValueExcerpt(std::string(kValueExcerpt, 'x')), std::string(kValueExcerpt, 'x'));
  EXPECT_EQ(ValueExcerpt(std::string(kValueExcerpt + 1, 'x')),
            std::string(kValueExcerpt, 'x') + " [... 257 bytes]");
  const std::string acentos = std::string(kValueExcerpt - 1, 'a') + "ção";
  EXPECT_EQ(ValueExcerpt(acentos), std::string(kValueExcerpt - 1, 'a') + "ç [... " +
                                       std::to_string(acentos.size()) + " bytes]");
  EXPECT_EQ(ValueExcerpt(std::string(4 << 20, '[')).size(),
            static_cast<size_t>(kValueExcerpt) + std::string(" [... 4194304 bytes]").size());
}

TEST(Strings, Integers) {
  EXPECT_EQ(StrToIntDef("12", 0), 12);
  EXPECT_EQ(StrToIntDef(" 12", 0), 12);
  EXPECT_EQ(StrToIntDef("12 ", 7), 7);
  EXPECT_EQ(StrToIntDef("-5", 0), -5);
  EXPECT_EQ(StrToIntDef("abc", 1), 1);
  EXPECT_EQ(StrToIntDef("", 1), 1);
  EXPECT_EQ(StrToIntDef("$1F", 0), 31);
  EXPECT_EQ(StrToIntDef("99999999999", 3), 3);
  EXPECT_EQ(StrToInt64Def("99999999999", 3), 99999999999LL);
  EXPECT_THROW(StrToInt("x"), EConvertError);
}

TEST(Strings, FloatToStrGeneral15) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0, "0"},          {1, "1"},          {1.5, "1,5"},      {-2.25, "-2,25"},
               {0.1 + 0.2, "0,3"}, {123456.789, "123456,789"},        {1e14, "100000000000000"},
               {1e15, "1E15"},    {1.5e20, "1,5E20"}, {0.0001, "0,0001"}, {0.00001, "1E-5"}, {0.000099, "9,9E-5"}, {1.5e-7, "1,5E-7"},
               {19.9, "19,9"},    {1234567.1234567891, "1234567,12345679"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
  EXPECT_EQ(FloatToStr(1.5, FormatSettings::Invariant()), "1.5");
}

TEST(Strings, FormatFloat) {
  struct Case {
    const char* fmt;
    double v;
    const char* text;
  } cases[] = {{"0.00", 1.005, "1,01"},          {"0.00", 2.675, "2,68"},
               {"#,##0.00", 1234567.891, "1.234.567,89"}, {"0", 2.5, "3"},
               {"0", -2.5, "-3"},                {"0.00", -0.001, "0,00"},
               {"#0.##", 1.5, "1,5"},            {"000", 7, "007"},
               {"R$ #,##0.00", 10, "R$ 10,00"},  {"0.00;(0.00)", -1.5, "(1,50)"},
               {"#", 0, ""},                     {"0.000", 0.0005, "0,001"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.v), c.text) << c.fmt << " " << c.v;
  EXPECT_EQ(FormatFloat("0.00", 3.14159, FormatSettings::Invariant()), "3.14");
}

TEST(Strings, StrToFloatUsesRegionalSeparator) {
  EXPECT_DOUBLE_EQ(StrToFloat("1,5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat(" -2,25 "), -2.25);
  EXPECT_DOUBLE_EQ(StrToFloat("1.5", FormatSettings::Invariant()), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat("1E3"), 1000);
  EXPECT_THROW(StrToFloat("1.5"), EConvertError);  // '.' is the thousands separator here
  EXPECT_THROW(StrToFloat(""), EConvertError);
  EXPECT_DOUBLE_EQ(StrToFloatDef("x", 9), 9);
  EXPECT_DOUBLE_EQ(RoundTo(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(RoundTo(-1.005, 2), -1.01);
}

TEST(Strings, SplitCommaText) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V items;
  } cases[] = {
      {"01,02,03", {"01", "02", "03"}},
      {"  a b ,c", {"a", "b", "c"}},           // unquoted blanks separate too
      {"\"a b\",c", {"a b", "c"}},             // quotes keep blanks
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},  // doubled quote inside quotes
      {"\"open", {"open"}},                    // unterminated quote runs to the end
      {"a,,b", {"a", "", "b"}},
      {"a, ,b", {"a", "", "b"}},
      {"a,", {"a", ""}},  // a final comma adds an empty item
      {"a, ", {"a"}},     // unless blanks follow it
      {",a", {"", "a"}},
      {"\"x\"y", {"x", "y"}},
      {"ação,é", {"ação", "é"}},
      {"", {}},
      {"   ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}
