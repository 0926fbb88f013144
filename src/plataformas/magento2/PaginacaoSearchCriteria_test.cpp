#include "plataformas/magento2/PaginacaoSearchCriteria.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A page reply of the search: `total` as "total_count" (none when below 0).
integracao::JsonNode Resposta(long long total) {
  return integracao::JsonDocument::Parse(
             total < 0 ? std::string("{}") : R"({"total_count":)" + std::to_string(total) + "}")
      ->Root();
}

}  // namespace

// Pages of 20 while a page comes back full, the announced total ending the list; a short
// page before that total stops it before its end.
TEST(PaginacaoSearchCriteria, AShortPageBeforeTheTotalIsInterrupted) {
  struct Caso {
    const char* nome;
    std::vector<std::size_t> paginas;  // entries of each page given, in order
    long long total;                   // "total_count"; -1: none
    int lidas;                         // pages asked for
    bool interrompida;
  } casos[] = {
      {"short last page", {20, 20, 5}, 45, 3, false},
      {"full last page at the total", {20, 20}, 40, 2, false},
      {"short page without a total", {20, 7}, -1, 2, false},
      {"empty list", {0}, 0, 1, false},
      {"short page before the total", {20, 5}, 45, 2, true},
      {"empty page before the total", {20, 0}, 45, 2, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    plataformas::PaginacaoSearchCriteria pagina(plataformas::Recurso("/V1/orders"), 20);
    int lidas = 0;
    for (const std::size_t itens : c.paginas) {
      ++lidas;
      EXPECT_EQ(pagina.Pagina().Texto(),
                "/V1/orders?searchCriteria%5BpageSize%5D=20&searchCriteria%5BcurrentPage%5D=" +
                    std::to_string(lidas));
      if (!pagina.Avanca(net::HttpResponse{}, Resposta(c.total), itens)) break;
    }
    EXPECT_EQ(lidas, c.lidas);
    EXPECT_EQ(pagina.Interrupcao().empty(), !c.interrompida) << pagina.Interrupcao();
  }
}
