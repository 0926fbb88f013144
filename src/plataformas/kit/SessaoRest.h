#pragma once
// The HTTP objects of one connector operation: made when the operation starts, freed when
// it ends, so no request, client or reply outlives the operation that made it.
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "integracao/JsonNode.h"
#include "net/Authenticators.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"
#include "net/HttpResponse.h"
#include "net/Json.h"
#include "net/RetryPolicy.h"
#include "net/SecretValues.h"
#include "plataformas/kit/Recurso.h"
#include "plataformas/kit/RenovacaoToken.h"

namespace plataformas {

// How a connector talks to its platform; ConectorRest fills it from the settings.
struct ConfiguracaoRest {
  std::string endereco;  // base address: every resource is appended to it unchanged
  std::string proxyHost;
  int proxyPorta = 0;                    // a blank host or a port of 0 or less: no proxy
  std::chrono::milliseconds pausa{500};  // after every request (net::HttpClient override wins)
  std::chrono::milliseconds tempoConexao{30000};
  std::chrono::milliseconds tempoTotal{120000};
  std::shared_ptr<const net::Authenticator> autenticador;
  // A query parameter every request carries (platforms that take their key in the query);
  // an empty name: none. Its value never reaches a log line or a dump.
  std::string tokenNome;
  std::string tokenValor;
  // Renews the query token when a reply says it expired (shared by the pass's sessions);
  // none without.
  std::shared_ptr<RenovacaoToken> renovacao;
  // More query parameters of that kind (platforms that take two keys in the query); their
  // values are masked the same way.
  net::NameValueList tokensExtras;
  // Repeats of 429/503 replies draw on it (shared by the pass's sessions); none without.
  std::shared_ptr<net::RetryBudget> repeticoes;
  // Secrets sent another way (a token in a header of the platform's own): masked wherever
  // a reply or an exception text repeats them.
  std::vector<std::string> segredos;
};

// `texto` with secrets masked (net::MaskSecrets) and `segredo`'s value masked wherever it
// appears, in every spelling (net::SecretValues).
std::string Mascara(std::string_view texto, const std::string& segredo);

// The failure of a request made without the platform's address ([Site] Endereco).
std::string MensagemEnderecoVazio();

class SessaoRest {
 public:
  explicit SessaoRest(const ConfiguracaoRest& configuracao);
  SessaoRest(const SessaoRest&) = delete;
  SessaoRest& operator=(const SessaoRest&) = delete;

  // One request to the base address followed by `recurso`, with the token parameter when
  // one is set; the body goes with POST, PUT and PATCH. A reply saying the token expired is
  // followed by a renewal and the request once more (RenovacaoToken). Throws
  // net::HttpError when the exchange itself fails; the status is the caller's to test.
  const net::HttpResponse& Executa(net::HttpMethod metodo, const Recurso& recurso,
                                   const net::Json* corpo = nullptr);

  // The same with form fields (application/x-www-form-urlencoded) as the body.
  const net::HttpResponse& ExecutaFormulario(net::HttpMethod metodo, const Recurso& recurso,
                                             const net::NameValueList& campos);

  bool StatusRetorno(int status) const { return Resposta().StatusCode() == status; }
  const std::string& ConteudoRetorno() const { return Resposta().Content(); }
  // The reply for a log line: masked, then cut to an excerpt with its size
  // (integracao::TrechoResposta), so no part of a secret is left at the cut.
  std::string TrechoRetorno() const;
  // The reply named without a word of it: "HTTP <status>, <n> bytes" (a reply that may
  // carry a credential).
  std::string ResumoRetorno() const;
  const net::HttpResponse& Resposta() const { return request_.Response(); }
  // The reply parsed as JSON (a document of its own that outlives the session when
  // copied); nil when the reply is empty or no JSON.
  integracao::JsonNode JsonRetorno() const;
  std::shared_ptr<const integracao::JsonDocument> DocumentoRetorno() const { return documento_; }
  // Why a JSON reply was not parsed (integracao::JsonGrandeDemais); "" when it was, or when
  // the reply is no JSON at all.
  const std::string& RecusaJson() const { return recusaJson_; }

  // The value of the first reply header whose "name=value" text contains `texto` (case
  // ignored): platforms that name a created record in a header of their own; "" when none.
  std::string CabecalhoContendo(std::string_view texto) const;

  // The last request, for dumps: its address, method and body text.
  std::string Url() const { return request_.Url(); }
  net::HttpMethod Metodo() const { return request_.Method(); }
  const std::string& CorpoTexto() const { return request_.Body(); }
  // The base address the resources are appended to.
  const std::string& Endereco() const { return endereco_; }

  // A text fit for a log line or a dump: secrets masked, the token's value too.
  std::string Mascara(std::string_view texto) const;
  // The first `caracteres` characters of the text made of `partes` as Mascara shows it,
  // masking only its start (net::MaskSecretsStart): an event's text that quotes a reply.
  std::string MascaraInicio(std::span<const std::string_view> partes, std::size_t caracteres) const;

 private:
  // The session's own credentials (the token, the extra tokens and secrets, the renewal's).
  net::SecretValues Segredos() const;
  const net::HttpResponse& Repete(net::HttpMethod metodo, const Recurso& recurso,
                                  const net::Json* corpo, const net::NameValueList* campos);
  const net::HttpResponse& Pede(net::HttpMethod metodo, const Recurso& recurso,
                                const net::Json* corpo, const net::NameValueList* campos);

  std::string endereco_;
  std::string tokenNome_;
  std::string tokenValor_;
  std::shared_ptr<RenovacaoToken> renovacao_;
  net::NameValueList tokensExtras_;
  std::vector<std::string> segredos_;
  net::HttpClient client_;
  net::HttpRequest request_;
  std::shared_ptr<const integracao::JsonDocument> documento_;
  std::string recusaJson_;
};

// A session held in `alvo` for one scope: made when the scope starts, freed when it ends,
// also when it ends by an exception.
class SessaoNoEscopo {
 public:
  SessaoNoEscopo(std::unique_ptr<SessaoRest>& alvo, const ConfiguracaoRest& configuracao)
      : alvo_(alvo) {
    alvo_ = std::make_unique<SessaoRest>(configuracao);
  }
  ~SessaoNoEscopo() { alvo_.reset(); }
  SessaoNoEscopo(const SessaoNoEscopo&) = delete;
  SessaoNoEscopo& operator=(const SessaoNoEscopo&) = delete;

 private:
  std::unique_ptr<SessaoRest>& alvo_;
};

}  // namespace plataformas
