#include "rtl/ProcessoFilho.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <stdexcept>
#include <string>

namespace {

// The answer comes back, cut one byte past the bound; an escaping exception and a signal
// end the child without reaching the parent.
TEST(ProcessoFilho, AnswersAndEndsAreTheChildsOwn) {
  rtl::LimitesFilho limites;
  limites.maximoSaida = 4;
  rtl::SaidaFilho filho = rtl::ExecutaEmFilho([] { return std::string("resposta"); }, limites);
  EXPECT_TRUE(filho.Concluido());
  EXPECT_EQ(filho.texto, "respo");

  filho = rtl::ExecutaEmFilho([]() -> std::string { throw std::runtime_error("x"); }, {});
  EXPECT_FALSE(filho.Concluido());
  EXPECT_EQ(filho.codigo, 1);

  filho = rtl::ExecutaEmFilho([]() -> std::string { raise(SIGKILL); return ""; }, {});
  EXPECT_EQ(filho.sinal, SIGKILL);
  EXPECT_TRUE(filho.texto.empty());
}

}  // namespace
