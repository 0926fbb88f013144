/*
 * Runs formatting and parsing under regional settings with a decimal comma, showing that the
 * schema forms do not follow the locale. Also checks that texts in no schema form raise SoapError.
 */
#include "net/soap/XsdLexical.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

#include "net/soap/SoapError.h"

namespace soap::xsd {
namespace {

// A decimal comma and a dot for thousands, as Brazilian settings have them.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // Groups digits by three, so a locale-aware formatter would write 1234.5 as 1.234,5.
  std::string do_grouping() const override { return "\3"; }
};

class RegionalSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installs the comma punctuation as the C++ global locale and keeps the previous one for
    // TearDown; the locale takes ownership of the facet.
    saved_ = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    // Also sets the C library locale to the first of these names that is installed; if none is,
    // the C locale stays as it was.
    for (const char* name : {"pt_BR.UTF-8", "de_DE.UTF-8", "pt_BR"})
      if (std::setlocale(LC_ALL, name)) break;
  }
  void TearDown() override {
    std::locale::global(saved_);
    // Resets to C so later tests see neither setting.
    std::setlocale(LC_ALL, "C");
  }
  std::locale saved_;
};

TEST_F(RegionalSettings, NumbersAndBooleansUseSchemaForms) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {FormatDouble(1234.5), "1234.5"},
      {FormatDouble(-0.25), "-0.25"},
      {FormatDouble(0), "0"},
      {FormatDouble(1e21), "1e+21"},
      {FormatDouble(INFINITY), "INF"},
      {FormatDouble(-INFINITY), "-INF"},
      {FormatDouble(NAN), "NaN"},
      {FormatSingle(2.5f), "2.5"},
      {FormatInt(-1234567), "-1234567"},
      {FormatBoolean(true), "true"},
      {FormatBoolean(false), "false"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(RegionalSettings, ParsesSchemaForms) {
  EXPECT_DOUBLE_EQ(ParseDouble(" 1234.5 "), 1234.5);
  EXPECT_DOUBLE_EQ(ParseDouble("+1E3"), 1000);
  EXPECT_DOUBLE_EQ(ParseDouble(""), 0);
  EXPECT_TRUE(std::isinf(ParseDouble("-INF")));
  EXPECT_TRUE(std::isnan(ParseDouble("NaN")));
  EXPECT_EQ(ParseInt("\n 42\t"), 42);
  EXPECT_EQ(ParseInt("-7"), -7);
  EXPECT_EQ(ParseInt(""), 0);
  EXPECT_EQ(ParseLong("9000000000"), 9000000000LL);
  EXPECT_FLOAT_EQ(ParseSingle("0.5"), 0.5f);
  for (const char* t : {"true", "1", " true "}) EXPECT_TRUE(ParseBoolean(t)) << t;
  for (const char* f : {"false", "0", ""}) EXPECT_FALSE(ParseBoolean(f)) << f;
}

// A plain test rather than a fixture, so it runs under the default locale.
TEST(XsdLexical, RejectsWhatIsNoSchemaForm) {
  for (const char* bad : {"1,5", "1.234,5", "abc", "1.5x"})
    EXPECT_THROW(ParseDouble(bad), SoapError) << bad;
  // 1.0 is no integer form, and 99999999999 exceeds int.
  for (const char* bad : {"1.0", "12a", "99999999999", "1 2"})
    EXPECT_THROW(ParseInt(bad), SoapError) << bad;
  for (const char* bad : {"yes", "TRUE", "2"}) EXPECT_THROW(ParseBoolean(bad), SoapError) << bad;
}

}  // namespace
}  // namespace soap::xsd
