#pragma once
// Walking a list that the platform hands out page by page. Both kinds share one shape:
//
//   for (PaginacaoX pagina(...);; ) {
//     sessao.Executa(Get, pagina.Recurso());
//     ... read the page ...
//     if (!pagina.Avanca(...)) break;
//   }
//
// PaginacaoLink follows the reply's "Link" header (rel="next"); PaginacaoOffset asks for
// the next offset while a page comes back full.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "net/HttpResponse.h"

namespace plataformas {

// The address of the rel="next" link among the reply's Link headers; "" when none.
std::string LinkProximo(const net::HttpResponse& resposta);

class PaginacaoLink {
 public:
  // `endereco`: the base address the resources are appended to.
  PaginacaoLink(std::string endereco, std::string primeiroRecurso);

  // The resource of the page to ask for now.
  const std::string& Recurso() const { return recurso_; }
  // Moves to the next page; false when the reply names none. A next address outside the
  // base address is not followed (the credentials go with every page): Recusado() tells.
  bool Avanca(const net::HttpResponse& resposta);
  bool Recusado() const { return recusado_; }
  // Pages asked for so far (1 on the first).
  int Pagina() const { return pagina_; }

 private:
  std::string endereco_;
  std::string recurso_;
  std::set<std::string> vistos_;
  int pagina_ = 1;
  bool recusado_ = false;
};

class PaginacaoOffset {
 public:
  explicit PaginacaoOffset(int limite, int inicio = 0);

  int Offset() const { return offset_; }
  int Limite() const { return limite_; }
  int Pagina() const { return pagina_; }
  // Moves to the next page when this one came back full.
  bool Avanca(std::size_t itensRecebidos);

 private:
  int limite_;
  int offset_;
  int pagina_ = 1;
};

}  // namespace plataformas
