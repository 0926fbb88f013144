#pragma once
// The collection given to imported orders: the last non-blank "COLECAO" entry of the
// order default values ("" when none). Order returns report only orders of it.
#include <string>

#include "integracao/TListaObjetos.h"

namespace plataformas {

std::string ColecaoPadrao(const TListaDadosPadrao& padraoPedido);

// The default value of `coluna` (case-insensitive): the first entry, or with `ultimo` the
// last non-blank one ("" when none).
std::string ValorPadrao(const TListaDadosPadrao& padroes, const std::string& coluna,
                        bool ultimo);

}  // namespace plataformas
