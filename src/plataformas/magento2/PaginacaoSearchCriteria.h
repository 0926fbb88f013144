#pragma once
// Magento 2's list paging: "searchCriteria[pageSize]" and "searchCriteria[currentPage]"
// from 1, the next page while a page comes back full. A store answers a page past the
// end with the last page again, so the reply's "total_count", when given, ends the list; a
// short page before that total stops it before its end.
#include "plataformas/kit/Paginacao.h"

namespace plataformas {

class PaginacaoSearchCriteria : public Paginador {
 public:
  PaginacaoSearchCriteria(Recurso base, int tamanho);
  Recurso Pagina() const override;
  bool Avanca(const net::HttpResponse& resposta, const integracao::JsonNode& raiz,
              std::size_t itens) override;

 private:
  Recurso base_;
  int tamanho_;
  long long lidos_ = 0;
};

}  // namespace plataformas
