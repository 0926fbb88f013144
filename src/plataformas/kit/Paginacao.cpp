#include "plataformas/kit/Paginacao.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "integracao/UntFuncoes.h"
#include "net/ParsedUrl.h"
#include "net/UrlEncoding.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// One link-value of a Link header: its target and its first "rel" parameter.
struct ValorLink {
  std::string alvo, rel;
};

// Reads the link-values of one Link header line: "<target>" then ";"-separated parameters
// (optional whitespace around ";" and "=", a value bare or quoted), link-values separated
// by commas outside the target and quoted strings. A malformed link-value is skipped up to
// the next comma.
class LeitorLink {
 public:
  explicit LeitorLink(std::string_view linha) : s_(linha) {}

  std::vector<ValorLink> Valores() {
    std::vector<ValorLink> valores;
    while (Espacos(), i_ < s_.size()) {
      if (s_[i_] == ',') {
        ++i_;
        continue;
      }
      ValorLink link;
      if (Alvo(link.alvo)) {
        Parametros(link);
        valores.push_back(std::move(link));
      } else {
        Resto();
      }
    }
    return valores;
  }

 private:
  void Espacos() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool Alvo(std::string& alvo) {
    if (s_[i_] != '<') return false;
    const size_t fecha = s_.find('>', i_);
    if (fecha == std::string_view::npos) return false;
    alvo = s_.substr(i_ + 1, fecha - i_ - 1);
    i_ = fecha + 1;
    return true;
  }
  // A token, or a quoted string without its quotes and escapes.
  std::string Valor() {
    std::string v;
    if (i_ < s_.size() && s_[i_] == '"') {
      for (++i_; i_ < s_.size() && s_[i_] != '"'; ++i_) {
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) ++i_;
        v += s_[i_];
      }
      if (i_ < s_.size()) ++i_;
      return v;
    }
    while (i_ < s_.size() && std::string_view(" \t;,=\"").find(s_[i_]) == std::string_view::npos)
      v += s_[i_++];
    return v;
  }
  // The parameters up to the comma that ends the link-value; "rel" counts once.
  void Parametros(ValorLink& link) {
    bool temRel = false;
    while (Espacos(), i_ < s_.size() && s_[i_] != ',') {
      if (s_[i_] != ';') return Resto();
      ++i_;
      Espacos();
      const std::string nome = Valor();
      Espacos();
      std::string valor;
      if (i_ < s_.size() && s_[i_] == '=') {
        ++i_;
        Espacos();
        valor = Valor();
      }
      if (!temRel && rtl::SameText(nome, "rel")) {
        link.rel = std::move(valor);
        temRel = true;
      }
    }
  }
  // Skips to the comma that ends this link-value, quoted strings whole.
  void Resto() {
    while (i_ < s_.size() && s_[i_] != ',') {
      if (s_[i_] == '"')
        Valor();
      else
        ++i_;
    }
  }

  std::string_view s_;
  size_t i_ = 0;
};

// Whether the space-separated relation types `rel` hold `tipo` (compared without case).
bool TemRelacao(std::string_view rel, std::string_view tipo) {
  size_t pos = 0;
  while (pos < rel.size()) {
    const size_t fim = std::min(rel.find_first_of(" \t", pos), rel.size());
    if (fim > pos && rtl::SameText(rel.substr(pos, fim - pos), tipo)) return true;
    pos = fim + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> LinkProximo(const net::HttpResponse& resposta) {
  for (const std::string& linha : resposta.HeaderValues("Link"))
    for (const ValorLink& link : LeitorLink(linha).Valores())
      if (TemRelacao(link.rel, "next")) return rtl::Trim(link.alvo);
  return std::nullopt;
}

PaginacaoLink::PaginacaoLink(std::string endereco, Recurso primeiro, int limite,
                             std::string nomeLimite)
    : endereco_(std::move(endereco)), atual_(std::move(primeiro)), limite_(limite) {
  if (limite_ > 0) atual_.Consulta(nomeLimite, std::to_string(limite_));
  vistos_.insert(atual_.Texto());
}

bool PaginacaoLink::Avanca(const net::HttpResponse& resposta, std::size_t itens) {
  const std::optional<std::string> proximo = LinkProximo(resposta);
  if (!proximo) {
    // Links without a next one mark the last page, full or not. A first page alone carries
    // none; a full later page without any lost them on the way.
    if (numero_ > 1 && limite_ > 0 && itens >= static_cast<std::size_t>(limite_) &&
        !resposta.HasHeader("Link"))
      return Interrompe("A página " + std::to_string(numero_) + " veio cheia (" +
                        std::to_string(itens) +
                        " itens) sem cabeçalho Link; a lista parou antes do fim.");
    return false;
  }
  // The target is resolved against the page's own address; only one under the configured
  // base is followed ("https://store.com.evil/..." is not under "https://store.com", nor
  // ".../api/../evil" under ".../api"), and each page once.
  const std::optional<net::ParsedUrl> base = net::ParsedUrl::Parse(endereco_);
  const std::optional<net::ParsedUrl> alvo =
      base ? net::ParsedUrl::Resolve(net::JoinAddress(endereco_, atual_.Texto()), *proximo)
           : std::nullopt;
  if (!alvo || !alvo->Under(*base))
    return Interrompe("Próxima página fora do endereço da API: " + *proximo);
  std::string recurso = alvo->path.substr(base->path.size());
  if (!alvo->query.empty()) recurso += "?" + alvo->query;
  if (!vistos_.insert(recurso).second)
    return Interrompe("A próxima página repete uma já lida: " + *proximo);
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

PaginacaoCursor::PaginacaoCursor(Recurso base, std::string caminhoCursor, std::string nomeParametro)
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
  if (cursor.empty()) return false;
  // A cursor seen before would loop for ever.
  if (!vistos_.insert(cursor).second)
    return Interrompe("O cursor da próxima página repete um já lido: " + cursor);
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
  if (rtl::Trim(resposta.Header(cabecalho_)) != "1") return false;
  const std::string ultima = itens == 0 ? "" : integracao::LeCampoJSON(raiz[itens - 1], campo_);
  // A stamp that does not move on would ask for the same page for ever.
  if (ultima.empty() || ultima == marca_)
    return Interrompe("A página " + std::to_string(numero_) + " veio cortada (" + cabecalho_ +
                      ") sem " + campo_ + " que avance; a lista parou antes do fim.");
  marca_ = ultima;
  ++numero_;
  return true;
}

}  // namespace plataformas
