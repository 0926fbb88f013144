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

// Link headers as RFC 8288 writes them: any order, any spacing, quoted or bare relations,
// several relations in one, commas inside targets and quoted strings.
TEST(LinkProximo, FindsTheNextLinkAmongOthers) {
  struct Caso {
    const char* header;
    const char* esperado;
  } casos[] = {
      {"<https://a/x?page_info=2>; rel=\"next\"", "https://a/x?page_info=2"},
      {"<https://a/x?page_info=1>; rel=\"previous\", <https://a/x?page_info=3>; rel=\"next\"",
       "https://a/x?page_info=3"},
      {"<https://a/x?page_info=3>; rel=\"next\", <https://a/x?page_info=1>; rel=\"previous\"",
       "https://a/x?page_info=3"},
      {"<https://a/x?p=3>; rel=next, <https://a/x?p=1>; rel=prev", "https://a/x?p=3"},
      {"<https://a/x?p=3>;rel=next,<https://a/x?p=9>;rel=last", "https://a/x?p=3"},
      {"<https://a/x?p=3> ;\trel = \"next\" , <https://a/x?p=1> ; rel = \"first\"",
       "https://a/x?p=3"},
      {"<https://a/x?p=1>; rel=previous", ""},
      {"<https://a/x?p=4>; title=\"n, m\"; REL=\"Next\"", "https://a/x?p=4"},
      {"<https://a/x?p=5>; rel=\"prev next\"", "https://a/x?p=5"},
      {"<https://a/x?p=6>; rel=\"next last\", <https://a/x?p=1>; rel=first", "https://a/x?p=6"},
      {"<https://a/x?ids=1,2>; rel=\"next\"", "https://a/x?ids=1,2"},
      {"<https://a/x?p=1>; title=\"a, <b>; rel=next\"; rel=prev, <https://a/x?p=7>; rel=next",
       "https://a/x?p=7"},
      {"<https://a/x?p=1>; title=\"say \\\"hi\\\", rel=next\"; rel=prev, <https://a/x?p=8>; "
       "rel=next",
       "https://a/x?p=8"},
      // Only the first rel of a link counts; a relation must match whole.
      {"<https://a/x?p=1>; rel=prev; rel=next", ""},
      {"<https://a/x?p=1>; rel=\"nextpage\", <https://a/x?p=2>; rel=next-ish", ""},
      // A malformed link-value is skipped, the next one still read.
      {"https://a/x?p=1; rel=next, <https://a/x?p=9>; rel=next", "https://a/x?p=9"},
      {"<https://a/x?p=1; rel=next", ""},
      {"", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(plataformas::LinkProximo(ComLink(c.header)), c.esperado) << c.header;
  EXPECT_EQ(plataformas::LinkProximo(net::HttpResponse{}), "");

  // Several header lines.
  net::HttpResponse linhas = ComLink("<https://a/x?p=1>; rel=\"previous\"");
  linhas.AddHeader("link", "<https://a/x?p=3>; rel=\"next\"");
  EXPECT_EQ(plataformas::LinkProximo(linhas), "https://a/x?p=3");
}

TEST(PaginacaoLink, FollowsNextPagesUnderTheBaseOnly) {
  plataformas::PaginacaoLink pagina(kBase, "/orders.json?status=any");
  EXPECT_EQ(pagina.Pagina().Texto(), "/orders.json?status=any");
  ASSERT_TRUE(
      pagina.Avanca(ComLink("<" + kBase + "/orders.json?limit=50&page_info=abc>; " +
                            "rel=\"next\", <" + kBase + "/orders.json>; rel=\"previous\"")));
  EXPECT_EQ(pagina.Pagina().Texto(), "/orders.json?limit=50&page_info=abc");
  EXPECT_EQ(pagina.Numero(), 2);
  EXPECT_EQ(pagina.Interrupcao(), "");
  EXPECT_FALSE(pagina.Avanca(net::HttpResponse{}));
  EXPECT_EQ(pagina.Interrupcao(), "");  // no next page and no page size: the end
}

// A list that says there is more but gives no way to it stops before its end, and says why.
TEST(PaginacaoLink, AListThatCannotGoOnIsInterrupted) {
  struct Caso {
    std::string link;
    std::size_t itens;
    const char* motivo;
  } casos[] = {
      {"", 50, "A página 1 veio cheia (50 itens) sem link para a próxima"},
      {"<" + kBase + "/orders.json?page_info=x>; rel=\"previous\"", 50,
       "A página 1 veio cheia (50 itens) sem link para a próxima"},
      {"<" + kBase + "/orders.json?status=any&limit=50>; rel=\"next\"", 3,
       "A próxima página repete uma já lida"},
      {"<https://outra.example.com/admin/api/2024-01/orders.json>; rel=\"next\"", 3,
       "Próxima página fora do endereço da API: https://outra.example.com/"},
      {"<https://loja.example.com/admin/api/2024-01.evil/x>; rel=\"next\"", 3,
       "Próxima página fora do endereço da API"},
      {"<http://loja.example.com/admin/api/2024-01/orders.json>; rel=\"next\"", 3,
       "Próxima página fora do endereço da API"},
      {"</admin/api/2024-01/orders.json?page_info=y>; rel=\"next\"", 3,
       "Próxima página fora do endereço da API"},
  };
  for (const auto& c : casos) {
    plataformas::PaginacaoLink p(
        kBase, plataformas::Recurso("/orders.json").Consulta("status", "any"), 50);
    EXPECT_EQ(p.Pagina().Texto(), "/orders.json?status=any&limit=50");
    EXPECT_FALSE(p.Avanca(c.link.empty() ? net::HttpResponse{} : ComLink(c.link), c.itens))
        << c.link;
    EXPECT_EQ(p.Interrupcao().rfind(c.motivo, 0), 0u) << c.link << "\n" << p.Interrupcao();
    EXPECT_EQ(p.Pagina().Texto(), "/orders.json?status=any&limit=50");
  }
  // A short last page is the end of the list.
  plataformas::PaginacaoLink curta(kBase, "/orders.json", 50);
  EXPECT_FALSE(curta.Avanca(net::HttpResponse{}, 49));
  EXPECT_EQ(curta.Interrupcao(), "");
}

// The time-stamp paging stops before its end when a cut page's stamp does not move on.
TEST(PaginacaoMarcaTempo, ACutPageWhoseStampDoesNotMoveIsInterrupted) {
  const auto pagina = [](const char* corte, const std::string& corpo) {
    net::HttpResponse r;
    if (*corte) r.AddHeader("Limitou", corte);
    r.SetContent(corpo);
    return r;
  };
  plataformas::PaginacaoMarcaTempo p(plataformas::Recurso("/pedidos/"), "alterado_apos",
                                     "2024-03-01 00:00:00", "ultima_alteracao", "Limitou");
  const std::string primeira = R"([{"ultima_alteracao":"2024-03-01 00:00:00"}])";
  const std::string nova = R"([{"ultima_alteracao":"2024-03-02 10:00:00"}])";
  net::HttpResponse r = pagina("1", nova);
  ASSERT_TRUE(p.Avanca(r, integracao::JsonNode(*r.JsonValue()), 1));
  EXPECT_NE(p.Pagina().Texto().find("2024-03-02"), std::string::npos) << p.Pagina().Texto();
  r = pagina("1", nova);
  EXPECT_FALSE(p.Avanca(r, integracao::JsonNode(*r.JsonValue()), 1));
  EXPECT_NE(p.Interrupcao(), "");
  plataformas::PaginacaoMarcaTempo fim(plataformas::Recurso("/pedidos/"), "alterado_apos",
                                       "2024-03-01 00:00:00", "ultima_alteracao", "Limitou");
  r = pagina("", primeira);
  EXPECT_FALSE(fim.Avanca(r, integracao::JsonNode(*r.JsonValue()), 1));
  EXPECT_EQ(fim.Interrupcao(), "");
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
