/*
 * Runs a connector's requests through a SessaoRest and turns each outcome into a result, an event
 * and possibly a dump. Envia and Cria both go through EnviaComRelato, which executes the request,
 * catches its exceptions and leaves the verdict to Julga. Julga refuses an unexpected status, or
 * an error that the platform-specific ErroNoCorpo finds in the body. Every failure passes through
 * Reporta, which masks the texts, writes the event and saves a dump. talvezRecebida_ is set by
 * each request and read right after it by Cria's exception handler.
 */
#include "plataformas/kit/ConectorRest.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "integracao/LogServico.h"
#include "net/HttpError.h"
#include "net/SecretMask.h"
#include "net/SlowRequestNotice.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"

namespace plataformas {

// A single retry budget is created here and handed to every configuration built from this
// connector, so all its sessions share it.
ConectorRest::ConectorRest(std::string plataforma)
    : plataforma_(std::move(plataforma)), repeticoes_(std::make_shared<net::RetryBudget>()) {}

ConfiguracaoRest ConectorRest::ConfiguracaoPadrao(
    std::shared_ptr<const net::Authenticator> autenticador) const {
  ConfiguracaoRest c;
  c.endereco = FEnderECommerce;
  c.proxyHost = FEnderecoProxy;
  c.proxyPorta = FPortaProxy;
  c.autenticador = std::move(autenticador);
  c.repeticoes = repeticoes_;
  return c;
}

ConectorRest::Resultado ConectorRest::Envia(SessaoRest& sessao, net::HttpMethod metodo,
                                            Efeito efeito, const Recurso& recurso,
                                            const net::Json* corpo,
                                            std::span<const int> esperados, const Falha& falha,
                                            const Falha* falhaExcecao) {
  // An exception is reported with falhaExcecao when one is given, otherwise with falha.
  const Resultado resultado = EnviaComRelato(
      sessao, metodo, recurso, corpo, esperados, falha, [&](const std::exception& e) {
        FalhaExcecao(sessao, falhaExcecao ? *falhaExcecao : falha, e.what());
      });
  // Only an accepted update on a platform that reads errors in its bodies can be downgraded.
  // Credential requests keep their result.
  if (resultado != Resultado::Aceito || falha.credencial || !AtualizacaoIlegivel(sessao, efeito))
    return resultado;
  // Reported as the request's own failure, so that its later acceptance clears it.
  FalhaLeitura(sessao, falha,
               "Resposta HTTP " + std::to_string(sessao.Resposta().StatusCode()) +
                   " ilegível, resultado desconhecido: tentado de novo na próxima passagem");
  return Resultado::Recusado;
}

// A missing or whitespace-only reply counts as readable, so an empty 200 to an update stays
// accepted.
bool ConectorRest::AtualizacaoIlegivel(const SessaoRest& sessao, Efeito efeito) const {
  if (!LeErroNoCorpo() || efeito != Efeito::Atualizacao || sessao.DocumentoRetorno()) return false;
  const std::string& conteudo = sessao.ConteudoRetorno();
  return conteudo.find_first_not_of(" \t\r\n") != std::string::npos;
}

ConectorRest::Resultado ConectorRest::EnviaComRelato(
    SessaoRest& sessao, net::HttpMethod metodo, const Recurso& recurso, const net::Json* corpo,
    std::span<const int> esperados, const Falha& falha,
    const std::function<void(const std::exception&)>& excecao,
    const std::function<bool()>& recusaPrevista) {
  // Reset before every request, so a value left by an earlier call never reaches Cria's handler.
  talvezRecebida_ = false;
  try {
    const int status = sessao.Executa(metodo, recurso, corpo).StatusCode();
    // recusaPrevista is consulted only for a status outside `esperados`. When it answers true, the
    // result is Recusado and Julga reports nothing.
    if (recusaPrevista &&
        std::find(esperados.begin(), esperados.end(), status) == esperados.end() &&
        recusaPrevista())
      return Resultado::Recusado;
    return Julga(sessao, esperados, falha);
  } catch (const std::exception& e) {
    // Set before the handler runs, because Cria's handler reads it.
    talvezRecebida_ = TalvezRecebida(e);
    excecao(e);
    return Resultado::Excecao;
  }
}

ConectorRest::Resultado ConectorRest::Julga(const SessaoRest& sessao,
                                            std::span<const int> esperados, const Falha& falha) {
  const int status = sessao.Resposta().StatusCode();
  // The status is checked first, so an unexpected status is reported as such even when its body
  // also holds an error.
  if (std::find(esperados.begin(), esperados.end(), status) == esperados.end()) {
    FalhaRetorno(sessao, falha);
    return Resultado::Recusado;
  }
  // When reading the JSON throws, ErroNaResposta returns the exception's text as the error. A 200
  // "<html>" reply is therefore refused.
  if (const std::optional<std::string> erro = ErroNaResposta(sessao)) {
    FalhaNoCorpo(sessao, falha, *erro);
    return Resultado::Recusado;
  }
  return Resultado::Aceito;
}

// Default: nothing in a body is taken as an error.
std::optional<std::string> ConectorRest::ErroNoCorpo(const integracao::JsonNode&) const {
  return std::nullopt;
}

std::optional<std::string> ConectorRest::ErroNaResposta(const SessaoRest& sessao) const {
  try {
    return ErroNoCorpo(sessao.JsonRetorno());
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

// Any exception that is not an HttpError, or an HttpError not marked as never sent, counts as
// possibly received.
bool ConectorRest::TalvezRecebida(const std::exception& e) {
  const auto* http = dynamic_cast<const net::HttpError*>(&e);
  return !http || !http->NeverSent();
}

ConectorRest::Resultado ConectorRest::Cria(SessaoRest& sessao, net::HttpMethod metodo,
                                           const Recurso& recurso, const net::Json* corpo,
                                           std::span<const int> esperados, const Falha& falha,
                                           const Criacao& registro, const Falha* falhaExcecao) {
  // When the creation cannot be marked, nothing is sent and the result is Recusado.
  if (!MarcaCriacao(registro)) return Resultado::Recusado;
  const Resultado resultado = EnviaComRelato(
      sessao, metodo, recurso, corpo, esperados, falha, [&](const std::exception& e) {
        // A create that may have reached the platform is recorded as created without a reply, not
        // reported as a failure.
        if (talvezRecebida_)
          CriadoSemResposta(registro, sessao.Mascara(e.what()));
        else
          FalhaExcecao(sessao, falhaExcecao ? *falhaExcecao : falha, e.what());
      });
  // Refused, or never sent: nothing was created.
  if (resultado == Resultado::Recusado || (resultado == Resultado::Excecao && !talvezRecebida_))
    CriacaoGravada(registro);
  return resultado;
}

bool ConectorRest::Requisita(SessaoRest& sessao, net::HttpMethod metodo, Efeito efeito,
                             const Recurso& recurso, const net::Json* corpo,
                             std::initializer_list<int> esperados, const Falha& falha,
                             const Falha* falhaExcecao) {
  return Envia(sessao, metodo, efeito, recurso, corpo, esperados, falha, falhaExcecao) ==
         Resultado::Aceito;
}

// Only GET may be sent as a read. Any other method throws logic_error naming the method and the
// path.
Efeito ConectorRest::Leitura(net::HttpMethod metodo, const Recurso& recurso) {
  if (metodo == net::HttpMethod::Get) return Efeito::Leitura;
  throw std::logic_error(std::string(net::MethodName(metodo)) + " " + recurso.Caminho() +
                         " enviado sem dizer se cria ou atualiza");
}

// The event quotes the reply (or the platform's message in it) without a copy joined to it:
// only the start it shows is masked.
void ConectorRest::FalhaRetorno(const SessaoRest& sessao, const Falha& falha) {
  // With credentials, only the summary of the reply reaches the log, the event and the dump.
  if (falha.credencial) {
    const std::string resumo = sessao.ResumoRetorno();
    Reporta(sessao, falha, falha.log + " Retorno " + resumo, falha.descricao + " Retorno: " + resumo,
            resumo);
  } else {
    const std::string& conteudo = sessao.ConteudoRetorno();
    // retornoBruto skips MensagemRetorno, so the event quotes the whole reply.
    const std::optional<std::string> mensagem =
        falha.retornoBruto ? std::nullopt : MensagemRetorno(sessao);
    const std::string_view retorno = mensagem ? std::string_view(*mensagem) : conteudo;
    Reporta(sessao, falha, falha.log + " Retorno " + sessao.TrechoRetorno(),
            {falha.descricao + " Retorno: ", retorno}, conteudo);
  }
  // Runs after every status refusal; only 401 and 403 go on to log anything.
  AcessoRecusado(sessao);
}

// The event carries the platform's own error text rather than the whole reply.
void ConectorRest::FalhaNoCorpo(const SessaoRest& sessao, const Falha& falha,
                                const std::string& erro) {
  // A credential request's body error is reported like a status failure, with only the summary
  // shown.
  if (falha.credencial) {
    FalhaRetorno(sessao, falha);
    return;
  }
  const std::string& conteudo = sessao.ConteudoRetorno();
  Reporta(sessao, falha, falha.log + " Retorno " + sessao.TrechoRetorno(),
          {falha.descricao + " Retorno: ", falha.retornoBruto ? conteudo : erro}, conteudo);
}

// Credentials the platform refused: said once a pass, with the status and the keys to check.
void ConectorRest::AcessoRecusado(const SessaoRest& sessao) {
  const int status = sessao.Resposta().StatusCode();
  // The flag is set on the first 401 or 403, so later refusals add no further log line.
  if ((status != 401 && status != 403) || acessoRecusadoInformado_) return;
  acessoRecusadoInformado_ = true;
  RegistraLog("A plataforma recusou o acesso (HTTP " + std::to_string(status) + ") em " +
                  net::MethodName(sessao.Metodo()) + " " + net::AddressOnly(sessao.Url()) +
                  ": confira [Site] Usuario e [Site] Senha (ou [Site] Token, conforme a "
                  "plataforma) no arquivo " +
                  ArquivoINI(),
              "E");
}

// Default: no message is extracted, so FalhaRetorno quotes the whole reply.
std::optional<std::string> ConectorRest::MensagemRetorno(const SessaoRest&) {
  return std::nullopt;
}

// Handed to the shared retry budget, so the setting reaches every session configured from this
// connector.
void ConectorRest::EsperaAnunciada(net::RetryBudget::WaitReader leitor, int repeticoes) {
  repeticoes_->SetWaitReader(std::move(leitor), repeticoes);
}

void ConectorRest::FalhaExcecao(const SessaoRest& sessao, const Falha& falha,
                                const std::string& mensagem) {
  // The log line, the event and the dump all carry the exception's message.
  Reporta(sessao, falha, falha.log + " Exceção " + mensagem,
          falha.descricao + " Excecao: " + mensagem, mensagem);
}

void ConectorRest::RecusaSuperada(const Falha& falha) {
  // Records success for falha's key and event on this platform, so the earlier failure is treated
  // as overcome.
  FalhaSuperada(falha.chave, plataforma_, falha.evento, "Enviado a API com sucesso.");
}

void ConectorRest::FalhaLeitura(const SessaoRest& sessao, const Falha& falha,
                                const std::string& motivo) {
  // A JSON refusal stored in the session takes precedence over the motive the caller gave.
  const std::string& causa = sessao.RecusaJson().empty() ? motivo : sessao.RecusaJson();
  const std::string mensagem =
      causa + ": " + (falha.credencial ? sessao.ResumoRetorno() : sessao.TrechoRetorno());
  // Always a line of its own, the event's text when the failure has none.
  Falha comLinha = falha;
  if (comLinha.log.empty()) comLinha.log = falha.descricao;
  std::string dump;
  // A credential dump holds only the masked summary; any other dump holds the cause plus the whole
  // reply.
  if (Despeja(falha))
    dump = falha.credencial ? mensagem : causa + ": " + sessao.ConteudoRetorno();
  Reporta(sessao, comLinha, comLinha.log + " Exceção " + mensagem,
          falha.descricao + " Excecao: " + mensagem, dump);
}

void ConectorRest::Sucesso(const std::string& mensagem, const std::string& chave,
                           const std::string& evento, const std::string& descricao) {
  Registra(mensagem, chave, evento, descricao, true);
}

void ConectorRest::Registra(const std::string& mensagem, const std::string& chave,
                            const std::string& evento, const std::string& descricao, bool sucesso) {
  // With an empty message only the integration row is written, with 0 for success and 1 for
  // failure; otherwise RegistraEvento also receives the message.
  if (mensagem.empty())
    GravaLogIntegracao(chave, plataforma_, evento, descricao, sucesso ? 0 : 1);
  else
    RegistraEvento(mensagem, chave, plataforma_, evento, descricao, sucesso);
}

void ConectorRest::Reporta(const SessaoRest& sessao, const Falha& falha, const std::string& log,
                           const std::string& descricao, const std::string& texto) {
  Reporta(sessao, falha, log, {descricao}, texto);
}

// Replies and exception texts may echo credentials. The event's text is masked only as far
// as its column shows it.
void ConectorRest::Reporta(const SessaoRest& sessao, const Falha& falha, const std::string& log,
                           std::initializer_list<std::string_view> descricao,
                           const std::string& texto) {
  // The description pieces are joined, and masked only up to the width of the event column
  // (kDescricaoEvento).
  const std::string evento =
      sessao.MascaraInicio(std::span<const std::string_view>(descricao.begin(), descricao.size()),
                           integracao::kDescricaoEvento);
  // A one-time failure always passes its masked log text. Otherwise the log text goes only when
  // falha.log is non-empty, and "" is passed in its place.
  if (falha.umaVez)
    RegistraEventoUmaVez(sessao.Mascara(log), falha.chave, plataforma_, falha.evento, evento);
  else
    Registra(falha.log.empty() ? "" : sessao.Mascara(log), falha.chave, falha.evento, evento,
             false);
  // No dump is written unless Despeja allows it for this failure.
  if (Despeja(falha)) SalvaDump(sessao, falha.dump, texto);
}

void ConectorRest::SalvaDump(const SessaoRest& sessao, const std::string& nome,
                             const std::string& texto) {
  // The request body and the URL are masked before they reach any dump.
  const std::string corpo = sessao.Mascara(sessao.CorpoTexto());
  const std::string url = sessao.Mascara(sessao.Url());
  const std::string metodo = net::MethodName(sessao.Metodo());
  // Per-day dumps go to Log/Excecao as name_yymmdd.log, for example
  // AtualizaEstoque1001_240512.log. The write is atomic, with mode 0600, giving one file per name
  // and day.
  if (!dumpPorDia_) {
    integracao::SalvaExcecao(nome, corpo, url, metodo, sessao.Mascara(texto));
    return;
  }
  const std::string pasta = rtl::ProgramFolder() + "Log/Excecao/";
  // If the folder cannot be created, the dump is skipped with no report.
  if (!rtl::ForceDirectories(pasta)) return;
  const std::string arquivo = pasta + integracao::NomeArquivoSeguro(nome) + "_" +
                              rtl::FormatDateTime("yymmdd", rtl::Now()) + ".log";
  // A failed write is logged as a failure event, "Gera Arquivo Body", with code 1.
  if (!rtl::WriteFileAtomic(
          arquivo, integracao::TextoExcecao(corpo, url, metodo, sessao.Mascara(texto)), 0600))
    GravaLogIntegracao("", plataforma_, "Gera Arquivo Body",
                       "Nao foi possivel gerar o arquivo body. Excecao: não foi possível gravar " +
                           integracao::NomeArquivoSeguro(nome),
                       1);
}

bool ConectorRest::GravaConfiguracao(const std::string& secao, const std::string& chave,
                                     const std::string& valor) {
  rtl::IniFile ini(ArquivoINI());
  // A missing INI file returns false with nothing written or logged; a failed write logs the error
  // with "E".
  if (!ini.Exists()) return false;
  if (ini.WriteString(secao, chave, valor)) return true;
  RegistraLog(ini.WriteError(), "E");
  return false;
}

}  // namespace plataformas
