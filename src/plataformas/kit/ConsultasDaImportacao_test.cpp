// ERP look-ups asked once per order import, and only while it runs.
#include "plataformas/kit/ConsultasDaImportacao.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace plataformas {
namespace {

// Counts its calls and answers a found or missing item with fixed code, colour and size, so a test
// can tell whether the ERP was asked.
struct Contada {
  int vezes = 0;
  bool existe = false;
  ItemErp operator()() {
    ++vezes;
    return {existe, "1001", "001", "P"};
  }
};

TEST(ConsultasDaImportacao, AKeyIsAskedOncePerImportFoundOrNot) {
  ConsultasDaImportacao c;
  // achado answers found and faltando missing; both go in through std::ref so the counts survive
  // the copy into std::function.
  Contada achado{0, true}, faltando;
  {
    ConsultasDaImportacao::Importacao importacao(c);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(c.Consulta("ID_ECOM\n40001", std::ref(achado)).codigo, "1001");
      // A missing item is kept like a found one, so three rounds ask each key once.
      EXPECT_FALSE(c.Consulta("ID_ECOM\n49999", std::ref(faltando)).existe);
    }
    EXPECT_EQ(achado.vezes, 1);
    EXPECT_EQ(faltando.vezes, 1);
  }
  // The next import, and anything outside one, asks the ERP again.
  faltando.existe = true;
  // Outside an import every call asks again: these are calls two and three.
  EXPECT_TRUE(c.Consulta("ID_ECOM\n49999", std::ref(faltando)).existe);
  EXPECT_TRUE(c.Consulta("ID_ECOM\n49999", std::ref(faltando)).existe);
  // One call inside the import plus two outside it.
  EXPECT_EQ(faltando.vezes, 3);
  // A new import starts with no stored answers, so this key is asked a fourth time.
  ConsultasDaImportacao::Importacao outra(c);
  EXPECT_TRUE(c.Consulta("ID_ECOM\n49999", std::ref(faltando)).existe);
  EXPECT_EQ(faltando.vezes, 4);
}

TEST(ConsultasDaImportacao, ALookUpThatRaisesIsNotKept) {
  ConsultasDaImportacao c;
  ConsultasDaImportacao::Importacao importacao(c);
  // busca throws before emplace runs, so nothing is stored under the key.
  EXPECT_THROW(c.Consulta("TABTRAN\n001", []() -> ItemErp { throw std::runtime_error("caiu"); }),
               std::runtime_error);
  Contada depois{0, true};
  // The next look-up for the same key therefore calls its own busca.
  EXPECT_TRUE(c.Consulta("TABTRAN\n001", std::ref(depois)).existe);
  EXPECT_EQ(depois.vezes, 1);
}

}  // namespace
}  // namespace plataformas
