#pragma once
// What every REST connector repeats: its HTTP set-up from the settings, sending a request
// and reporting its failure (log line, failed LOG_INTEGRACAO event, exception dump when
// "SalvarExcecao" is on), and done events. A connector derives from it instead of from
// TProcJovECommerce and keeps to its own requests and mappings.
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "integracao/TProcJovECommerce.h"
#include "net/Authenticators.h"
#include "net/HttpTypes.h"
#include "net/Json.h"
#include "plataformas/kit/SessaoRest.h"

namespace plataformas {

// How a failed request is reported. The texts are the beginnings the connector's messages
// share: the log line gets " Retorno " + reply (or " Exceção " + message), the event's
// description " Retorno: " + reply (or " Excecao: " + message).
struct Falha {
  std::string chave;      // LOG_INTEGRACAO key
  std::string evento;     // LOG_INTEGRACAO event
  std::string log;        // "Não foi possível ... na API."; empty: the event alone, no line
  std::string descricao;  // "Nao foi possivel ... na API."
  std::string dump;       // exception dump name; empty: never dumped
};

class ConectorRest : public TProcJovECommerce {
 public:
  enum class Resultado { Aceito, Recusado, Excecao };

 protected:
  // `plataforma`: the integration name of this connector's LOG_INTEGRACAO events.
  explicit ConectorRest(std::string plataforma);

  const std::string& Plataforma() const { return plataforma_; }

  // The settings' base address (FEnderECommerce) and proxy (FEnderecoProxy, FPortaProxy),
  // the fixed pause and the time-outs, with the given credentials.
  ConfiguracaoRest ConfiguracaoPadrao(std::shared_ptr<const net::Authenticator> autenticador) const;

  // Requisita telling a refusal (a status not expected) from a failed exchange.
  Resultado Envia(SessaoRest& sessao, net::HttpMethod metodo, const std::string& recurso,
                  const net::Json* corpo, std::initializer_list<int> esperados, const Falha& falha,
                  const Falha* falhaExcecao = nullptr) {
    return Envia(sessao, metodo, recurso, corpo, std::span<const int>(esperados), falha,
                 falhaExcecao);
  }
  Resultado Envia(SessaoRest& sessao, net::HttpMethod metodo, const std::string& recurso,
                  const net::Json* corpo, std::span<const int> esperados, const Falha& falha,
                  const Falha* falhaExcecao = nullptr);

  // Sends the request; true when the status is one of `esperados`. Otherwise reports
  // `falha` with the reply, or `falhaExcecao` (default: `falha`) with the exception
  // message when the exchange itself failed, and answers false.
  bool Requisita(SessaoRest& sessao, net::HttpMethod metodo, const std::string& recurso,
                 const net::Json* corpo, std::initializer_list<int> esperados, const Falha& falha,
                 const Falha* falhaExcecao = nullptr);

  // The two failure reports on their own, for work around a request that failed.
  void FalhaRetorno(const SessaoRest& sessao, const Falha& falha);
  void FalhaExcecao(const SessaoRest& sessao, const Falha& falha, const std::string& mensagem);

  // A done event with its "I" log line (none when `mensagem` is empty).
  void Sucesso(const std::string& mensagem, const std::string& chave, const std::string& evento,
               const std::string& descricao);

  // Exception dumps named "<name>_YYMMDD.log": one file per name and day, the later dump
  // replacing the earlier. A dump that cannot be written becomes a failed event.
  void UmDumpPorDia() { dumpPorDia_ = true; }

  // Writes one key of the settings file in place, when the file exists.
  bool GravaConfiguracao(const std::string& secao, const std::string& chave,
                         const std::string& valor);

 private:
  friend class ExportaProdutos;  // the product export loop reports and stamps for it

  void Reporta(const SessaoRest& sessao, const Falha& falha, const std::string& log,
               const std::string& descricao, const std::string& texto);
  void Registra(const std::string& mensagem, const std::string& chave, const std::string& evento,
                const std::string& descricao, bool sucesso);
  void SalvaDump(const SessaoRest& sessao, const std::string& nome, const std::string& texto);

  std::string plataforma_;
  bool dumpPorDia_ = false;
};

}  // namespace plataformas
