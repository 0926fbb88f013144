#include "plataformas/kit/ConectorRest.h"

#include <algorithm>
#include <exception>

#include "integracao/LogServico.h"
#include "net/SecretMask.h"

namespace plataformas {

ConectorRest::ConectorRest(std::string plataforma) : plataforma_(std::move(plataforma)) {}

ConfiguracaoRest ConectorRest::ConfiguracaoPadrao(
    std::shared_ptr<const net::Authenticator> autenticador) const {
  ConfiguracaoRest c;
  c.endereco = FEnderECommerce;
  c.proxyHost = FEnderecoProxy;
  c.proxyPorta = FPortaProxy;
  c.autenticador = std::move(autenticador);
  return c;
}

bool ConectorRest::Requisita(SessaoRest& sessao, net::HttpMethod metodo, const std::string& recurso,
                             const net::Json* corpo, std::initializer_list<int> esperados,
                             const Falha& falha, const Falha* falhaExcecao) {
  try {
    const int status = sessao.Executa(metodo, recurso, corpo).StatusCode();
    if (std::find(esperados.begin(), esperados.end(), status) != esperados.end()) return true;
    FalhaRetorno(sessao, falha);
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falhaExcecao ? *falhaExcecao : falha, e.what());
  }
  return false;
}

void ConectorRest::FalhaRetorno(const SessaoRest& sessao, const Falha& falha) {
  const std::string& conteudo = sessao.ConteudoRetorno();
  Reporta(sessao, falha, falha.log + " Retorno " + conteudo,
          falha.descricao + " Retorno: " + conteudo, conteudo);
}

void ConectorRest::FalhaExcecao(const SessaoRest& sessao, const Falha& falha,
                                const std::string& mensagem) {
  Reporta(sessao, falha, falha.log + " Exceção " + mensagem,
          falha.descricao + " Excecao: " + mensagem, mensagem);
}

void ConectorRest::Sucesso(const std::string& mensagem, const std::string& chave,
                           const std::string& evento, const std::string& descricao) {
  RegistraEvento(mensagem, chave, plataforma_, evento, descricao, true);
}

void ConectorRest::Reporta(const SessaoRest& sessao, const Falha& falha, const std::string& log,
                           const std::string& descricao, const std::string& texto) {
  // Replies and exception texts may echo credentials.
  RegistraEvento(net::MaskSecrets(log), falha.chave, plataforma_, falha.evento,
                 net::MaskSecrets(descricao), false);
  if (FbSalvarExcecao && !falha.dump.empty())
    integracao::SalvaExcecao(falha.dump, sessao.CorpoTexto(), sessao.Url(),
                             net::MethodName(sessao.Metodo()), texto);
}

}  // namespace plataformas
