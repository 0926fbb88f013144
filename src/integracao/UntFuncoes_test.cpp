/*
 * Tests the text helpers by example: digit filtering, cleaning of state registrations, accent
 * folding, name joining, the blank, backslash and line-break cleaners, quote stripping, state-name
 * to code mapping, CPF/CNPJ masking, and freeing of an owned-object list. A small type that logs
 * its own destruction checks the order in which the list frees objects.
 */
#include "integracao/UntFuncoes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace integracao;

namespace {

struct TextCase {
  std::string in;
  std::string out;
};

}  // namespace

// Only '0' to '9' count as digits, and CaracterValido rejects '/' and ':', just outside that
// range.
TEST(SoNumeros, KeepsAsciiDigitsOnly) {
  const TextCase cases[] = {
      {"12.345.678/0001-95", "12345678000195"},
      {"sem digitos", ""},
      {"", ""},
      {"Nº 12", "12"},
      {"１２٣", ""},  // full-width and Arabic-Indic digits are not digits here
  };
  for (const auto& c : cases) EXPECT_EQ(SoNumeros(c.in), c.out) << c.in;
  EXPECT_TRUE(CaracterValido(U'0'));
  EXPECT_TRUE(CaracterValido(U'9'));
  EXPECT_FALSE(CaracterValido(U'/'));
  EXPECT_FALSE(CaracterValido(U':'));
  EXPECT_FALSE(CaracterValido(U'٣'));
}

// Blanks are trimmed before disallowed characters are dropped, so a blank left in front of a
// removed character stays. "ISENTO" in capitals survives digits-only mode, but lowercase does not.
TEST(LimpaInscricao, CutsToTheAllowedCharacters) {
  struct Case {
    std::string in;
    bool soDigitos;
    std::string out;
  } const cases[] = {
      {"  ISENTO ", false, "ISENTO"},
      {"ISENTO", true, "ISENTO"},  // the exemption mark survives digits-only mode
      {"isento", false, "isento"},
      {"isento", true, ""},
      {"123.456.789-00", true, "12345678900"},
      {" Ab 12-3/4 ", false, "Ab 12-3/4"},
      {"ï@_'\"x", false, "x"},               // i with diaeresis, at sign, underscore and quotes go
      {"Ação çÇ Ñ ÿ", false, "Ação çÇ Ñ "},  // trimmed before cutting: the blank stays
      {"a\tb", false, "ab"},
      {"(){}[],.:+-/|\\*#%$&", false, "(){}[],.:+-/|\\*#%$&"},
      {"ÁáÂâÀàÃãÄäÉéÊêÈèËëÍíÎîÌìÏÓóÔôÒòÕõÖöÇçÑñÝýÚúÛûÙùÜü", false,
       "ÁáÂâÀàÃãÄäÉéÊêÈèËëÍíÎîÌìÏÓóÔôÒòÕõÖöÇçÑñÝýÚúÛûÙùÜü"},
      {"kKyYwW!?=~^`", false, "kKyYwW"},
  };
  for (const auto& c : cases) EXPECT_EQ(LimpaInscricao(c.in, c.soDigitos), c.out) << c.in;
}

TEST(TiraAcentos, FoldsAccentsAndBlanksTheRest) {
  const TextCase cases[] = {
      {"AÇÃO", "ACAO"},
      {"a\tb", "a b"},
      {"ÀÁÂÃÄ ÈÉÊË ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ Ñ Ç", "AAAAA EEEE IIII OOOOO UUUU N C"},
      {"àáâãä èéêë ìíîï òóôõö ùúûü ñ ç", "aaaaa eeee iiii ooooo uuuu n c"},
      {"ÅÝýÿßªº€\x7f", "         "},  // other code-page characters become blanks
      {"a\r\nb\bc", "a\r\nb\bc"},     // CR, LF and backspace stay
      {"☃ x", "? x"},                 // outside the code page: "?"
      {" ~{}", " ~{}"},
  };
  for (const auto& c : cases) EXPECT_EQ(TiraAcentos(c.in), c.out) << c.in;
}

// The first and last names are trimmed, while the middle one is only tested for blankness.
TEST(JuntaNome, JoinsWithSingleBlanks) {
  struct Case {
    std::string primeiro, meio, ultimo, out;
  } const cases[] = {
      {"Ana", "Maria", "Silva", "Ana Maria Silva"},
      {"Ana", "", "Silva", "Ana Silva"},
      {"Ana", "   ", "Silva", "Ana Silva"},
      {"Ana", " Maria ", "Silva", "Ana  Maria  Silva"},  // the middle name is not trimmed
      {" Ana", "", "Silva ", "Ana Silva"},
      {"", "", "Silva", "Silva"},
  };
  for (const auto& c : cases) EXPECT_EQ(JuntaNome(c.primeiro, c.meio, c.ultimo), c.out);
}

// TiraBrancosDuplos collapses runs of spaces only, without trimming or touching tabs.
// QuebraLinhaHTML replaces the text "#$D#$A" and CR LF pairs, but not a lone CR or LF.
TEST(TextCleaners, BlanksBackslashesAndLineBreaks) {
  EXPECT_EQ(TiraBrancosDuplos("a    b  c"), "a b c");
  EXPECT_EQ(TiraBrancosDuplos("   a   "), " a ");
  EXPECT_EQ(TiraBrancosDuplos("a\t\tb"), "a\t\tb");
  EXPECT_EQ(TiraBarras("C:\\dir\\\\x/y"), "C:dirx/y");
  EXPECT_EQ(QuebraLinhaHTML("a#$D#$Ab"), "a<br/>b");
  EXPECT_EQ(QuebraLinhaHTML("a\r\nb\r\n"), "a<br/>b<br/>");
  EXPECT_EQ(QuebraLinhaHTML("a\nb\rc"), "a\nb\rc");
}

// "null" in any case is looked for before the quotes go, so a quoted null survives as text. At
// most one quote is removed from each end.
TEST(TiraAspas, StripsQuotesAndNull) {
  struct Case {
    std::string in;
    bool maiusculo;
    std::string out;
  } const cases[] = {
      {"\"abc\"", false, "abc"},
      {"null", false, ""},
      {"NuLl", true, ""},
      {"\"null\"", false, "null"},  // null is looked for before the quotes go
      {"\"null\"", true, "NULL"},
      {"ação", true, "AçãO"},  // a to z only
      {"\"", false, ""},
      {"\"a", false, "a"},
      {"a\"\"", false, "a\""},
      {"", false, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TiraAspas(c.in, c.maiusculo), c.out) << c.in;
}

// Matching ignores case. Unmatched input comes back in capitals and untrimmed, and a code is
// returned unchanged.
TEST(SiglaUF, NamesToCodes) {
  const TextCase cases[] = {
      {"São Paulo", "SP"},
      {"Sao Paulo ", "SAO PAULO "},  // no trimming
      {"rio grande do sul", "RS"},
      {"Rio Grande do Norte", "RN"},
      {"Mato Grosso do Sul", "MS"},
      {"Piauí", "PI"},
      {"Amapá", "AP"},
      {"Rondônia", "RO"},
      {"Pará", "PA"},
      {"Paraná", "PR"},
      {"Paraíba", "PB"},
      {"Espírito Santo", "ES"},
      {"Distrito Federal", "DF"},
      {"SP", "SP"},
      {"Texas", "TEXAS"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SiglaUF(c.in), c.out) << c.in;
}

// The cases with eleven or fewer digits take the CPF mask and the rest the CNPJ mask. Digits are
// poured into the mask in order with no padding, so "12" gives "12..-".
TEST(FormataCPFCNPJ, MasksTheDigits) {
  const TextCase cases[] = {
      {"12345678901", "123.456.789-01"},
      {"123.456.789-01", "123.456.789-01"},
      {"1234567890", "123.456.789-0"},  // ten digits: one-digit last part
      {"12", "12..-"},                  // nothing is filled in
      {"", "..-"},
      {"12345678000195", "12.345.678/0001-95"},
      {"12.345.678/0001-95", "12.345.678/0001-95"},
      {"123456789012", "12.345.678/9012-"},  // twelve digits already take the CNPJ mask
      {"123456789012345", "12.345.678/9012-34"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormataCPFCNPJ(c.in), c.out) << c.in;
}

namespace {

// Records the order in which objects die.
struct Rastreado {
  // Holds a reference to the log, which must outlive the object.
  Rastreado(std::string n, std::vector<std::string>& l) : nome(std::move(n)), log(l) {}
  ~Rastreado() { log.push_back(nome); }
  std::string nome;
  std::vector<std::string>& log;
};

}  // namespace

// Objects die in list order, a null entry is skipped, and the list ends empty.
TEST(LimpaLista, FreesObjectsFirstToLast) {
  std::vector<std::string> mortos;
  std::vector<std::pair<std::string, std::unique_ptr<Rastreado>>> lista;
  lista.emplace_back("a", std::make_unique<Rastreado>("a", mortos));
  lista.emplace_back("sem objeto", nullptr);
  lista.emplace_back("c", std::make_unique<Rastreado>("c", mortos));
  LimpaLista(lista);
  EXPECT_TRUE(lista.empty());
  EXPECT_EQ(mortos, (std::vector<std::string>{"a", "c"}));
}
