/*
 * Tests the JSON field readers against one sample document. LeCampoJSON is checked with its case,
 * accent and blank options and its defaults, and LeValorJSON with either decimal mark. The fixture
 * replaces the service log writer, so each test can check which error lines were written, and it
 * restores the writer afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "integracao/JsonNode.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "rtl/FormatSettings.h"

using namespace integracao;

namespace {

// Captures the service log lines the readers write.
class JsonReaders : public ::testing::Test {
 protected:
  // Each line is stored as (type, message). The lambda captures this, so the writer is reset in
  // TearDown before the fixture goes away.
  void SetUp() override {
    SetServiceLogWriter(
        [this](const std::string& m, const std::string& t) { linhas.emplace_back(t, m); });
  }
  void TearDown() override { SetServiceLogWriter(nullptr); }

  std::vector<std::pair<std::string, std::string>> linhas;  // (type, message)
};

const char* const kPedido = R"({
  "nome": "  João   da  Silva ", "q": "\"aspas\"", "nulo": null, "txtnull": "NULL",
  "txtnull2": "\"null\"", "vazio": "", "num": 12.50, "bool": false, "obj": {"x": 1},
  "arr": [1], "itens": [{"sku": "abc-01-p"}],
  "p": "12.50", "milhar": "1.234,5", "ponto": "7.", "n": 12.5, "e": 1.5e3, "neg": -3.25,
  "branco": " ", "texto": "abc", "virgula": "12,50", "pontos": "1.234.567"
})";

}  // namespace

// A missing member, JSON null and an empty string give the default. The text "NULL", with or
// without quotes, gives "". Numbers and booleans come back as written, and paths can index into
// arrays.
TEST_F(JsonReaders, LeCampoJSONOptions) {
  auto doc = JsonDocument::Parse(kPedido);
  struct Case {
    std::string caminho;
    bool maiusculo;
    std::string padrao;
    bool semAcentos, tiraBrancos;
    std::string esperado;
  } const cases[] = {
      {"nome", false, "", false, false, "  João   da  Silva "},
      {"nome", true, "", false, false, "  JOÃO   DA  SILVA "},
      {"nome", false, "", true, false, "  JOAO   DA  SILVA "},
      {"nome", false, "", false, true, "João da Silva"},
      {"nome", true, "", true, true, "JOAO DA SILVA"},
      {"q", false, "", false, false, "aspas"},
      {"nulo", false, "X", false, false, "X"},   // JSON null: the default
      {"falta", false, "X", false, false, "X"},  // missing: the default
      {"vazio", false, "X", false, false, "X"},
      {"txtnull", false, "X", false, false, ""},   // the text null: empty, not the default
      {"txtnull2", false, "X", false, false, ""},  // null once the quotes are gone
      {"num", false, "", false, false, "12.50"},   // as written
      {"bool", true, "", false, false, "FALSE"},
      {"itens[0].sku", true, "", false, false, "ABC-01-P"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        LeCampoJSON(doc->Root(), c.caminho, c.maiusculo, c.padrao, c.semAcentos, c.tiraBrancos),
        c.esperado)
        << c.caminho;
  EXPECT_TRUE(linhas.empty());
}

// An object, an array or a malformed path writes one "E" line naming the path and the exception
// text, and gives "" rather than the default. A null root goes the same way.
TEST_F(JsonReaders, LeCampoJSONLogsFailuresAndAnswersEmpty) {
  auto doc = JsonDocument::Parse(kPedido);
  for (const char* caminho : {"obj", "arr", "itens[", "arr[x]"}) {
    linhas.clear();
    EXPECT_EQ(LeCampoJSON(doc->Root(), caminho, false, "X"), "") << caminho;
    ASSERT_EQ(linhas.size(), 1u) << caminho;
    EXPECT_EQ(linhas[0].first, "E");
    EXPECT_EQ(
        linhas[0].second.rfind(
            std::string("Não foi possível encontrar o campo no JSON ") + caminho + ". Exceção ", 0),
        0u)
        << linhas[0].second;
  }
  linhas.clear();
  EXPECT_EQ(LeCampoJSON(nullptr, "nome"), "");
  EXPECT_EQ(linhas.size(), 1u);
}

// Dots are turned into commas before reading, so "1.234,5" and "1.234.567" end up with two marks
// and read as 0, while "7." loses its trailing mark and reads 7. Text, blanks, booleans and
// missing fields read 0 without logging.
TEST_F(JsonReaders, LeValorJSONReadsEitherDecimalMark) {
  auto doc = JsonDocument::Parse(kPedido);
  struct Case {
    std::string caminho;
    double esperado;
  } const cases[] = {
      {"p", 12.5},   {"milhar", 0},  // two decimal marks
      {"ponto", 7},  {"n", 12.5},   {"e", 1500},       {"neg", -3.25}, {"vazio", 0},
      {"branco", 0}, {"texto", 0},  {"virgula", 12.5}, {"pontos", 0},  {"nulo", 0},
      {"falta", 0},  {"bool", 0},   {"num", 12.5},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(LeValorJSON(doc->Root(), c.caminho), c.esperado) << c.caminho;
  EXPECT_TRUE(linhas.empty());
}

TEST_F(JsonReaders, LeValorJSONLogsPathFailures) {
  auto doc = JsonDocument::Parse(kPedido);
  EXPECT_DOUBLE_EQ(LeValorJSON(doc->Root(), "obj"), 0);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, "E");
  EXPECT_EQ(
      linhas[0].second.rfind("Não foi possível encontrar o campo valor no JSON obj. Exceção ", 0),
      0u);
}

// With a nil node, whether nullptr or a default JsonNode, the path text itself is read as the
// number.
TEST_F(JsonReaders, LeValorJSONWithoutValueReadsTheTextItself) {
  struct Case {
    std::string texto;
    double esperado;
  } const cases[] = {
      {"3.5", 3.5}, {"7.", 7}, {"1.234,5", 0}, {"", 0}, {"abc", 0}, {"-0,25", -0.25},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(LeValorJSON(nullptr, c.texto), c.esperado) << c.texto;
    EXPECT_DOUBLE_EQ(LeValorJSON(JsonNode(), c.texto), c.esperado) << c.texto;
  }
  EXPECT_TRUE(linhas.empty());
}

// The process is switched to a dot separator for the call, then set back to Brazilian before the
// check.
TEST_F(JsonReaders, LeValorJSONDoesNotDependOnTheProcessDecimalSeparator) {
  rtl::SetDefaultFormatSettings(rtl::FormatSettings::Invariant());
  double comPonto = LeValorJSON(nullptr, "12.50");
  rtl::SetDefaultFormatSettings(rtl::FormatSettings::Brazilian());
  EXPECT_DOUBLE_EQ(comPonto, 12.5);
}
