#include "plataformas/kit/ColecaoPadrao.h"

namespace plataformas {

std::string ColecaoPadrao(const TListaDadosPadrao& padraoPedido) {
  std::string colecao;
  for (const auto& [coluna, padrao] : padraoPedido)
    if (rtl::SameText(coluna, "COLECAO") && !rtl::Trim(padrao.Value).empty())
      colecao = padrao.Value;
  return colecao;
}

}  // namespace plataformas
