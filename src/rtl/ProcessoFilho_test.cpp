#include "rtl/ProcessoFilho.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "rtl/BlockedSignals.h"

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

  filho = rtl::ExecutaEmFilho(
      []() -> std::string {
        raise(SIGKILL);
        return "";
      },
      {});
  EXPECT_EQ(filho.sinal, SIGKILL);
  EXPECT_TRUE(filho.texto.empty());
}

// A child that hangs is killed once its wall-clock bound passes; one that takes SIGTERM dies
// of it although the parent blocks it; a stop pending on the parent kills the child at once.
TEST(ProcessoFilho, HangsAndStopsEndTheChild) {
  const auto dorme = []() -> std::string {
    sleep(30);
    return "acordou";
  };
  rtl::LimitesFilho limites;
  limites.segundos = 1;
  auto inicio = std::chrono::steady_clock::now();
  rtl::SaidaFilho filho = rtl::ExecutaEmFilho(dorme, limites);
  EXPECT_TRUE(filho.tempoEsgotado);
  EXPECT_EQ(filho.sinal, SIGKILL);
  EXPECT_FALSE(filho.Concluido());
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));

  rtl::BlockedSignals sinais({SIGTERM});
  filho = rtl::ExecutaEmFilho(
      []() -> std::string {
        raise(SIGTERM);
        sleep(30);
        return "";
      },
      {});
  EXPECT_EQ(filho.sinal, SIGTERM);
  EXPECT_FALSE(filho.tempoEsgotado);

  inicio = std::chrono::steady_clock::now();
  filho = rtl::ExecutaEmFilho(
      []() -> std::string {
        kill(getppid(), SIGTERM);
        sleep(30);
        return "";
      },
      {});
  EXPECT_TRUE(filho.interrompido);
  EXPECT_EQ(filho.sinal, SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
  EXPECT_EQ(sinais.Wait(std::chrono::milliseconds(0)), SIGTERM);
}

}  // namespace
