/*
 * Tests the code and number helpers through their results: EAN-13 and GTIN check digits, comma
 * lists turned into quoted SQL literals, removal of a numeric company suffix, code-colour-size
 * splitting, half-to-even currency rounding and ISO date reading. Most tests run a table of cases
 * and tag a failure with its input. The date tests share a fixture that pins the clock, so parts
 * filled in from today are predictable.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>
#include <string>

#include "integracao/UntFuncoes.h"
#include "rtl/Exceptions.h"

using namespace integracao;

// On twelve digits both functions weigh from the left 1,3,1,3…, which matches GTIN's right-to-left
// 3,1,3… on an even length. For example, 789123456789 sums 7+24+9+3+2+9+4+15+6+21+8+27 = 135, and
// 10 minus the final 5 gives 5. DigitoEAN13 returns the code with the digit appended, and
// DigitoGTIN returns the digit alone.
TEST(CheckDigits, EanAndGtinAgreeOnTwelveDigits) {
  struct Case {
    std::string codigo;
    std::string digito;
  } const cases[] = {
      {"789123456789", "5"},  // weighted sum 135
      {"555555555555", "0"},  // weighted sum 120: a sum ending in 0 gives 0
      {"400638133393", "1"}, {"978020137962", "4"}, {"000000000000", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DigitoEAN13(c.codigo), c.codigo + c.digito);
    EXPECT_EQ(DigitoGTIN(c.codigo), c.digito) << c.codigo;
  }
}

// From the right the weights go 3,1,3…, so 9638507 gives 21+0+15+8+9+6+27 = 86 and the digit is 4.
TEST(CheckDigits, GtinWeighsFromTheRight) {
  struct Case {
    std::string codigo;
    std::string digito;
  } const cases[] = {
      {"9638507", "4"},         // EAN-8
      {" 9638507 ", "4"},       // trimmed
      {"1001234500001", "7"},   // GTIN-14 without its digit
      {"10012345000017", "7"},  // cut to 13 characters first
      {"", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitoGTIN(c.codigo), c.digito) << c.codigo;
}

TEST(CheckDigits, NonDigitsAndShortCodesRaise) {
  // Fewer than twelve characters, or a non-digit among the first twelve, raises EConvertError.
  EXPECT_THROW(DigitoEAN13("78912345678"), rtl::EConvertError);  // eleven characters
  EXPECT_THROW(DigitoEAN13("78912345678X"), rtl::EConvertError);
  EXPECT_THROW(DigitoEAN13("7891 3456789"), rtl::EConvertError);
  EXPECT_THROW(DigitoEAN13(""), rtl::EConvertError);
  EXPECT_THROW(DigitoGTIN("12a4"), rtl::EConvertError);
  EXPECT_THROW(DigitoGTIN("1-2"), rtl::EConvertError);
  // Only the first twelve characters are read; the rest is passed through.
  EXPECT_EQ(DigitoEAN13("789123456789X"), "789123456789X5");
}

TEST(ListaAspas, CommaListToSqlLiterals) {
  struct Case {
    std::string lista;
    std::string sql;
  } const cases[] = {
      {"01,02,03", "'01','02','03'"},
      {"", ""},
      {"   ", ""},
      {"01, 02 03", "'01','02','03'"},  // blanks separate too
      {"\"a b\",c", "'a b','c'"},
      {"d'Ávila", "'d''Ávila'"},
      {"x') OR ('1'='1", "'x'')','OR','(''1''=''1'"},  // quotes never close the literal
      {"a,", "'a',''"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListaAspas(c.lista), c.sql) << c.lista;
}

// Only an underscore followed by exactly three digits is removed, and "_999" is kept as it is.
TEST(TiraSufixoEmpresa, RemovesNumericCompanySuffix) {
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {"PA_ITEN_001", "PA_ITEN"},
      {"CLIENTE_000", "CLIENTE"},
      {"PA_ITEN_999", "PA_ITEN_999"},
      {"PA_ITEN_ABC", "PA_ITEN_ABC"},
      {"PA_ITEN001", "PA_ITEN001"},
      {"_001", ""},
      {"AÇÃO_002", "AÇÃO"},  // counted in characters
      {"X_1", "X_1"},
      {"001", "001"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TiraSufixoEmpresa(c.in), c.out) << c.in;
}

TEST(SeparaCodigo, SplitsCodeColourSize) {
  struct Case {
    std::string in, codigo, cor, tamanho;
  } const cases[] = {
      {"1234-05-M", "1234", "05", "M"},
      {"1234-05", "1234", "05", "0"},
      {"1234", "1234", "0", "0"},
      {"1234-05-G-X", "1234", "05", "G-X"},
      {"-05-", "", "05", ""},
      {"", "", "0", "0"},
      {"CAMISÃ-AZUL-GG", "CAMISÃ", "AZUL", "GG"},
  };
  for (const auto& c : cases) {
    // Each output starts as "?" so that every out parameter is seen to be written. A missing
    // colour or size becomes "0", an empty but present part stays empty, and anything after the
    // second dash stays in the size.
    std::string codigo = "?", cor = "?", tamanho = "?";
    SeparaCodigo(c.in, codigo, cor, tamanho);
    EXPECT_EQ(codigo, c.codigo) << c.in;
    EXPECT_EQ(cor, c.cor) << c.in;
    EXPECT_EQ(tamanho, c.tamanho) << c.in;
  }
}

// Negative digits count decimal places and positive ones powers of ten. For example, 15 at 1 is
// 1.5 tens and 25 is 2.5 tens, and both go to the even 2 tens, 20. Likewise, 2.345 ends on the
// even 4 and 2.355 on the even 6.
TEST(ArredondaMoeda, HalfToEvenOnCurrencyValues) {
  struct Case {
    double valor;
    int digitos;
    double esperado;
  } const cases[] = {
      {12.5, 0, 12},         {13.5, 0, 14},     {-12.5, 0, -12},   {2.346, -2, 2.35},
      {2.344, -2, 2.34},     {2.345, -2, 2.34}, {2.355, -2, 2.36}, {-2.345, -2, -2.34},
      {1.015, -2, 1.02},  // an exact half in currency, though 1.015 is below it as a double
      {0.125, -2, 0.12},     {15, 1, 20},       {25, 1, 20},       {26, 1, 30},
      {1.23456, -4, 1.2346},  // currency keeps four decimals
      {1.5, -10, 1.5},       {123.456, 20, 0},  {0, -2, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ArredondaMoeda(c.valor, c.digitos), c.esperado)
        << c.valor << " at " << c.digitos;
}

TEST(ArredondaMoeda, IgnoresTheProcessorRoundingMode) {
  const int antes = std::fegetround();
  for (int modo : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(modo);
    EXPECT_DOUBLE_EQ(ArredondaMoeda(2.344, -2), 2.34);
    EXPECT_DOUBLE_EQ(ArredondaMoeda(2.346, -2), 2.35);
    EXPECT_DOUBLE_EQ(ArredondaMoeda(12.5, 0), 12);
    EXPECT_DOUBLE_EQ(ArredondaMoeda(0.00005, -4), 0);  // half a currency unit, to even
    EXPECT_EQ(std::fegetround(), modo);  // and leaves it as it found it
  }
  // Restores the mode found at the start, so later tests run under it.
  std::fesetround(antes);
}

TEST(ArredondaMoeda, BeyondTheCurrencyRangeRaises) {
  EXPECT_THROW(ArredondaMoeda(1e16, -2), std::overflow_error);
  EXPECT_THROW(ArredondaMoeda(-1e16, -2), std::overflow_error);
  EXPECT_DOUBLE_EQ(ArredondaMoeda(922337203685477.0, 0), 922337203685477.0);  // near the top
}

// Pins the clock to 2024-06-15 10:00 for each test and releases it in TearDown.
class DataISOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rtl::SetClock([] { return rtl::EncodeDate(2024, 6, 15) + rtl::EncodeTime(10, 0, 0, 0); });
  }
  void TearDown() override { rtl::SetClock(nullptr); }
};

// Unreadable parts come from the pinned day: "2023-xx-10" takes June and "2023-01" takes day 15. A
// time or offset after the date is ignored.
TEST_F(DataISOTest, ReadsDateAndFillsUnreadablePartsFromToday) {
  struct Case {
    std::string texto;
    int ano, mes, dia;
  } const cases[] = {
      {"2024-03-05", 2024, 3, 5},
      {"2024-03-05T10:20:30-03:00", 2024, 3, 5},
      {"2024-03-05 10:20:30", 2024, 3, 5},
      {"2024-02-29", 2024, 2, 29},
      {"", 2024, 6, 15},
      {"abcd-ef-gh", 2024, 6, 15},
      {"2023-xx-10", 2023, 6, 10},
      {"2023-01", 2023, 1, 15},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DataISO(c.texto), rtl::EncodeDate(c.ano, c.mes, c.dia)) << c.texto;
}

TEST_F(DataISOTest, ImpossibleDatesRaise) {
  EXPECT_THROW(DataISO("2024-04-31"), rtl::EConvertError);
  EXPECT_THROW(DataISO("2023-02-29"), rtl::EConvertError);
  EXPECT_THROW(DataISO("2024-13-01"), rtl::EConvertError);
  EXPECT_THROW(DataISO("0000-01-01"), rtl::EConvertError);
}
