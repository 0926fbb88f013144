/*
 * Checks that a marked name is found again in any case, with or without accents, while a shorter
 * prefix is not, and how JaExiste reads two replies.
 */
#include "plataformas/kit/CriadosNaPassagem.h"

#include <gtest/gtest.h>

TEST(CriadosNaPassagem, NamesCompareWithoutAccentsOrCase) {
  plataformas::CriadosNaPassagem criados;
  EXPECT_FALSE(criados.Contem("Promoção"));
  criados.Marca("Promoção");
  EXPECT_TRUE(criados.Contem("PROMOCAO"));
  EXPECT_TRUE(criados.Contem("promoção"));
  EXPECT_FALSE(criados.Contem("Promo"));
  EXPECT_TRUE(plataformas::JaExiste(R"({"message":"price list already exists"})"));
  EXPECT_FALSE(plataformas::JaExiste(R"({"message":"invalid"})"));
}
