// Records the platform created whose completion in the ERP failed: their platform ids kept
// in LOG_INTEGRACAO, exactly as given, until a later pass completes them.
#include <exception>
#include <set>
#include <utility>

#include "integracao/LogServico.h"
#include "plataformas/kit/ConectorRest.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// The notice row; PendenciaConcluida deletes it together with the id row.
std::string EventoPendente(const std::string& evento) {
  return evento + " pendente";
}

// The done row whose description is the id itself.
std::string EventoIdPendente(const std::string& evento) {
  return evento + " pendente ID";
}

}  // namespace

// The id is kept for the next pass only when IdDoCorpo leaves it unchanged and it is valid UTF-8.
// Otherwise `porque` records why it could not be kept: not a simple id, no table, or the
// exception's text. The notice then quotes the id through TrechoResposta and asks for the `manual`
// step.
void ConectorRest::CriacaoPendente(const Criacao& registro, const std::string& id,
                                   const std::string& motivo, const std::string& manual) {
  std::string porque = "não é um ID simples";
  if (IdDoCorpo(id) == id && rtl::IsValidUtf8(id)) {
    try {
      if (GuardaValorLog(registro.chave, plataforma_, EventoIdPendente(registro.evento), id)) {
        RegistraEventoUmaVez(registro.nome + " foi criado na API com o ID " + id +
                                 ", mas não foi concluído no ERP: " + motivo +
                                 " Não será criado de novo; a próxima passagem o conclui pelo ID " +
                                 id + ".",
                             registro.chave, plataforma_, EventoPendente(registro.evento),
                             "ID " + id + " criado na API, pendente no ERP: " + registro.nome);
        // Stored: the fallback notice below is skipped.
        return;
      }
      // GuardaValorLog answered false.
      porque = "o ERP não tem a tabela LOG_INTEGRACAO";
    } catch (const std::exception& e) {
      porque = std::string("não foi possível guardá-lo no Log do E-Commerce. Exceção ") + e.what();
    }
  }
  RegistraEventoUmaVez(registro.nome + " foi criado na API com o ID " +
                           integracao::TrechoResposta(id) + ", mas não foi concluído no ERP: " +
                           motivo + " O ID não pode ser guardado para a próxima passagem (" +
                           porque + "): não será criado de novo; " + manual + ".",
                       registro.chave, plataforma_, EventoPendente(registro.evento),
                       "Criado na API, pendente no ERP, concluir no ERP: " + registro.nome);
}

// Empty ids are skipped. For a key stored twice, only the first id in ValoresGuardadosLog's order
// is kept.
std::vector<std::pair<std::string, std::string>> ConectorRest::CriacoesPendentes(
    const std::string& evento) {
  std::vector<std::pair<std::string, std::string>> pendentes;
  std::set<std::string> vistos;
  for (auto& [chave, id] : ValoresGuardadosLog(plataforma_, EventoIdPendente(evento)))
    if (!id.empty() && vistos.insert(chave).second) pendentes.emplace_back(chave, std::move(id));
  return pendentes;
}

// A failed deletion is logged as "E", yet the "I" message is still logged, so a completion is
// reported even when its pending rows remain.
void ConectorRest::PendenciaConcluida(const Criacao& registro, const std::string& mensagem) {
  try {
    ApagaLogIntegracao(registro.chave, plataforma_, EventoPendente(registro.evento));
    ApagaLogIntegracao(registro.chave, plataforma_, EventoIdPendente(registro.evento));
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível remover a pendência de " + registro.nome +
                    " do Log do E-Commerce. Exceção " + e.what(),
                "E");
  }
  RegistraLog(mensagem, "I");
}

}  // namespace plataformas
