/*
 * Checks LimpaMensagemJson on fixed inputs, each written beside the text it must give; an empty
 * input gives an empty text.
 */
#include "plataformas/kit/MensagemJson.h"

#include <gtest/gtest.h>

TEST(MensagemJson, PunctuationGoesAndColonsBecomeBlanks) {
  const struct {
    const char* json;
    const char* texto;
  } casos[] = {
      {R"({"pedido":["Pedido não encontrado"]})", "pedido Pedido não encontrado"},
      {R"(["a","b"])", "a,b"},
      {"Hora: 10:30", "Hora  10 30"},
      {"", ""},
  };
  // Commas stay ("a,b"), and a colon before a blank leaves two blanks ("Hora  10 30").
  for (const auto& c : casos) EXPECT_EQ(plataformas::LimpaMensagemJson(c.json), c.texto) << c.json;
}
