/*
 * Table-driven tests of four Magento text helpers. SeparaEndereco splits a street text at newlines
 * or "|" (and at "@" only when its flag is set) into four trimmed, upper-cased columns. ParteTexto
 * takes the n-th "|" part only when a bar closes it. JuntaNome joins the non-blank name parts in
 * upper case, and IdInteiro gives -1 for any text that is not a whole number.
 */
#include "plataformas/magentosoap/TextoMagento.h"

#include <gtest/gtest.h>

namespace ms = plataformas::magentosoap;

// Columns with no part come back empty; in the CR LF case CR and LF each split on their own, so
// "123" lands in complemento.
TEST(TextoMagento, StreetLinesFillTheFourColumns) {
  struct Caso {
    const char* rua;
    bool arroba;
    ms::Endereco esperado;
  } casos[] = {
      {"Rua X\n123\nApto 4\nCentro", false, {"RUA X", "123", "APTO 4", "CENTRO"}},
      {"Rua X|123|Apto 4|Centro", false, {"RUA X", "123", "APTO 4", "CENTRO"}},
      // A CR LF pair leaves an empty part between its two characters.
      {"Rua X\r\n123", false, {"RUA X", "", "123", ""}},
      {"Rua X@123", true, {"RUA X", "123", "", ""}},
      {"Rua X@123", false, {"RUA X@123", "", "", ""}},
      {"  rua só  ", false, {"RUA SÓ", "", "", ""}},
      {"", false, {"", "", "", ""}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.rua);
    // SCOPED_TRACE above names the input text in any failure message, so one table row can be told
    // from another.
    const ms::Endereco e = ms::SeparaEndereco(c.rua, c.arroba);
    EXPECT_EQ(e.rua, c.esperado.rua);
    EXPECT_EQ(e.numero, c.esperado.numero);
    EXPECT_EQ(e.complemento, c.esperado.complemento);
    EXPECT_EQ(e.bairro, c.esperado.bairro);
  }
}

TEST(TextoMagento, PartsCountOnlyWhenClosed) {
  EXPECT_EQ(ms::ParteTexto(" sem barra ", 1), "sem barra");
  EXPECT_EQ(ms::ParteTexto("a|b|c", 2), "b");
  EXPECT_EQ(ms::ParteTexto("a|b|c", 3), "") << "an unclosed last part";
  EXPECT_EQ(ms::ParteTexto("a|", 2), "");
}

TEST(TextoMagento, NamesAndIds) {
  EXPECT_EQ(ms::JuntaNome(" ana ", "", "souza"), "ANA SOUZA");
  EXPECT_EQ(ms::JuntaNome("ana", "  ", "souza"), "ANA SOUZA");
  EXPECT_EQ(ms::JuntaNome("ana", "m.", "souza"), "ANA M. SOUZA");
  EXPECT_EQ(ms::JuntaNome("ana", "", ""), "ANA");
  EXPECT_EQ(ms::IdInteiro("12"), 12);
  // Blank, padded, alphabetic and number-then-letter texts all map to -1, so a partial numeric
  // prefix is not accepted.
  for (const char* guest : {"", "  ", "abc", "12a"}) EXPECT_EQ(ms::IdInteiro(guest), -1) << guest;
}
