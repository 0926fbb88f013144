#include "plataformas/kit/Paginacao.h"

#include <gtest/gtest.h>

namespace {

net::HttpResponse ComLink(const std::string& valor) {
  net::HttpResponse r;
  r.AddHeader("Link", valor);
  return r;
}

const std::string kBase = "https://loja.example.com/admin/api/2024-01";

}  // namespace

TEST(LinkProximo, FindsTheNextLinkAmongOthers) {
  struct Caso {
    const char* header;
    const char* esperado;
  } casos[] = {
      {"<https://a/x?page_info=2>; rel=\"next\"", "https://a/x?page_info=2"},
      {"<https://a/x?page_info=1>; rel=\"previous\", <https://a/x?page_info=3>; rel=\"next\"",
       "https://a/x?page_info=3"},
      {"<https://a/x?p=1>; rel=previous", ""},
      {"<https://a/x?p=4>; title=\"n, m\"; REL=\"Next\"", "https://a/x?p=4"},
      {"<https://a/x?p=5>; rel=\"prev next\"", "https://a/x?p=5"},
      {"", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(plataformas::LinkProximo(ComLink(c.header)), c.esperado) << c.header;
  EXPECT_EQ(plataformas::LinkProximo(net::HttpResponse{}), "");
}

TEST(PaginacaoLink, FollowsNextPagesUnderTheBaseOnly) {
  plataformas::PaginacaoLink pagina(kBase, "/orders.json?status=any");
  EXPECT_EQ(pagina.Pagina().Texto(), "/orders.json?status=any");
  ASSERT_TRUE(
      pagina.Avanca(ComLink("<" + kBase + "/orders.json?limit=50&page_info=abc>; rel=\"next\"")));
  EXPECT_EQ(pagina.Pagina().Texto(), "/orders.json?limit=50&page_info=abc");
  EXPECT_EQ(pagina.Numero(), 2);
  // The same page again would loop for ever.
  EXPECT_FALSE(
      pagina.Avanca(ComLink("<" + kBase + "/orders.json?limit=50&page_info=abc>; rel=\"next\"")));
  EXPECT_FALSE(pagina.Recusado());
  EXPECT_FALSE(pagina.Avanca(net::HttpResponse{}));

  for (const std::string fora : {"https://outra.example.com/admin/api/2024-01/orders.json",
                                 "https://loja.example.com/admin/api/2024-01.evil/x",
                                 "http://loja.example.com/admin/api/2024-01/orders.json"}) {
    plataformas::PaginacaoLink p(kBase, "/orders.json");
    EXPECT_FALSE(p.Avanca(ComLink("<" + fora + ">; rel=\"next\""))) << fora;
    EXPECT_TRUE(p.Recusado()) << fora;
    EXPECT_EQ(p.Pagina().Texto(), "/orders.json");
  }
}

TEST(PaginacaoOffset, ContinuesWhileAPageIsFull) {
  plataformas::PaginacaoOffset pagina(50);
  EXPECT_EQ(pagina.Offset(), 0);
  EXPECT_TRUE(pagina.Avanca(50));
  EXPECT_EQ(pagina.Offset(), 50);
  EXPECT_EQ(pagina.Numero(), 2);
  EXPECT_FALSE(pagina.Avanca(49));
  EXPECT_EQ(pagina.Offset(), 50);
  plataformas::PaginacaoOffset vazia(10, 20);
  EXPECT_FALSE(vazia.Avanca(0));
  EXPECT_EQ(vazia.Offset(), 20);
}
