/*
 * Checks the terms for zero, negative and small counts, and that a huge count yields the same
 * length as 99, the cap.
 */
#include "plataformas/kit/PrazosParcelas.h"

#include <gtest/gtest.h>

namespace {

TEST(PrazosParcelas, OneTermOfThirtyDaysPerInstalmentPaddedToThree) {
  const struct {
    int parcelas;
    std::string prazos;
  } casos[] = {{0, ""}, {-2, ""}, {1, "30 "}, {3, "30 60 90 "}, {4, "30 60 90 120"}};
  for (const auto& c : casos) EXPECT_EQ(plataformas::PrazosParcelas(c.parcelas), c.prazos);
  EXPECT_EQ(plataformas::PrazosParcelas(1000000).size(), plataformas::PrazosParcelas(99).size());
}

}  // namespace
