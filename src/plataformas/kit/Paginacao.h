#pragma once
// Walking a list that the platform hands out page by page: a Paginador says which page to
// ask for and whether there is another; ConectorRest::LePaginas owns the loop.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "integracao/JsonNode.h"
#include "net/HttpResponse.h"
#include "plataformas/kit/Recurso.h"

namespace plataformas {

// The target of the first link with the relation "next" among the reply's Link headers
// (RFC 8288: any order, quoted or bare relations, several of them, several header lines),
// as written (it may be relative); none when no link has that relation.
std::optional<std::string> LinkProximo(const net::HttpResponse& resposta);

// How a list is walked page by page; the kit's LePaginas owns the loop.
class Paginador {
 public:
  virtual ~Paginador() = default;
  // The resource of the page to ask for now.
  virtual Recurso Pagina() const = 0;
  // Moves to the next page after one that held `itens` entries; false when there is none
  // to ask for: the list ended, or (Interrupcao) it cannot go on before its end. `raiz`:
  // the page's reply, for cursors carried in the body.
  virtual bool Avanca(const net::HttpResponse& resposta, const integracao::JsonNode& raiz,
                      std::size_t itens) = 0;
  // Whether a refused page is the platform's way of saying the list has ended.
  virtual bool FimDaLista(const net::HttpResponse& recusada) const {
    (void)recusada;
    return false;
  }
  // Pages asked for so far (1 on the first).
  int Numero() const { return numero_; }
  // Why the list stopped before its end ("" when Avanca has not stopped it so).
  const std::string& Interrupcao() const { return interrupcao_; }

 protected:
  // Avanca's answer for a list that says there is more but gives no way to it.
  bool Interrompe(std::string motivo) {
    interrupcao_ = std::move(motivo);
    return false;
  }

  int numero_ = 1;

 private:
  std::string interrupcao_;
};

// Follows the reply's "Link" header (rel="next"), its target resolved against the page's
// address.
class PaginacaoLink : public Paginador {
 public:
  // `endereco`: the base address the resources are appended to. `limite` > 0: the page
  // size, sent as `nomeLimite` with the first page (the next links carry their own); a
  // page after the first that full without any Link header was cut short.
  PaginacaoLink(std::string endereco, Recurso primeiro, int limite = 0,
                std::string nomeLimite = "limit");

  Recurso Pagina() const override { return atual_; }
  bool Avanca(const net::HttpResponse& resposta, const integracao::JsonNode&,
              std::size_t itens) override {
    return Avanca(resposta, itens);
  }
  // A next address outside the base address (another scheme, host or port, or a path
  // not under its path) is not followed, as the credentials go with every page, nor one
  // already read: either stops the list before its end.
  bool Avanca(const net::HttpResponse& resposta, std::size_t itens = 0);

 private:
  std::string endereco_;
  Recurso atual_;
  int limite_;
  std::set<std::string> vistos_;
};

// Asks for the next offset (or page number) while a page comes back full. The page size
// is written here once: the request carries it as `nomeLimite`.
class PaginacaoOffset : public Paginador {
 public:
  explicit PaginacaoOffset(int limite, int inicio = 0);
  // `base` gets "<nomeOffset>=<offset>&<nomeLimite>=<limite>"; `porPagina`: the offset
  // parameter counts pages from 1 instead of entries from `inicio`.
  PaginacaoOffset(Recurso base, int limite, std::string nomeOffset = "offset",
                  std::string nomeLimite = "limit", bool porPagina = false);

  Recurso Pagina() const override;
  bool Avanca(const net::HttpResponse&, const integracao::JsonNode&,
              std::size_t itensRecebidos) override {
    return Avanca(itensRecebidos);
  }
  bool Avanca(std::size_t itensRecebidos);

  int Offset() const { return offset_; }
  int Limite() const { return limite_; }

 private:
  Recurso base_{""};
  std::string nomeOffset_, nomeLimite_;
  bool porPagina_ = false;
  int limite_;
  int offset_;
};

// The next page's cursor is a member of the reply ("meta.next_cursor"); none ends the list,
// one read before stops it.
class PaginacaoCursor : public Paginador {
 public:
  PaginacaoCursor(Recurso base, std::string caminhoCursor, std::string nomeParametro);
  Recurso Pagina() const override;
  bool Avanca(const net::HttpResponse&, const integracao::JsonNode& raiz, std::size_t) override;

 private:
  Recurso base_;
  std::string caminho_, parametro_, cursor_;
  std::set<std::string> vistos_;
};

// The next page starts after the last entry's time stamp (`campo`, sent as `parametro`)
// while the reply carries the header `cabecalhoCorte` = 1, saying it cut the list short. A
// cut page whose last stamp does not move on stops the list before its end.
class PaginacaoMarcaTempo : public Paginador {
 public:
  PaginacaoMarcaTempo(Recurso base, std::string parametro, std::string inicio, std::string campo,
                      std::string cabecalhoCorte);
  // Parameters every page carries after the time stamp.
  Recurso& Fixos() { return fixos_; }
  Recurso Pagina() const override;
  bool Avanca(const net::HttpResponse& resposta, const integracao::JsonNode& raiz,
              std::size_t itens) override;

 private:
  Recurso fixos_;
  std::string parametro_, marca_, campo_, cabecalho_;
};

}  // namespace plataformas
