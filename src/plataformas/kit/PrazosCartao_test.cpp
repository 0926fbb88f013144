/*
 * Table test of PrazosCartao: empty for zero or negative counts, padding only below three digits,
 * and any count above 99 giving exactly the text for 99.
 */
#include "plataformas/kit/PrazosCartao.h"

#include <gtest/gtest.h>

TEST(PrazosCartao, EachInstalmentTakesAThreeCharacterSlot) {
  const struct {
    int parcelas;
    const char* prazos;
  } casos[] = {
      {0, ""},
      {-2, ""},
      {1, "30 "},
      {3, "30 60 90 "},
      {5, "30 60 90 120150"},  // from 120 on the slots follow each other without a blank
      {12, "30 60 90 120150180210240270300330360"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(plataformas::PrazosCartao(c.parcelas), c.prazos) << c.parcelas;
  EXPECT_EQ(plataformas::PrazosCartao(1000000), plataformas::PrazosCartao(99));
}
