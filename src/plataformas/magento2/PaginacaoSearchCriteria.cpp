/*
 * Builds each page's resource from a copy of the base resource and, after each reply, decides
 * whether another page is wanted. lidos_ adds up every item given so far, so that a short page can
 * be checked against the reply's total_count.
 */
#include "plataformas/magento2/PaginacaoSearchCriteria.h"

#include "rtl/Strings.h"

namespace plataformas {

PaginacaoSearchCriteria::PaginacaoSearchCriteria(Recurso base, int tamanho)
    : base_(std::move(base)), tamanho_(tamanho) {}

Recurso PaginacaoSearchCriteria::Pagina() const {
  Recurso r = base_;
  r.Consulta("searchCriteria[pageSize]", std::to_string(tamanho_));
  r.Consulta("searchCriteria[currentPage]", std::to_string(numero_));
  return r;
}

namespace {

// The reply's "total_count"; -1 when it gives none.
long long Total(const integracao::JsonNode& raiz) {
  const integracao::JsonNode total = raiz["total_count"];
  if (total.IsNil() || total.IsObject() || total.IsArray()) return -1;
  return rtl::StrToInt64Def(total.Text(), -1);
}

}  // namespace

bool PaginacaoSearchCriteria::Avanca(const net::HttpResponse&, const integracao::JsonNode& raiz,
                                     std::size_t itens) {
  // Counted before any check. With pages of 20 and a total of 45, after pages of 20 and 5 it holds
  // 25; 45 > 25, so the list is interrupted rather than ended.
  lidos_ += static_cast<long long>(itens);
  const long long total = Total(raiz);
  if (static_cast<int>(itens) < tamanho_) {
    // A short page before the announced total: the rest of the list was not given.
    if (total > lidos_)
      return Interrompe("A página " + std::to_string(numero_) + " trouxe " + std::to_string(itens) +
                        " de " + std::to_string(tamanho_) + " itens, mas total_count anuncia " +
                        std::to_string(total) + " e " + std::to_string(lidos_) +
                        " foram lidos; a lista parou antes do fim.");
    return false;
  }
  // A full page ends the list once the pages asked cover the total: page 2 of 20 with a total of
  // 40 gives 40 >= 40. With no total (-1), only a short page stops.
  if (total >= 0 && static_cast<long long>(numero_) * tamanho_ >= total) return false;
  ++numero_;
  return true;
}

}  // namespace plataformas
