#include "plataformas/kit/SessaoRest.h"

namespace plataformas {

namespace {

bool LevaCorpo(net::HttpMethod metodo) {
  return metodo == net::HttpMethod::Post || metodo == net::HttpMethod::Put ||
         metodo == net::HttpMethod::Patch;
}

}  // namespace

SessaoRest::SessaoRest(const ConfiguracaoRest& configuracao)
    : endereco_(configuracao.endereco), request_(client_) {
  client_.SetAuthenticator(configuracao.autenticador);
  client_.SetProxy(configuracao.proxyHost, configuracao.proxyPorta);
  client_.SetPause(configuracao.pausa);
  client_.SetConnectTimeout(configuracao.tempoConexao);
  client_.SetTimeout(configuracao.tempoTotal);
}

const net::HttpResponse& SessaoRest::Executa(net::HttpMethod metodo, const std::string& recurso,
                                             const net::Json* corpo) {
  documento_.reset();
  request_.SetMethod(metodo);
  client_.SetBaseUrl(endereco_ + recurso);
  request_.ClearBody();
  if (corpo != nullptr && LevaCorpo(metodo)) request_.SetJsonBody(*corpo);
  const net::HttpResponse& resposta = request_.Execute();
  try {
    if (!resposta.Content().empty())
      documento_ = integracao::JsonDocument::Parse(resposta.Content());
  } catch (const std::exception&) {
    documento_.reset();  // not JSON: the caller reads the text
  }
  return resposta;
}

integracao::JsonNode SessaoRest::JsonRetorno() const {
  return documento_ ? documento_->Root() : integracao::JsonNode();
}

}  // namespace plataformas
