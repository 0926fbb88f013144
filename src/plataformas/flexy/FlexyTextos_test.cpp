/*
 * Checks the Flexy text helpers and the delivery-date rule, using the connector's own number
 * format in kFs.
 */
#include "plataformas/flexy/FlexyTextos.h"

#include <gtest/gtest.h>

#include "integracao/JsonNode.h"
#include "plataformas/flexy/FlexyEntrega.h"
#include "rtl/DateTime.h"

namespace {
const rtl::FormatSettings kFs = flexy::FormatoFlexy();
}

// "1.234,5" reads as 0, so a thousands dot is not supported. With a dot decimal in the settings,
// "1,5" still reads 1.5, because StrToValor forces a comma.
TEST(FlexyTextos, StrToValorReadsDotsAndCommas) {
  const std::pair<const char*, double> casos[] = {
      {"1.5", 1.5}, {"1,5", 1.5}, {"2,", 2}, {"", 0}, {"abc", 0}, {"15.90", 15.9}, {"1.234,5", 0}};
  for (auto [texto, valor] : casos) EXPECT_DOUBLE_EQ(flexy::StrToValor(texto, kFs), valor) << texto;
  rtl::FormatSettings ponto = kFs;
  ponto.DecimalSeparator = '.';
  EXPECT_DOUBLE_EQ(flexy::StrToValor("1,5", ponto), 1.5);
}

// LeNumero takes only a bare number, while LeNumeroTexto takes a bare or a quoted one. LeTexto
// upper-cases by default, reads null as empty, and throws for a missing member.
TEST(FlexyTextos, JsonValuesReadAsThePlatformSendsThem) {
  auto doc = integracao::JsonDocument::Parse(
      R"({"n":15.9,"s":"15.9","z":null,"t":"Rua a","e":"Ana@X.com","q":"2"})");
  const integracao::JsonNode r = doc->Root();
  EXPECT_DOUBLE_EQ(flexy::LeNumero(r["n"], kFs), 15.9);
  EXPECT_DOUBLE_EQ(flexy::LeNumero(r["s"], kFs), 0);  // a quoted amount reads as 0
  EXPECT_DOUBLE_EQ(flexy::LeNumeroTexto(r["s"], kFs), 15.9);
  EXPECT_DOUBLE_EQ(flexy::LeNumeroTexto(r["q"], kFs), 2);
  EXPECT_EQ(flexy::LeTexto(r["z"]), "");
  EXPECT_EQ(flexy::LeTexto(r["t"]), "RUA A");
  EXPECT_EQ(flexy::LeTexto(r["e"], false), "Ana@X.com");
  EXPECT_THROW(flexy::LeTexto(r["ausente"]), std::exception);
}

TEST(FlexyTextos, WordsSummaryAndDiscountTexts) {
  // Only the first letter of each blank-separated word is raised, so "gola-V" becomes "Gola-v" and
  // the double blank stays.
  EXPECT_EQ(flexy::CapitalizaPalavras("CAMISETA  básica gola-V"), "Camiseta  Básica Gola-v");
  flexy::ResumoPedido r{150.5, 140.5, 10, 12, 20, "01001000"};
  EXPECT_EQ(flexy::TextoResumo(r, kFs),
            "Valor Total Bruto: 150,5\r\nValor Total Líquido: 140,5\r\nValor Frete: 10\r\n"
            "Valor Original Frete: 12\r\nValor Desconto: 20\r\nCEP: 01001000");
  // 0.1 gives 10 with no decimals, hence "010".
  EXPECT_EQ(flexy::TextoDesconto(0.1, kFs), "010");
  EXPECT_EQ(flexy::TextoDesconto(0.125, kFs), "012,5");
}

// From a Thursday, 2 days lands on Saturday and moves on to Monday. With 5 days, Friday counts,
// then Saturday and Sunday give their days back, so the count ends on the next Thursday.
TEST(FlexyEntrega, WorkingDaysFromTheEmissionDate) {
  const rtl::TDateTime quinta = rtl::EncodeDate(2024, 3, 21);
  auto nenhum = [](rtl::TDateTime) { return false; };
  struct Caso {
    int dias;
    rtl::TDateTime esperado;
  } casos[] = {
      {2, rtl::EncodeDate(2024, 3, 25)},  // Thursday + 2: past the weekend to Monday
      {1, rtl::EncodeDate(2024, 3, 22)},
      {5, rtl::EncodeDate(2024, 3, 28)},  // weekend days do not count once under five remain
  };
  for (const Caso& c : casos)
    EXPECT_EQ(flexy::ProximoDiaUtil(c.dias, quinta, nenhum), c.esperado) << c.dias;
  // When the Monday reached is a day off, the final loop moves on to Tuesday.
  const rtl::TDateTime feriado = rtl::EncodeDate(2024, 3, 25);
  EXPECT_EQ(flexy::ProximoDiaUtil(2, quinta, [&](rtl::TDateTime d) { return d == feriado; }),
            rtl::EncodeDate(2024, 3, 26));
}
