/*
 * Checks both lookups on one list. An empty list gives "". Lower-case "colecao" still matches. A
 * trailing blank entry leaves "02" in place. First-entry mode gives "01", and an absent column
 * gives "".
 */
#include "plataformas/kit/ColecaoPadrao.h"

#include <gtest/gtest.h>

namespace {

TEST(ColecaoPadrao, TheLastNonBlankCollectionEntryWins) {
  TListaDadosPadrao lista;
  EXPECT_EQ(plataformas::ColecaoPadrao(lista), "");
  lista.Add("colecao", {"01"});
  lista.Add("GRUPO", {"07"});
  lista.Add("COLECAO", {"02"});
  lista.Add("COLECAO", {"  "});
  EXPECT_EQ(plataformas::ColecaoPadrao(lista), "02");
  EXPECT_EQ(plataformas::ValorPadrao(lista, "COLECAO", false), "01") << "the first entry";
  EXPECT_EQ(plataformas::ValorPadrao(lista, "grupo", true), "07");
  EXPECT_EQ(plataformas::ValorPadrao(lista, "TAB_PRE", false), "");
}

}  // namespace
