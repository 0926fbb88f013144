/*
 * Checks TextoDoRTF against a table of RTF inputs and the UTF-8 text each must give, with one
 * expectation per case.
 */
#include "plataformas/tray/TextoRico.h"

#include <gtest/gtest.h>

TEST(TextoRico, TurnsRichTextIntoPlainText) {
  struct Caso {
    const char* rtf;
    const char* texto;
  };
  const Caso casos[] = {
      {R"({\rtf1\ansi Camiseta b\'e1sica})", "Camiseta básica"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;}\f0\fs20 Linha 1\par Linha 2\par})",
       "Linha 1\r\nLinha 2"},
      {R"({\rtf1 a\tab b\line c})", "a\tb\r\nc"},
      {R"({\rtf1 chaves \{ \} e barra \\})", "chaves { } e barra \\"},
      {R"({\rtf1 {\*\generator Riched20;}{\*\unknown x}visivel})", "visivel"},
      {R"({\rtf1\uc1 a\u231?o \u-3913?})", "aço \uF0B7"},
      {R"({\rtf1\uc0 \u8364 5})", "€5"},
      {R"({\rtf1 \'80 \'93aspas\'94})", "€ “aspas”"},
      {R"({\rtf1 {\b negrito} normal})", "negrito normal"},
      {R"({\rtf1\u55357?\u56832?})", "😀"},
      {R"({\rtf1 quebra no
arquivo})",
       "quebra noarquivo"},
      {"texto simples", "texto simples"},
      {R"({\rtf1 sem fim \'e)", "sem fim "},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(tray::TextoDoRTF(c.rtf), c.texto) << c.rtf;
}
