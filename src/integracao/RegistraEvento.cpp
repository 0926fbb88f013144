// The log line and integration event pair of every connector.
#include <exception>

#include "integracao/TProcJovECommerce.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"

// Writes the log line and the integration record together. Success gives level "I" and status 0;
// failure gives level "E" and status 1.
void TProcJovECommerce::RegistraEvento(const std::string& mensagem, const std::string& chave,
                                       const std::string& integracao, const std::string& evento,
                                       const std::string& descricao, bool sucesso) {
  RegistraLog(mensagem, sucesso ? "I" : "E");
  GravaLogIntegracao(chave, integracao, evento, descricao, sucesso ? 0 : 1);
}

// The "E" log line is always written. The failure record is written only when UltimoEventoFalhou
// is false, so a failure repeated pass after pass is recorded once.
void TProcJovECommerce::RegistraEventoUmaVez(const std::string& mensagem, const std::string& chave,
                                             const std::string& integracao,
                                             const std::string& evento,
                                             const std::string& descricao) {
  RegistraLog(mensagem, "E");
  if (!UltimoEventoFalhou(chave, integracao, evento))
    GravaLogIntegracao(chave, integracao, evento, descricao, 1);
}

// Writes a status-0 record only when UltimoEventoFalhou reports the newest record as failed;
// otherwise nothing is written.
void TProcJovECommerce::FalhaSuperada(const std::string& chave, const std::string& integracao,
                                      const std::string& evento, const std::string& descricao) {
  if (UltimoEventoFalhou(chave, integracao, evento))
    GravaLogIntegracao(chave, integracao, evento, descricao, 0);
}

// When the newest record already counts as failed, nothing is written, but the pass result counts
// a problem. Otherwise the failure record is written.
void TProcJovECommerce::GravaFalhaUmaVez(const std::string& chave, const std::string& integracao,
                                         const std::string& evento, const std::string& descricao) {
  if (UltimoEventoFalhou(chave, integracao, evento))
    FResultado.Problema();
  else
    GravaLogIntegracao(chave, integracao, evento, descricao, 1);
}

// Looks only at the newest row by HORA for this key, integration and event. A missing
// LOG_INTEGRACAO table, no row, or a read error (which is logged) all give false.
bool TProcJovECommerce::UltimoEventoFalhou(const std::string& chave, const std::string& integracao,
                                           const std::string& evento) {
  try {
    if (!ExisteLogIntegracao()) return false;
    auto q = NovaQuery();
    q->SQL().Add("SELECT STATUS FROM LOG_INTEGRACAO");
    q->SQL().Add("WHERE CHAVE = :CHAVE AND INTEGRACAO = :INTEGRACAO AND EVENTO = :EVENTO");
    q->SQL().Add("ORDER BY HORA DESC");
    ParametrosEventoLog(*q, chave, integracao, evento);
    q->Open();
    return !q->Eof() && q->FieldByName("STATUS").AsString() == "2";
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível ler o Log do E-Commerce. Exceção ") + e.what(), "E");
    return false;
  }
}

// FDataFalha keeps the earliest date passed in, with 0 meaning none yet. With FDataFalha at 10,
// data 8 makes it 8; data 12 leaves it at 10.
void TProcJovECommerce::MantemNaJanela(rtl::TDateTime data) {
  // Without a date of its own, the window read for this pass is kept.
  if (data <= 0) data = FDataInicial > 0 ? FDataInicial : rtl::Date();
  if (FDataFalha == 0 || data < FDataFalha) FDataFalha = data;
}
