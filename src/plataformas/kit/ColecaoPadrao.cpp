/*
 * Walks the default entries in order and picks those whose name matches the column, ignoring case.
 * It returns the first match, or keeps the last non-blank one; "" results when nothing matches.
 */
#include "plataformas/kit/ColecaoPadrao.h"

namespace plataformas {

std::string ColecaoPadrao(const TListaDadosPadrao& padraoPedido) {
  return ValorPadrao(padraoPedido, "COLECAO", true);
}

std::string ValorPadrao(const TListaDadosPadrao& padroes, const std::string& coluna,
                        bool ultimo) {
  std::string valor;
  for (const auto& [nome, padrao] : padroes) {
    if (!rtl::SameText(nome, coluna)) continue;
    // Without `ultimo` the first match is returned even when its value is blank.
    if (!ultimo) return padrao.Value;
    // A blank entry never replaces an earlier value. In the list "02" then "  ", the result stays
    // "02".
    if (!rtl::Trim(padrao.Value).empty()) valor = padrao.Value;
  }
  return valor;
}

}  // namespace plataformas
