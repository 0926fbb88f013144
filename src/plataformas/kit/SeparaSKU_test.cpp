/*
 * Table of splits: more than two hyphens (the rest stays in the size), one hyphen, none, an empty
 * SKU and an empty colour; outputs start as "x" to show every part is overwritten.
 */
#include "plataformas/kit/SeparaSKU.h"

#include <gtest/gtest.h>

namespace plataformas {
namespace {

TEST(SeparaSKU, SplitsAtTheFirstTwoHyphens) {
  struct Caso {
    const char *sku, *codigo, *cor, *tam;
  } casos[] = {
      {"A-B-C", "A", "B", "C"}, {"A-B-C-D", "A", "B", "C-D"},
      {"A-B", "A", "", "B"},    {"ABC", "", "", "ABC"},
      {"", "", "", ""},         {"A--C", "A", "", "C"},
  };
  for (const Caso& c : casos) {
    std::string codigo = "x", cor = "x", tam = "x";
    SeparaSKU(c.sku, codigo, cor, tam);
    EXPECT_EQ(codigo + "|" + cor + "|" + tam, std::string(c.codigo) + "|" + c.cor + "|" + c.tam)
        << c.sku;
  }
}

}  // namespace
}  // namespace plataformas
