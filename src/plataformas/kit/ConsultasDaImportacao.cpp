/*
 * Answers a look-up from the running import's stored answers, or asks busca directly outside an
 * import; a throwing busca stores nothing.
 */
#include "plataformas/kit/ConsultasDaImportacao.h"

namespace plataformas {

ItemErp ConsultasDaImportacao::Consulta(const std::string& chave,
                                        const std::function<ItemErp()>& busca) {
  if (!ativa_) return busca();
  if (auto r = respostas_.find(chave); r != respostas_.end()) return r->second;
  return respostas_.emplace(chave, busca()).first->second;
}

}  // namespace plataformas
