// Integration events in the ERP table LOG_INTEGRACAO.
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "integracao/LogServico.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "net/SecretMask.h"
#include "rtl/Strings.h"

namespace {

// A server refuses a text that is not UTF-8 or longer than its column, and the event would
// be lost: every text is made valid and cut at its column's size, on a character.
std::string ColunaLog(std::string_view texto, int tamanho) {
  return rtl::ValidUtf8Left(texto, tamanho);
}

}  // namespace

void TProcJovECommerce::GravaLogIntegracao(const std::string& chave, const std::string& integracao,
                                           const std::string& evento, const std::string& descricao,
                                           int status) {
  // Any failure marks the pass's result as having a problem, even when its row is then skipped or
  // cannot be written.
  if (status == 1) FResultado.Problema();
  // While exporting, a failure is not written again when UltimoEventoFalhou reports true for the
  // same key, integration and event, so a record failing on every pass does not add a row each
  // time.
  if (status == 1 && FExportando && !chave.empty() && UltimoEventoFalhou(chave, integracao, evento))
    return;
  try {
    // The table check is inside the try as well: any error in recording an event goes to the
    // service log and never reaches the caller.
    if (!ExisteLogIntegracao()) return;
    db::TJovQuery query;
    query.SetDatabase(&ConexaoLog());
    InsereLogIntegracao(query, chave, integracao, evento, descricao, status);
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível gravar o Log do E-Commerce. Exceção ") + e.what(),
                "E");
  }
}

db::TJovDatabase& TProcJovECommerce::ConexaoLog() {
  // Events go through a connection of their own that commits each row at once, so that
  // recording an event never commits half of the pass's work (an order being written)
  // and a failure recorded stays when that work is undone.
  if (!FConexaoLog) {
    // Created on first use and kept for the object's life, built from FConexaoJov with AutoCommit
    // set.
    FConexaoLog = std::make_unique<db::TJovDatabase>();
    FConexaoLog->TxOptions().AutoCommit = true;
    FConexaoLog->GetDatabase(FConexaoJov.get());
  }
  return *FConexaoLog;
}

// Unlike GravaLogIntegracao, this writes the failure row (stored STATUS "2") with no repeat check
// and no catch, so database errors reach the caller; it returns false only when the table is
// missing.
bool TProcJovECommerce::MarcaLogIntegracao(const std::string& chave, const std::string& integracao,
                                           const std::string& evento,
                                           const std::string& descricao) {
  if (!ExisteLogIntegracao()) return false;
  db::TJovQuery query;
  query.SetDatabase(&ConexaoLog());
  InsereLogIntegracao(query, chave, integracao, evento, descricao, 1);
  return true;
}

// Deletes every row of the key, integration and event, whatever its STATUS.
void TProcJovECommerce::ApagaLogIntegracao(const std::string& chave, const std::string& integracao,
                                           const std::string& evento) {
  if (!ExisteLogIntegracao()) return;
  db::TJovQuery query;
  query.SetDatabase(&ConexaoLog());
  query.SQL().Add("DELETE FROM LOG_INTEGRACAO");
  query.SQL().Add("WHERE CHAVE = :CHAVE AND INTEGRACAO = :INTEGRACAO AND EVENTO = :EVENTO");
  query.ParamByName("CHAVE").SetAsString(chave);
  query.ParamByName("INTEGRACAO").SetAsString(integracao);
  query.ParamByName("EVENTO").SetAsString(evento);
  query.ExecSQL();
}

bool TProcJovECommerce::GuardaValorLog(const std::string& chave, const std::string& integracao,
                                       const std::string& evento, const std::string& valor) {
  if (!ExisteLogIntegracao()) return false;
  // A value longer than the DESCRICAO column is refused rather than cut, so a value read back is
  // never a shortened one.
  if (valor.size() > static_cast<std::size_t>(integracao::kDescricaoEvento))
    throw std::length_error("valor de " + std::to_string(valor.size()) +
                            " bytes maior que a coluna DESCRICAO do LOG_INTEGRACAO");
  // Deleting before inserting replaces any earlier value stored for the same key, integration and
  // event.
  db::TJovQuery apaga;
  apaga.SetDatabase(&ConexaoLog());
  apaga.SQL().Add("DELETE FROM LOG_INTEGRACAO");
  apaga.SQL().Add("WHERE CHAVE = :CHAVE AND INTEGRACAO = :INTEGRACAO AND EVENTO = :EVENTO");
  ParametrosEventoLog(apaga, chave, integracao, evento);
  apaga.ExecSQL();
  db::TJovQuery query;
  query.SetDatabase(&ConexaoLog());
  // Status 0 stores STATUS "1", the mark ValoresGuardadosLog selects.
  PreencheLogIntegracao(query, chave, integracao, evento, "", 0);
  // Replaces the masked and cut description set by PreencheLogIntegracao with the value as given;
  // the length check above keeps it within the column.
  query.ParamByName("DESCRICAO").SetAsString(valor);
  query.ExecSQL();
  return true;
}

std::vector<std::pair<std::string, std::string>> TProcJovECommerce::ValoresGuardadosLog(
    const std::string& integracao, const std::string& evento) {
  std::vector<std::pair<std::string, std::string>> valores;
  if (!ExisteLogIntegracao()) return valores;
  db::TJovQuery query;
  query.SetDatabase(&ConexaoLog());
  query.SQL().Add("SELECT CHAVE, DESCRICAO FROM LOG_INTEGRACAO");
  query.SQL().Add("WHERE INTEGRACAO = :INTEGRACAO AND EVENTO = :EVENTO AND STATUS = '1'");
  query.SQL().Add("ORDER BY HORA");
  // Cut to the same sizes as when written, so the parameters match the stored columns.
  query.ParamByName("INTEGRACAO").SetAsString(ColunaLog(integracao, 30));
  query.ParamByName("EVENTO").SetAsString(ColunaLog(evento, 60));
  // Gives pairs of key and stored value, oldest HORA first; the list is empty when the table is
  // missing.
  for (query.Open(); !query.Eof(); query.Next())
    valores.emplace_back(query.FieldByName("CHAVE").AsString(),
                         query.FieldByName("DESCRICAO").AsString());
  return valores;
}

bool TProcJovECommerce::ExisteLogIntegracao() {
  // The answer is cached in FExisteLogIntegracao after the first query, so the table is looked up
  // once per object.
  if (!FExisteLogIntegracao) FExisteLogIntegracao = ExisteTabela("LOG_INTEGRACAO");
  return *FExisteLogIntegracao;
}

void TProcJovECommerce::InsereLogIntegracao(db::TJovQuery& query, const std::string& chave,
                                            const std::string& integracao,
                                            const std::string& evento, const std::string& descricao,
                                            int status) {
  PreencheLogIntegracao(query, chave, integracao, evento, descricao, status);
  query.ExecSQL();
}

void TProcJovECommerce::PreencheLogIntegracao(db::TJovQuery& query, const std::string& chave,
                                              const std::string& integracao,
                                              const std::string& evento,
                                              const std::string& descricao, int status) {
  // The statement text is added only to an empty query; calling this again on the same query only
  // refills the parameters.
  if (query.SQL().Count() == 0) {
    query.SQL().Add("INSERT INTO LOG_INTEGRACAO");
    query.SQL().Add(
        "(CHAVE, APLICACAO, INTEGRACAO, EVENTO, STATUS, DESCRICAO, DATA, HORA, EMPRESA) ");
    query.SQL().Add("VALUES ");
    query.SQL().Add("(:CHAVE, :APLICACAO, :INTEGRACAO, :EVENTO, :STATUS, :DESCRICAO,");
    query.SQL().Add("CURRENT_DATE,");
    query.SQL().Add("CURRENT_TIMESTAMP,");
    query.SQL().Add(":EMPRESA)");
  }
  ParametrosEventoLog(query, chave, integracao, evento);
  query.ParamByName("APLICACAO").SetAsString("E-Commerce");
  // Status 0 stores "1" and any other stores "2": GravaLogIntegracao with status 1 writes "2".
  query.ParamByName("STATUS").SetAsString(status == 0 ? "1" : "2");
  // A description may quote a store's reply: no credential reaches the table. Only what the
  // column keeps is masked.
  const std::string_view partes[] = {descricao};
  query.ParamByName("DESCRICAO")
      .SetAsString(ColunaLog(net::MaskSecretsStart(partes, 4 * integracao::kDescricaoEvento),
                             integracao::kDescricaoEvento));
  query.ParamByName("EMPRESA").SetAsString(DBLocal(""));
}

void TProcJovECommerce::ParametrosEventoLog(db::TJovQuery& query, const std::string& chave,
                                            const std::string& integracao,
                                            const std::string& evento) {
  // Every statement fills key, integration and event here, with the same cut sizes of 60, 30 and
  // 60, so deletes and inserts name the same values.
  query.ParamByName("CHAVE").SetAsString(ColunaLog(chave, 60));
  query.ParamByName("INTEGRACAO").SetAsString(ColunaLog(integracao, 30));
  query.ParamByName("EVENTO").SetAsString(ColunaLog(evento, 60));
}
