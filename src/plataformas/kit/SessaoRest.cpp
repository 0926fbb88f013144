/*
 * Runs one connector's HTTP exchanges and keeps their credentials out of logged text. Executa and
 * ExecutaFormulario go through Repete, which sends via Pede and, while the shared RenovacaoToken
 * reads the reply as an expired token and its budget lasts, renews the token and sends again. Pede
 * rebuilds the one reused request each time and parses the reply into documento_; Segredos feeds
 * every masking method.
 */
#include "plataformas/kit/SessaoRest.h"

#include "integracao/LogServico.h"
#include "net/HttpError.h"
#include "net/SecretMask.h"
#include "net/UrlEncoding.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// Only POST, PUT and PATCH carry a body; one handed with GET is dropped.
bool LevaCorpo(net::HttpMethod metodo) {
  return metodo == net::HttpMethod::Post || metodo == net::HttpMethod::Put ||
         metodo == net::HttpMethod::Patch;
}

}  // namespace

// request_ is made from client_, declared before it and so constructed first.
SessaoRest::SessaoRest(const ConfiguracaoRest& configuracao)
    : endereco_(configuracao.endereco),
      tokenNome_(configuracao.tokenNome),
      tokenValor_(configuracao.tokenValor),
      renovacao_(configuracao.renovacao),
      tokensExtras_(configuracao.tokensExtras),
      segredos_(configuracao.segredos),
      request_(client_) {
  // The connector's credentials: no log line, event or dump shows them.
  net::RegisterSecretValue(tokenValor_);
  for (const auto& token : tokensExtras_) net::RegisterSecretValue(token.second);
  for (const std::string& segredo : segredos_) net::RegisterSecretValue(segredo);
  client_.SetAuthenticator(configuracao.autenticador);
  client_.SetProxy(configuracao.proxyHost, configuracao.proxyPorta);
  client_.SetPause(configuracao.pausa);
  client_.SetConnectTimeout(configuracao.tempoConexao);
  client_.SetTimeout(configuracao.tempoTotal);
  client_.SetRetryBudget(configuracao.repeticoes);
  client_.SetBaseUrl(endereco_);
}

// Matches inside upper-cased "NAME=VALUE": "meuspedidosid" finds MeusPedidosID: 4521 and returns
// "4521".
std::string SessaoRest::CabecalhoContendo(std::string_view texto) const {
  const std::string procurado = rtl::UpperCase(texto);
  for (const auto& [nome, valor] : Resposta().Headers())
    if (rtl::UpperCase(nome + "=" + valor).find(procurado) != std::string::npos) return valor;
  return "";
}

const net::HttpResponse& SessaoRest::Executa(net::HttpMethod metodo, const Recurso& recurso,
                                             const net::Json* corpo) {
  return Repete(metodo, recurso, corpo, nullptr);
}

const net::HttpResponse& SessaoRest::ExecutaFormulario(net::HttpMethod metodo,
                                                       const Recurso& recurso,
                                                       const net::NameValueList& campos) {
  return Repete(metodo, recurso, nullptr, &campos);
}

// Repeats while the reply reads as expired and the budget lasts, returning the last reply, an
// expired one included. With a budget of 3 and every renewal failing, one request goes out and
// three renewals are tried.
const net::HttpResponse& SessaoRest::Repete(net::HttpMethod metodo, const Recurso& recurso,
                                            const net::Json* corpo,
                                            const net::NameValueList* campos) {
  const net::HttpResponse* resposta = &Pede(metodo, recurso, corpo, campos);
  while (renovacao_ && renovacao_->Expirou(*resposta) && !renovacao_->Esgotada()) {
    // The outgoing token stays in the renewal's list, so it is still masked after tokenValor_ is
    // replaced.
    renovacao_->Guarda(tokenValor_);
    const std::optional<std::string> novo = renovacao_->Tenta();
    if (!novo) continue;  // a failed renewal: the next one, while the budget lasts
    tokenValor_ = *novo;
    resposta = &Pede(metodo, recurso, corpo, campos);
  }
  return *resposta;
}

const net::HttpResponse& SessaoRest::Pede(net::HttpMethod metodo, const Recurso& recurso,
                                          const net::Json* corpo,
                                          const net::NameValueList* campos) {
  // Cleared first so a thrown error or an empty reply leaves no result of the previous request.
  documento_.reset();
  recusaJson_.clear();
  // Without a base address only a resource starting with "http" may be sent.
  if (rtl::Trim(endereco_).empty() && !recurso.Caminho().starts_with("http"))
    throw net::HttpError(MensagemEnderecoVazio());
  request_.SetMethod(metodo);
  // The request is reused: without clearing, a repeat after renewal would carry the old token next
  // to the new one.
  request_.ClearParameters();
  request_.SetResource(recurso.Caminho());
  for (const auto& [nome, valor] : recurso.Segmentos()) request_.AddUrlSegment(nome, valor);
  for (const auto& [nome, valor] : recurso.Parametros()) request_.AddQueryParameter(nome, valor);
  // Read on every build, which is how a repeat picks up a renewed token.
  if (!tokenNome_.empty()) request_.AddQueryParameter(tokenNome_, tokenValor_);
  for (const auto& [nome, valor] : tokensExtras_) request_.AddQueryParameter(nome, valor);
  request_.ClearBody();
  if (corpo != nullptr && LevaCorpo(metodo)) request_.SetJsonBody(*corpo);
  if (campos != nullptr && LevaCorpo(metodo))
    for (const auto& [nome, valor] : *campos) request_.AddBodyParameter(nome, valor);
  const net::HttpResponse& resposta = request_.Execute();
  // A reply too large to parse is recorded in recusaJson_; any other failure just leaves the
  // document empty.
  try {
    if (!resposta.Content().empty())
      documento_ = integracao::JsonDocument::Parse(resposta.Content());
  } catch (const integracao::JsonGrandeDemais& e) {
    recusaJson_ = e.what();
  } catch (const std::exception&) {
    documento_.reset();  // not JSON: the caller reads the text
  }
  return resposta;
}

std::string MensagemEnderecoVazio() {
  return "[Site] Endereco está vazio no arquivo " + rtl::ProgramFolder() +
         "JovECommerce.INI: nenhuma requisição enviada";
}

std::string Mascara(std::string_view texto, const std::string& segredo) {
  net::SecretValues valores;
  if (!rtl::Trim(segredo).empty()) valores.Add(segredo);
  return net::MaskSecrets(texto, valores);
}

// Blank values are skipped; the renewal's list adds tokens this pass replaced or received.
net::SecretValues SessaoRest::Segredos() const {
  net::SecretValues valores;
  const auto toma = [&valores](const std::string& valor) {
    if (!rtl::Trim(valor).empty()) valores.Add(valor);
  };
  toma(tokenValor_);
  for (const auto& token : tokensExtras_) toma(token.second);
  for (const std::string& segredo : segredos_) toma(segredo);
  if (renovacao_)
    for (const std::string& segredo : renovacao_->Segredos()) toma(segredo);
  return valores;
}

// One scan masks every secret, the session's own among them.
std::string SessaoRest::Mascara(std::string_view texto) const {
  return net::MaskSecrets(texto, Segredos());
}

// Masks the first 4 × caracteres characters, then keeps caracteres of them: 250 asked, 1000
// masked.
std::string SessaoRest::MascaraInicio(std::span<const std::string_view> partes,
                                      std::size_t caracteres) const {
  const net::SecretValues segredos = Segredos();
  return rtl::ValidUtf8Left(net::MaskSecretsStart(partes, 4 * caracteres, &segredos), caracteres);
}

// A long reply is masked only at its start, with a margin wider than any secret written
// with its escapes, so that no secret is cut at the excerpt's end.
std::string SessaoRest::TrechoRetorno() const {
  // 64 KiB: up to it the whole reply is masked; beyond it only 4 × kTrechoResposta characters,
  // with the full size still passed for the excerpt.
  constexpr std::size_t kJanela = std::size_t{64} << 10;
  const std::string& conteudo = ConteudoRetorno();
  if (conteudo.size() <= kJanela) return integracao::TrechoResposta(Mascara(conteudo));
  const std::string_view partes[] = {conteudo};
  const net::SecretValues segredos = Segredos();
  return integracao::TrechoResposta(
      net::MaskSecretsStart(partes, 4 * std::size_t{integracao::kTrechoResposta}, &segredos),
      conteudo.size());
}

std::string SessaoRest::ResumoRetorno() const {
  return integracao::ResumoResposta(Resposta().StatusCode(), ConteudoRetorno().size());
}

// Nil when the last reply was empty, not JSON or refused.
integracao::JsonNode SessaoRest::JsonRetorno() const {
  return documento_ ? documento_->Root() : integracao::JsonNode();
}

}  // namespace plataformas
