/*
 * Checks that JsonDocument keeps the written text of each number kept as a double, and that Text()
 * returns it through Find paths, indexing and Child views, while a JsonNode over a plain nlohmann
 * value gives nlohmann's own number text. Paths that lead nowhere give nil; malformed paths,
 * containers and nil raise rtl::EConvertError. Other cases cover duplicate keys, where the later
 * value takes the earlier one's place, and a deep reply with many numbers. They also check that
 * EstimaMemoria costs a number by whether it is kept as text, and that Parse raises
 * JsonGrandeDemais with a message that starts with the text's size.
 */
#include "integracao/JsonNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Exceptions.h"

using namespace integracao;

namespace {

// One reply with each number form (trailing zeros, an exponent, negative zero, an integer past 64
// bits), member names holding ".", "/" and "~" that must be reached through bracket quotes, and
// every scalar kind.
const char* const kReply = R"({
  "preco": 12.50, "peso": 1.0E2, "qtd": 3, "neg": -0.0, "grande": 12345678901234567890,
  "lista": [1.50, {"v": 2.10}, [3.000]],
  "a.b": 4.40, "x/y": 5.50, "t~0": [6.60],
  "t": true, "f": false, "n": null, "s": "texto", "vazio": "", "obj": {"k": 1}
})";

}  // namespace

// Each case goes through Find and then Text: fractional and oversized numbers must come back
// exactly as written, true and false as words, and both null and the empty string as "".
TEST(JsonNode, NumbersKeepTheirWrittenText) {
  auto doc = JsonDocument::Parse(kReply);
  struct Case {
    std::string path;
    std::string text;
  } const cases[] = {
      {"preco", "12.50"},
      {"peso", "1.0E2"},
      {"qtd", "3"},
      {"neg", "-0.0"},
      {"grande", "12345678901234567890"},
      {"lista[0]", "1.50"},
      {"lista[1].v", "2.10"},
      {"lista[2][0]", "3.000"},
      {"['a.b']", "4.40"},
      {"[\"x/y\"]", "5.50"},
      {"['t~0'][0]", "6.60"},
      {"t", "true"},
      {"f", "false"},
      {"n", ""},
      {"s", "texto"},
      {"vazio", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(doc->Root().Find(c.path).Text(), c.text) << c.path;
}

TEST(JsonNode, ChildrenMetWhileIteratingKeepWrittenText) {
  auto doc = JsonDocument::Parse(R"([{"p": 1.10}, {"p": 2.20}])");
  JsonNode raiz = doc->Root();
  std::vector<std::string> precos;
  // Child keeps the document, so an element met by iterating the raw Value() still finds its
  // written "1.10"; a JsonNode built straight from item would give nlohmann's form instead, as the
  // next test shows for 12.50.
  for (const Json& item : raiz.Value()) precos.push_back(raiz.Child(item)["p"].Text());
  EXPECT_EQ(precos, (std::vector<std::string>{"1.10", "2.20"}));
  EXPECT_EQ(raiz.Count(), 2u);
  EXPECT_EQ(raiz[1]["p"].Text(), "2.20");
}

TEST(JsonNode, PlainValuesUseNlohmannNumberText) {
  Json valor = {{"p", 12.50}};
  // A value built in code belongs to no document, so its number is printed by nlohmann as "12.5";
  // the same number parsed from text keeps "12.50".
  EXPECT_EQ(JsonNode(valor)["p"].Text(), "12.5");
  EXPECT_EQ(JsonDocument::Parse("12.50")->Root().Text(), "12.50");
}

TEST(JsonNode, PathsThatLeadNowhereAreNil) {
  auto doc = JsonDocument::Parse(kReply);
  // Each path fails differently: a missing name, an index past the three elements, a name into a
  // string, a name on an array, an index on the root object, a name on a number, and an index on
  // an object.
  for (const char* path : {"falta", "lista[9]", "s.x", "lista.x", "[0]", "obj.k.z", "obj[0]"})
    EXPECT_TRUE(doc->Root().Find(path).IsNil()) << path;
  EXPECT_EQ(doc->Root().Find("").Count(), doc->Root().Count());  // empty path: itself
  // Find on a nil node gives nil rather than raising.
  EXPECT_TRUE(JsonNode().Find("a").IsNil());
}

TEST(JsonNode, MalformedPathsRaise) {
  auto doc = JsonDocument::Parse(kReply);
  // These fail by their shape, not by the data: an unclosed, non-numeric or negative index, an
  // empty name between dots, an unclosed quoted name, and a lone dot.
  for (const char* path : {"lista[", "lista[x]", "lista[-1]", "preco..x", "['a.b'", "lista[1", "."})
    EXPECT_THROW(doc->Root().Find(path), rtl::EConvertError) << path;
}

TEST(JsonNode, ContainersAndNilHaveNoText) {
  auto doc = JsonDocument::Parse(kReply);
  // Text refuses containers instead of printing them as JSON.
  EXPECT_THROW(doc->Root()["obj"].Text(), rtl::EConvertError);
  EXPECT_THROW(doc->Root()["lista"].Text(), rtl::EConvertError);
  EXPECT_THROW(JsonNode().Text(), rtl::EConvertError);
  EXPECT_THROW(JsonNode(nullptr).Value(), rtl::EConvertError);
}

TEST(JsonNode, DuplicateKeysAndBadText) {
  // With repeated keys the later value stays: "a" ends as the string "x", and "b" ends as the
  // number 2.50 with its own written text, not the array's.
  auto doc = JsonDocument::Parse(R"({"a": 1.50, "a": "x", "b": [1.25], "b": 2.50})");
  EXPECT_EQ(doc->Root()["a"].Text(), "x");
  EXPECT_EQ(doc->Root()["b"].Text(), "2.50");
  // A wide object finds its names through an index: a repeated name still replaces the
  // earlier value in its place, and the numbers' text follows the value that stays.
  std::string largo = "{";
  for (int i = 0; i < 40; ++i) largo += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ".50,";
  largo += R"("k3": 7.25, "k39": "y", "k5": [0.10], "fim": 1})";
  doc = JsonDocument::Parse(largo);
  // Forty distinct names k0 to k39 plus "fim" give 41 members: the repeated k3, k39 and k5 replace
  // their earlier values instead of adding members.
  ASSERT_EQ(doc->Root().Count(), 41u);
  EXPECT_EQ(doc->Root()["k3"].Text(), "7.25");
  EXPECT_EQ(doc->Root()["k39"].Text(), "y");
  EXPECT_EQ(doc->Root()["k5"][std::size_t{0}].Text(), "0.10");
  // A member that was not repeated keeps the text it was written with, here "38.50".
  EXPECT_EQ(doc->Root()["k38"].Text(), "38.50");
  std::vector<std::string> ordem;
  // Iterating the ordered tree shows that k3 and k39 keep their first positions and that "fim",
  // the only new name, comes last.
  for (const auto& [nome, valor] : doc->Tree().items()) ordem.push_back(nome);
  EXPECT_EQ(ordem[3], "k3");
  EXPECT_EQ(ordem[39], "k39");
  EXPECT_EQ(ordem[40], "fim");
  // Truncated or empty text raises nlohmann's parse_error from Parse; LeJson is the one that turns
  // such text into nil.
  EXPECT_THROW(JsonDocument::Parse("{\"a\": 1.5"), Json::parse_error);
  EXPECT_THROW(JsonDocument::Parse(""), Json::parse_error);
}

// Found while fuzzing the readers: every fractional number kept a copy of its whole path,
// so a deep reply full of numbers took memory of depth times count (gigabytes from a
// megabyte); and nesting had no bound.
TEST(JsonNode, DeepReplyFullOfNumbersParsesInLittleMemory) {
  const int profundidade = 500, numeros = 200000;
  std::string texto(profundidade, '[');
  for (int i = 0; i < numeros; ++i) texto += "1.50,";
  texto += "{\"\": 2.25}";
  texto += std::string(profundidade, ']');
  auto doc = JsonDocument::Parse(texto);
  JsonNode no = doc->Root();
  // The innermost of the 500 arrays is reached in 499 steps through element 0; it holds the 200000
  // numbers plus the closing object, 200001 elements.
  for (int i = 0; i < profundidade - 1; ++i) no = no[std::size_t{0}];
  ASSERT_EQ(no.Count(), static_cast<std::size_t>(numeros + 1));
  EXPECT_EQ(no[std::size_t{0}].Text(), "1.50");
  EXPECT_EQ(no[std::size_t{numeros}][""].Text(), "2.25");
  EXPECT_EQ(JsonDocument::Parse("3.10")->Root().Text(), "3.10");
  // A hundred thousand opening brackets must end in parse_error rather than in a descent that
  // deep.
  EXPECT_THROW(JsonDocument::Parse(std::string(100000, '[')), Json::parse_error);
}

// A number the parser reads as a double keeps its written text, and is estimated at that
// cost, whatever its form: a fraction, an exponent, an integer past 64 bits.
TEST(JsonNode, NumbersKeptAsTextAreEstimatedAsSuch) {
  // guardado says whether the parser stores the number as a double: fractions, exponents, and
  // integers below the least signed 64-bit value or above the largest unsigned one, as in the
  // "...809" and "...616" cases.
  const struct {
    const char* numero;
    bool guardado;
  } casos[] = {
      {"1.5", true},
      {"1E5", true},
      {"-9223372036854775809", true},
      {"18446744073709551616", true},
      {"123456789012345678901234567890", true},
      {"0", false},
      {"-9223372036854775808", false},
      {"18446744073709551615", false},
      {"-1", false},
      {"1234567890123456789", false},
  };
  // Each number, alone in an array, must be estimated exactly like "[0.5]" when kept as a double
  // and like "[0]" otherwise, whatever its length, and is_number_float must agree with that.
  for (const auto& c : casos) {
    const std::string texto = std::string("[") + c.numero + "]";
    EXPECT_EQ(JsonDocument::EstimaMemoria(texto),
              JsonDocument::EstimaMemoria(c.guardado ? "[0.5]" : "[0]"))
        << c.numero;
    EXPECT_EQ(JsonDocument::Parse(texto)->Tree()[0].is_number_float(), c.guardado) << c.numero;
  }
}

// A reply whose tree would take many times its text (long lists of tiny or fractional
// values) is refused before it is built, naming its size; ordinary replies of the same
// size, and any small reply, are read.
TEST(JsonNode, RepliesWhoseTreeWouldDwarfTheirTextAreRefused) {
  // Builds a text of at least `bytes` by repeating item with commas after `abre`, then closes what
  // abre opened: "[" gets "]" and "{\"orders\":[" gets "]}".
  const auto repete = [](const std::string& abre, const std::string& item, std::size_t bytes) {
    std::string texto = abre + item;
    while (texto.size() < bytes) texto += "," + item;
    return texto + (abre.ends_with("[") ? "]" : "") + (abre.starts_with("{") ? "}" : "");
  };
  const std::string pedido =
      R"({"id":4512345678901,"name":"#10001","financial_status":"paid","total_price":"129.90",)"
      R"("line_items":[{"sku":"P10001-001-M","quantity":2,"price":"64.95"}]})";
  // Lists of tiny values (zeros, fractions, empty objects, integers past 64 bits) cost far more in
  // tree than in text and are refused. Real orders, long ids and 64-bit integers of the same size
  // are read, and so is a 1 MiB list of zeros, helped by the 32 MiB that kMemoriaLivre adds to any
  // bound.
  struct Caso {
    std::string nome, texto;
    bool recusado;
  } const casos[] = {
      {"zeros", repete("{\"orders\":[", "0", 20u << 20), true},
      {"fractions", repete("[", "1.5", 12u << 20), true},
      {"empty objects", repete("[", "{}", 16u << 20), true},
      {"orders", repete("{\"orders\":[", pedido, 20u << 20), false},
      {"long ids", repete("[", "4512345678901", 20u << 20), false},
      {"integers past 64 bits", repete("[", "-9223372036854775809", 20u << 20), true},
      {"integers of 64 bits", repete("[", "-9223372036854775808", 20u << 20), false},
      {"small list of zeros", repete("[", "0", 1u << 20), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    if (!c.recusado) {
      EXPECT_FALSE(JsonDocument::Parse(c.texto)->Root().IsNil());
      continue;
    }
    try {
      JsonDocument::Parse(c.texto);
      ADD_FAILURE() << "not refused";
    } catch (const JsonGrandeDemais& e) {
      // rfind at position 0 tests a prefix: the message must start with the text's exact byte
      // count in "A resposta JSON de N bytes ocuparia cerca de ".
      EXPECT_EQ(std::string(e.what()).rfind("A resposta JSON de " + std::to_string(c.texto.size()) +
                                                " bytes ocuparia cerca de ",
                                            0),
                0u)
          << e.what();
    }
  }
}
