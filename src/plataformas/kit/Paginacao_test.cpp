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
    EXPECT_EQ(plataformas::LinkProximo(ComLink(c.header)).value_or(""), c.esperado) << c.header;
  EXPECT_EQ(plataformas::LinkProximo(net::HttpResponse{}), std::nullopt);
  EXPECT_EQ(plataformas::LinkProximo(ComLink("<?p=2>; rel=next")), "?p=2");

  // Several header lines.
  net::HttpResponse linhas = ComLink("<https://a/x?p=1>; rel=\"previous\"");
  linhas.AddHeader("link", "<https://a/x?p=3>; rel=\"next\"");
  EXPECT_EQ(plataformas::LinkProximo(linhas).value_or(""), "https://a/x?p=3");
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

// Next targets are references resolved against the page's address: relative ones are
// followed, and only addresses under the API's (same scheme, host without case, port with
// the default written or not, path after dot segments) are.
TEST(PaginacaoLink, ResolvesTheNextTargetAndFollowsItUnderTheApiOnly) {
  const char* fora = "";
  const std::pair<std::string, const char*> casos[] = {
      {"/admin/api/2024-01/orders.json?page_info=a", "/orders.json?page_info=a"},
      {"?page_info=b", "/orders.json?page_info=b"},
      {"orders.json?page_info=c", "/orders.json?page_info=c"},
      {"https://LOJA.Example.COM/admin/api/2024-01/orders.json?page_info=d",
       "/orders.json?page_info=d"},
      {"https://loja.example.com:443/admin/api/2024-01/orders.json?page_info=e",
       "/orders.json?page_info=e"},
      {"https://loja.example.com/admin/api/2024-01/x/../orders.json?page_info=f",
       "/orders.json?page_info=f"},
      {"https://loja.example.com/admin/api/2024-01?page_info=g", "?page_info=g"},
      {"https://loja.example.com:8443/admin/api/2024-01/orders.json", fora},
      {"http://loja.example.com/admin/api/2024-01/orders.json", fora},
      {"http://loja.example.com:443/admin/api/2024-01/orders.json", fora},
      {"https://outra.example.com/admin/api/2024-01/orders.json", fora},
      {"//outra.example.com/admin/api/2024-01/orders.json", fora},
      {"https://loja.example.com.evil/admin/api/2024-01/orders.json", fora},
      {"https://loja.example.com/admin/api/2024-01.evil/x", fora},
      {"https://loja.example.com/admin/api/2024-01/../../evil?page_info=h", fora},
      {"/admin/api/2024-01/%2E%2E/%2e%2e/evil?page_info=i", fora},
      {"../2024-04/orders.json?page_info=j", fora},
      {"https://loja.example.com:http/x", fora},
  };
  for (const auto& [alvo, recurso] : casos) {
    plataformas::PaginacaoLink p(
        kBase, plataformas::Recurso("/orders.json").Consulta("status", "any"), 50);
    const bool segue = p.Avanca(ComLink("<" + alvo + ">; rel=\"next\""), 50);
    EXPECT_EQ(segue, *recurso != '\0') << alvo << "\n" << p.Interrupcao();
    if (segue) {
      EXPECT_EQ(p.Pagina().Texto(), recurso) << alvo;
      EXPECT_EQ(p.Interrupcao(), "");
    } else {
      EXPECT_EQ(p.Interrupcao(), "Próxima página fora do endereço da API: " + alvo);
      EXPECT_EQ(p.Pagina().Texto(), "/orders.json?status=any&limit=50");
    }
  }
}

// Links without a next one mark the last page, full or not; a first page alone carries none.
// Only a full page after the first without any Link header is a list cut short, and a
// next page read before stops the list.
TEST(PaginacaoLink, AFullLastPageEndsTheListUnlessItLostItsLinks) {
  const std::string anterior = "<" + kBase + "/orders.json?page_info=p1>; rel=\"previous\"";
  struct Caso {
    bool segunda;  // the page is the second one
    std::string link;
    std::size_t itens;
    const char* motivo;  // "" for the list's end
  } casos[] = {
      {false, "", 50, ""},
      {false, "", 49, ""},
      {false, anterior, 50, ""},
      {true, anterior, 50, ""},
      {true, anterior + ", <" + kBase + "/orders.json?page_info=p1>; rel=\"first\"", 50, ""},
      {true, "", 49, ""},
      {true, "", 50, "A página 2 veio cheia (50 itens) sem cabeçalho Link"},
      {true, "<" + kBase + "/orders.json?page_info=p2>; rel=\"next\"", 3,
       "A próxima página repete uma já lida"},
      {true, "<?status=any&limit=50>; rel=\"next\"", 3, "A próxima página repete uma já lida"},
  };
  for (const auto& c : casos) {
    plataformas::PaginacaoLink p(
        kBase, plataformas::Recurso("/orders.json").Consulta("status", "any"), 50);
    if (c.segunda) {
      ASSERT_TRUE(p.Avanca(ComLink("<" + kBase + "/orders.json?page_info=p2>; rel=next"), 50));
    }
    const std::string pagina = p.Pagina().Texto();
    EXPECT_FALSE(p.Avanca(c.link.empty() ? net::HttpResponse{} : ComLink(c.link), c.itens))
        << c.link;
    EXPECT_EQ(p.Interrupcao().rfind(c.motivo, 0), 0u) << c.link << "\n" << p.Interrupcao();
    if (!*c.motivo) {
      EXPECT_EQ(p.Interrupcao(), "") << c.link;
    }
    EXPECT_EQ(p.Pagina().Texto(), pagina);
  }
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
  ASSERT_TRUE(p.Avanca(r, integracao::LeJson(r.Content()), 1));
  EXPECT_NE(p.Pagina().Texto().find("2024-03-02"), std::string::npos) << p.Pagina().Texto();
  r = pagina("1", nova);
  EXPECT_FALSE(p.Avanca(r, integracao::LeJson(r.Content()), 1));
  EXPECT_NE(p.Interrupcao(), "");
  plataformas::PaginacaoMarcaTempo fim(plataformas::Recurso("/pedidos/"), "alterado_apos",
                                       "2024-03-01 00:00:00", "ultima_alteracao", "Limitou");
  r = pagina("", primeira);
  EXPECT_FALSE(fim.Avanca(r, integracao::LeJson(r.Content()), 1));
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
