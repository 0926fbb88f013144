// The log line and integration event pair of every connector.
#include "integracao/TProcJovECommerce.h"

void TProcJovECommerce::RegistraEvento(const std::string& mensagem, const std::string& chave,
                                       const std::string& integracao, const std::string& evento,
                                       const std::string& descricao, bool sucesso) {
  RegistraLog(mensagem, sucesso ? "I" : "E");
  GravaLogIntegracao(chave, integracao, evento, descricao, sucesso ? 0 : 1);
}
