#include "plataformas/kit/PrazosCartao.h"

#include <gtest/gtest.h>

namespace {

TEST(PrazosCartao, ThirtyDaysPerInstalmentEachInThreeCharacters) {
  const struct {
    int parcelas;
    const char* esperado;
  } casos[] = {
      {-1, ""}, {0, ""}, {1, "30 "}, {3, "30 60 90 "}, {4, "30 60 90 120"}, {5, "30 60 90 120150"}};
  for (const auto& c : casos)
    EXPECT_EQ(plataformas::PrazosCartao(c.parcelas), c.esperado) << c.parcelas;
}

}  // namespace
