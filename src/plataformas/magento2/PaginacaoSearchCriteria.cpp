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

bool PaginacaoSearchCriteria::Avanca(const net::HttpResponse&, const integracao::JsonNode& raiz,
                                     std::size_t itens) {
  if (static_cast<int>(itens) < tamanho_) return false;
  const integracao::JsonNode total = raiz["total_count"];
  if (!total.IsNil() && !total.IsObject() && !total.IsArray()) {
    const long long n = rtl::StrToInt64Def(total.Text(), -1);
    if (n >= 0 && static_cast<long long>(numero_) * tamanho_ >= n) return false;
  }
  ++numero_;
  return true;
}

}  // namespace plataformas
