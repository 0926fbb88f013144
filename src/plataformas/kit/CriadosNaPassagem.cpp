/*
 * Keys of names already offered are kept in a vector searched linearly, so Marca adds each key
 * once. JaExiste matches "already exists" with case respected.
 */
#include "plataformas/kit/CriadosNaPassagem.h"

#include <algorithm>

#include "integracao/UntFuncoes.h"
#include "rtl/Strings.h"

namespace plataformas {

std::string CriadosNaPassagem::Chave(std::string_view nome) {
  return rtl::UpperCase(integracao::TiraAcentos(nome));
}

bool CriadosNaPassagem::Contem(std::string_view nome) const {
  return std::find(chaves_.begin(), chaves_.end(), Chave(nome)) != chaves_.end();
}

void CriadosNaPassagem::Marca(std::string_view nome) {
  if (!Contem(nome)) chaves_.push_back(Chave(nome));
}

bool JaExiste(std::string_view resposta) {
  return resposta.find("already exists") != std::string_view::npos;
}

}  // namespace plataformas
