// Records the platform created whose completion in the ERP failed: their platform ids kept
// in LOG_INTEGRACAO until a later pass completes them.
#include <map>

#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ConectorRest.h"

namespace plataformas {

namespace {

std::string EventoPendente(const std::string& evento) {
  return evento + " pendente";
}

// The description that keeps the id: "ID <id> ...", the id ending at the first blank.
constexpr std::string_view kPrefixoId = "ID ";

std::string IdDaDescricao(const std::string& descricao) {
  if (descricao.rfind(kPrefixoId, 0) != 0) return "";
  const std::string resto = descricao.substr(kPrefixoId.size());
  return resto.substr(0, resto.find(' '));
}

}  // namespace

void ConectorRest::CriacaoPendente(const Criacao& registro, const std::string& id,
                                   const std::string& motivo) {
  RegistraEventoUmaVez(
      registro.nome + " foi criado na API com o ID " + id + ", mas não foi concluído no ERP: " +
          motivo + " Não será criado de novo; a próxima passagem o conclui pelo ID " + id + ".",
      registro.chave, plataforma_, EventoPendente(registro.evento),
      std::string(kPrefixoId) + id + " criado na API, pendente no ERP: " + registro.nome);
}

std::vector<std::pair<std::string, std::string>> ConectorRest::CriacoesPendentes(
    const std::string& evento) {
  std::vector<std::pair<std::string, std::string>> pendentes;
  if (!ExisteTabela("LOG_INTEGRACAO")) return pendentes;
  auto q = NovaQuery();
  q->SQL().Add("SELECT CHAVE, DESCRICAO FROM LOG_INTEGRACAO");
  q->SQL().Add("WHERE INTEGRACAO = :INTEGRACAO AND EVENTO = :EVENTO AND STATUS = '2'");
  q->SQL().Add("ORDER BY HORA");
  q->ParamByName("INTEGRACAO").SetAsString(plataforma_);
  q->ParamByName("EVENTO").SetAsString(EventoPendente(evento));
  std::map<std::string, bool> vistos;
  for (q->Open(); !q->Eof(); q->Next()) {
    const std::string chave = q->FieldByName("CHAVE").AsString();
    const std::string id = IdDaDescricao(q->FieldByName("DESCRICAO").AsString());
    if (id.empty() || !vistos.emplace(chave, true).second) continue;
    pendentes.emplace_back(chave, id);
  }
  return pendentes;
}

void ConectorRest::PendenciaConcluida(const Criacao& registro, const std::string& mensagem) {
  try {
    ApagaLogIntegracao(registro.chave, plataforma_, EventoPendente(registro.evento));
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível remover a pendência de " + registro.nome +
                    " do Log do E-Commerce. Exceção " + e.what(),
                "E");
  }
  RegistraLog(mensagem, "I");
}

}  // namespace plataformas
