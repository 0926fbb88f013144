// Platform ids of created records written to the ERP, and records created without one.
#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/kit/ConectorRest.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {
// Every mark and every held-create event for a record goes under this one name, e.g. "Envio de
// Produto" becomes "Envio de Produto sem ID". This is how MarcadoAntes and ApagaLogIntegracao find
// what MarcaCriacao and RegistraEvento wrote.
std::string EventoSemId(const std::string& evento) {
  return evento + " sem ID";
}

}  // namespace

// Takes the reply body as an id only when it is one bare token. Bytes up to space are trimmed from
// both ends and one pair of enclosing quotes is removed. The rest is refused when empty, over 64
// bytes, the word null, or holding a control byte, space, DEL, quote, backslash, brace, bracket or
// comma. E.g. ` "9001"\n` gives 9001, while {"id":1} and "null" give an empty string.
std::string IdDoCorpo(std::string_view id) {
  constexpr std::size_t kMaximo = 64;
  // Compared as unsigned char so bytes 0x80 and above, as in UTF-8 text, are not taken for blanks.
  const auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!id.empty() && branco(id.front())) id.remove_prefix(1);
  while (!id.empty() && branco(id.back())) id.remove_suffix(1);
  if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
  const bool valido = !id.empty() && id.size() <= kMaximo && id != "null" &&
                      std::none_of(id.begin(), id.end(), [&](char c) {
                        return branco(c) || c == 0x7f ||
                               std::string_view("\"\\{}[],").find(c) != std::string_view::npos;
                      });
  return valido ? std::string(id) : "";
}

// Sets ID_ECOM on every row whose key column equals chave. The column name goes into the SQL text,
// so it passes through ChecaIdentificador, while the values go as parameters. CommitRetaining
// makes the id durable at once while keeping the transaction open.
void ConectorRest::GravaIdEcom(const std::string& tabela, const std::string& campo,
                               const std::string& chave, const std::string& id) {
  auto query = NovaQuery();
  query->SQL().Add("UPDATE " + DBLocal(tabela) + " SET ");
  query->SQL().Add("ID_ECOM = :ID_ECOM");
  query->SQL().Add("WHERE " + integracao::ChecaIdentificador(campo) + " = :CHAVE");
  query->ParamByName("ID_ECOM").SetAsString(id);
  query->ParamByName("CHAVE").SetAsString(chave);
  query->ExecSQL();
  FTransaction->CommitRetaining();
}

void ConectorRest::CriadoSemId(const std::string& chave, const std::string& evento,
                               const std::string& nome) {
  // The pass's own mark is removed first, and only then is the lasting event written under the
  // same name; in the other order the removal would delete the new event. That event makes
  // CriadoSemIdAntes hold the key on later passes.
  ResolveCriacao({chave, evento, nome}, [&] {
    RegistraEvento(nome +
                       " foi criado na API sem ID no retorno; não será criado de novo até que "
                       "o ID_ECOM seja informado no ERP.",
                   chave, plataforma_, EventoSemId(evento),
                   "Criado na API sem ID no retorno: " + nome, false);
  });
}

void ConectorRest::CriadoSemResposta(const Criacao& registro, const std::string& motivo,
                                     bool respondida, bool consulta) {
  // consulta is set when the create has its own lookup (CriaPor passes whether procura is set), so
  // the message says the next pass searches the platform rather than holding the record.
  const std::string proximo =
      consulta ? "a próxima passagem consulta a API antes de criá-lo de novo."
               : "não será criado de novo até que o ID_ECOM seja informado no ERP ou este "
                 "evento removido.";
  ResolveCriacao(registro, [&] {
    RegistraEvento(registro.nome + " pode ter sido criado na API: " +
                       (respondida ? "a resposta não diz se foi criado" : "a resposta não chegou") +
                       "; " + proximo + (motivo.empty() ? "" : " Exceção " + motivo),
                   registro.chave, plataforma_, EventoSemId(registro.evento),
                   "Enviado a API sem resposta: " + registro.nome, false);
  });
}

std::optional<std::string> ConectorRest::IdCriado(const SessaoRest& sessao, const Criacao& registro,
                                                  const LeitorId& leitor) {
  std::string erro;
  // A nil root, a blank id or a reader that throws all end in CriacaoSemIdNaResposta; the
  // exception text is passed on so the event says the reply could not be read.
  if (const integracao::JsonNode raiz = sessao.JsonRetorno(); !raiz.IsNil()) {
    try {
      const std::string id = rtl::Trim(leitor(raiz));
      if (!id.empty()) return id;
    } catch (const std::exception& e) {
      erro = e.what();
    }
  }
  CriacaoSemIdNaResposta(sessao, registro, erro);
  return std::nullopt;
}

void ConectorRest::CriacaoSemIdNaResposta(const SessaoRest& sessao, const Criacao& registro,
                                          const std::string& erro) {
  std::string motivo = "a resposta não traz o id";
  // The reply counts as unreadable when it did not parse or the reader threw; the reason prefers
  // the reader's exception over RecusaJson.
  if (sessao.JsonRetorno().IsNil() || !erro.empty()) {
    const std::string porque = erro.empty() ? sessao.RecusaJson() : erro;
    motivo = "a resposta não pôde ser lida" + (porque.empty() ? "" : " (" + porque + ")");
  }
  ResolveCriacao(registro, [&] {
    RegistraEvento(registro.nome + " pode ter sido criado na API: " + motivo +
                       "; não será criado de novo até que o ID_ECOM seja informado no ERP ou "
                       "este evento removido. Retorno " +
                       sessao.TrechoRetorno(),
                   registro.chave, plataforma_, EventoSemId(registro.evento),
                   "Criado na API sem ID legivel no retorno: " + registro.nome, false);
  });
}

// For replies whose whole body is the id, read through IdDoCorpo; a blank body and a body that is
// no id get different reasons in the event.
std::optional<std::string> ConectorRest::IdCriadoNoCorpo(const SessaoRest& sessao,
                                                         const Criacao& registro) {
  const std::string id = IdDoCorpo(sessao.ConteudoRetorno());
  if (!id.empty()) return id;
  CriacaoSemIdNaResposta(
      sessao, registro,
      rtl::Trim(sessao.ConteudoRetorno()).empty() ? "corpo vazio" : "o corpo não é um id");
  return std::nullopt;
}

std::string ConectorRest::IdNaRaiz(const integracao::JsonNode& raiz) {
  return integracao::LeCampoJSON(raiz, "id");
}

bool ConectorRest::MarcaCriacao(const Criacao& registro) {
  try {
    // Kept when the process ends before the outcome is written: it then reads as such.
    if (MarcaLogIntegracao(registro.chave, plataforma_, EventoSemId(registro.evento),
                           "Enviado a API sem confirmacao no ERP: " + registro.nome))
      marcas_.emplace_back(registro.chave, registro.evento);
    return true;
  } catch (const std::exception& e) {
    RegistraLog(registro.nome +
                    " não foi enviado à API: não foi possível marcá-lo como enviado no Log do "
                    "E-Commerce. Exceção " +
                    e.what(),
                "E");
    return false;
  }
}

// Removes the log mark only when this process placed or adopted it, as found in marcas_ by key and
// event. It is taken out of marcas_ before the delete, so a failed delete is not retried in this
// pass. The callback then runs whether or not a mark was pending.
void ConectorRest::ResolveCriacao(const Criacao& registro, const std::function<void()>& marca) {
  const auto pendente =
      std::find(marcas_.begin(), marcas_.end(), std::make_pair(registro.chave, registro.evento));
  if (pendente != marcas_.end()) {
    marcas_.erase(pendente);
    try {
      ApagaLogIntegracao(registro.chave, plataforma_, EventoSemId(registro.evento));
    } catch (const std::exception& e) {
      // The mark stays: the record is held until a person checks it.
      RegistraLog("Não foi possível remover a marca de envio de " + registro.nome +
                      " do Log do E-Commerce. Exceção " + e.what(),
                  "E");
    }
  }
  if (marca) marca();
}

bool ConectorRest::GravaCriacao(const Criacao& registro, const std::function<void()>& grava) {
  try {
    grava();
  } catch (const std::exception& e) {
    const std::string motivo = e.what();
    // What the next pass does with the mark that stays.
    const std::string proximo =
        consultaveis_.contains({registro.chave, registro.evento})
            ? "a próxima passagem o procura na API: achado, é vinculado a ele; ausente, é "
              "criado uma vez."
            : "fica retido e não será criado de novo até que o ID_ECOM seja informado no ERP "
              "ou este evento removido.";
    ResolveCriacao(registro, [&] {
      RegistraEvento(registro.nome + " foi criado na API, mas não foi possível gravá-lo no ERP; " +
                         proximo + " Exceção " + motivo,
                     registro.chave, plataforma_, EventoSemId(registro.evento),
                     "Criado na API sem gravacao no ERP: " + registro.nome + ". Excecao: " + motivo,
                     false);
    });
    return false;
  }
  CriacaoGravada(registro);
  return true;
}

void ConectorRest::CriacaoGravada(const Criacao& registro) {
  ResolveCriacao(registro, nullptr);
}

ConectorRest::Envio ConectorRest::CriaPor(const Criacao& registro, const CriacaoPropria& criacao) {
  // With a lookup, an earlier pass's mark is settled by AssentaCriacao, which may link to a found
  // record (Achado) or hold it (Retido) without sending. Without a lookup, any earlier mark holds
  // the record.
  if (criacao.procura) {
    consultaveis_.emplace(registro.chave, registro.evento);
    if (const Envio assento = AssentaCriacao(registro, criacao); assento != Envio::Criado)
      return assento;
  } else if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) {
    return Envio::Retido;
  }
  if (!MarcaCriacao(registro)) return Envio::Retido;
  try {
    criacao.envia();
    return Envio::Criado;
  } catch (const std::exception& e) {
    // A failure the connector recognises as known means nothing was created, so the mark is
    // cleared after reporting. Any other failure leaves the outcome unknown and keeps a
    // held-create event.
    if (criacao.conhecida(e)) {
      criacao.falha(e);
      CriacaoGravada(registro);
    } else {
      CriadoSemResposta(registro, criacao.motivo(e), criacao.respondida && criacao.respondida(e),
                        static_cast<bool>(criacao.procura));
    }
    return Envio::Retido;
  }
}

ConectorRest::Envio ConectorRest::AssentaCriacao(const Criacao& registro,
                                                 const CriacaoPropria& criacao) {
  if (!MarcadoAntes(registro)) return Envio::Criado;
  bool achado = false;
  try {
    achado = criacao.procura();
  } catch (const std::exception& e) {
    const std::string motivo = criacao.motivo(e);
    // The mark is the record's one failed event: the line goes every pass, no new event.
    RegistraEventoUmaVez(registro.nome +
                             " pode ter sido criado na API e não foi possível consultá-lo na "
                             "API; fica retido até a próxima passagem. Exceção " +
                             motivo,
                         registro.chave, plataforma_, EventoSemId(registro.evento),
                         "Consulta a API sem resposta: " + registro.nome + ". Excecao: " + motivo);
    return Envio::Retido;
  }
  if (achado) {
    // Linked: the mark goes once the caller wrote the id to the ERP.
    marcas_.emplace_back(registro.chave, registro.evento);
    RegistraLog(registro.nome + " já existe na API: vinculado a ele.", "I");
    return Envio::Achado;
  }
  // Not found: the old mark is deleted before CriaPor writes a new one; if the delete fails, the
  // record is held instead of sent.
  try {
    ApagaLogIntegracao(registro.chave, plataforma_, EventoSemId(registro.evento));
  } catch (const std::exception& e) {
    RegistraLog("Não foi possível remover a marca de envio de " + registro.nome +
                    " do Log do E-Commerce. Exceção " + e.what(),
                "E");
    return Envio::Retido;
  }
  RegistraLog(registro.nome + " não existe na API: será criado.", "I");
  return Envio::Criado;
}

void ConectorRest::CriacaoAssentada(const Criacao& registro) {
  // Adopts a mark left by an earlier pass and clears it at once; with none, it does nothing.
  if (MarcaPendente(registro)) CriacaoGravada(registro);
}

bool ConectorRest::MarcaPendente(const Criacao& registro) {
  if (!MarcadoAntes(registro)) return false;
  marcas_.emplace_back(registro.chave, registro.evento);
  return true;
}

bool ConectorRest::MarcadoAntes(const Criacao& registro) {
  try {
    // Without a LOG_INTEGRACAO table nothing can have been marked. A failed read is logged and
    // also answers false, so the create is not held on that account.
    if (!ExisteTabela("LOG_INTEGRACAO")) return false;
    auto q = NovaQuery();
    q->SQL().Add("SELECT 1 FROM LOG_INTEGRACAO");
    q->SQL().Add("WHERE CHAVE = :CHAVE AND INTEGRACAO = :INTEGRACAO AND EVENTO = :EVENTO");
    q->ParamByName("CHAVE").SetAsString(registro.chave);
    q->ParamByName("INTEGRACAO").SetAsString(plataforma_);
    q->ParamByName("EVENTO").SetAsString(EventoSemId(registro.evento));
    q->Open();
    return !q->Eof();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível ler o Log do E-Commerce. Exceção ") + e.what(), "E");
    return false;
  }
}

bool ConectorRest::CriadoSemIdAntes(const std::string& chave, const std::string& evento,
                                    const std::string& nome) {
  if (!MarcadoAntes({chave, evento, nome})) return false;
  // Logged as an error each time the held key comes up, so the line repeats every pass while the
  // event stays.
  RegistraLog(nome + " já foi criado na API sem ID; informe o ID_ECOM no ERP.", "E");
  return true;
}

ConectorRest::Resultado ConectorRest::CriaSemRepetir(SessaoRest& sessao, net::HttpMethod metodo,
                                                     const Recurso& recurso, const net::Json* corpo,
                                                     std::initializer_list<int> esperados,
                                                     const Falha& falha, const Criacao& registro,
                                                     const Falha* falhaExcecao) {
  // A held key answers Recusado without sending any request.
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return Resultado::Recusado;
  return Cria(sessao, metodo, recurso, corpo, esperados, falha, registro, falhaExcecao);
}

}  // namespace plataformas
