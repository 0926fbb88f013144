#include "plataformas/kit/Paginacao.h"

#include "integracao/UntFuncoes.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// One link-value of a Link header: "<address>; rel=\"next\"; ...".
bool EhProximo(std::string_view parametros) {
  for (const std::string& p : rtl::Split(parametros, ';')) {
    std::string par = rtl::Trim(p);
    const size_t igual = par.find('=');
    if (igual == std::string::npos || !rtl::SameText(rtl::Trim(par.substr(0, igual)), "rel"))
      continue;
    std::string valor = rtl::Trim(par.substr(igual + 1));
    if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
      valor = valor.substr(1, valor.size() - 2);
    for (const std::string& rel : rtl::Split(valor, ' '))
      if (rtl::SameText(rel, "next")) return true;
  }
  return false;
}

// Calls `f(address, parameters)` for every link-value of one header line.
template <class F>
bool ProcuraLinks(const std::string& linha, F f) {
  size_t pos = 0;
  while ((pos = linha.find('<', pos)) != std::string::npos) {
    const size_t fecha = linha.find('>', pos);
    if (fecha == std::string::npos) return false;
    const size_t fim = linha.find('<', fecha);
    const std::string endereco = linha.substr(pos + 1, fecha - pos - 1);
    const std::string parametros =
        linha.substr(fecha + 1, fim == std::string::npos ? std::string::npos : fim - fecha - 1);
    if (f(endereco, parametros)) return true;
    pos = fecha + 1;
  }
  return false;
}

}  // namespace

std::string LinkProximo(const net::HttpResponse& resposta) {
  std::string proximo;
  for (const std::string& linha : resposta.HeaderValues("Link")) {
    if (ProcuraLinks(linha, [&](const std::string& endereco, const std::string& parametros) {
          if (!EhProximo(parametros)) return false;
          proximo = rtl::Trim(endereco);
          return true;
        }))
      break;
  }
  return proximo;
}

PaginacaoLink::PaginacaoLink(std::string endereco, Recurso primeiro)
    : endereco_(std::move(endereco)), atual_(std::move(primeiro)) {
  vistos_.insert(atual_.Texto());
}

bool PaginacaoLink::Avanca(const net::HttpResponse& resposta) {
  const std::string proximo = LinkProximo(resposta);
  if (proximo.empty()) return false;
  // Only addresses under the configured base are followed, and each page once.
  if (endereco_.empty() || proximo.compare(0, endereco_.size(), endereco_) != 0) {
    recusado_ = true;
    return false;
  }
  std::string recurso = proximo.substr(endereco_.size());
  if (!recurso.empty() && endereco_.back() != '/' && recurso.front() != '/' &&
      recurso.front() != '?') {
    recusado_ = true;  // "https://store.com.evil/..." against a base "https://store.com"
    return false;
  }
  if (!vistos_.insert(recurso).second) return false;
  atual_ = Recurso(std::move(recurso));
  ++numero_;
  return true;
}

PaginacaoOffset::PaginacaoOffset(int limite, int inicio)
    : limite_(limite > 0 ? limite : 1), offset_(inicio) {}

PaginacaoOffset::PaginacaoOffset(Recurso base, int limite, std::string nomeOffset,
                                 std::string nomeLimite, bool porPagina)
    : base_(std::move(base)),
      nomeOffset_(std::move(nomeOffset)),
      nomeLimite_(std::move(nomeLimite)),
      porPagina_(porPagina),
      limite_(limite > 0 ? limite : 1),
      offset_(0) {}

// The paging parameters come first, then the base's own.
Recurso PaginacaoOffset::Pagina() const {
  Recurso r(base_.Caminho());
  for (const auto& [nome, valor] : base_.Segmentos()) r.Segmento(nome, valor);
  r.Consulta(nomeOffset_, std::to_string(porPagina_ ? numero_ : offset_));
  if (!nomeLimite_.empty()) r.Consulta(nomeLimite_, std::to_string(limite_));
  for (const auto& [nome, valor] : base_.Parametros()) r.Consulta(nome, valor);
  return r;
}

bool PaginacaoOffset::Avanca(std::size_t itensRecebidos) {
  if (itensRecebidos < static_cast<std::size_t>(limite_)) return false;
  offset_ += limite_;
  ++numero_;
  return true;
}

PaginacaoCursor::PaginacaoCursor(Recurso base, std::string caminhoCursor,
                                 std::string nomeParametro)
    : base_(std::move(base)),
      caminho_(std::move(caminhoCursor)),
      parametro_(std::move(nomeParametro)) {}

Recurso PaginacaoCursor::Pagina() const {
  Recurso r = base_;
  if (!cursor_.empty()) r.Consulta(parametro_, cursor_);
  return r;
}

bool PaginacaoCursor::Avanca(const net::HttpResponse&, const integracao::JsonNode& raiz,
                             std::size_t) {
  const integracao::JsonNode no = raiz.Find(caminho_);
  if (no.IsNil() || no.IsObject() || no.IsArray()) return false;
  const std::string cursor = no.Text();
  // A cursor seen before would loop for ever.
  if (cursor.empty() || !vistos_.insert(cursor).second) return false;
  cursor_ = cursor;
  ++numero_;
  return true;
}

PaginacaoMarcaTempo::PaginacaoMarcaTempo(Recurso base, std::string parametro, std::string inicio,
                                         std::string campo, std::string cabecalhoCorte)
    : fixos_(std::move(base)),
      parametro_(std::move(parametro)),
      marca_(std::move(inicio)),
      campo_(std::move(campo)),
      cabecalho_(std::move(cabecalhoCorte)) {}

Recurso PaginacaoMarcaTempo::Pagina() const {
  Recurso r(fixos_.Caminho());
  for (const auto& [nome, valor] : fixos_.Segmentos()) r.Segmento(nome, valor);
  r.Consulta(parametro_, marca_);
  for (const auto& [nome, valor] : fixos_.Parametros()) r.Consulta(nome, valor);
  return r;
}

bool PaginacaoMarcaTempo::Avanca(const net::HttpResponse& resposta,
                                 const integracao::JsonNode& raiz, std::size_t itens) {
  if (itens == 0 || rtl::Trim(resposta.Header(cabecalho_)) != "1") return false;
  const std::string ultima = integracao::LeCampoJSON(raiz[itens - 1], campo_);
  // A stamp that does not move on would ask for the same page for ever.
  if (ultima.empty() || ultima == marca_) return false;
  marca_ = ultima;
  ++numero_;
  return true;
}

}  // namespace plataformas
