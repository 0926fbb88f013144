/*
 * Same format as PrazosCartao: each instalment adds 30·i days, blank-padded to three characters,
 * with std::min capping the loop at 99.
 */
#include "plataformas/kit/PrazosParcelas.h"

#include <algorithm>

namespace plataformas {

std::string PrazosParcelas(int parcelas) {
  constexpr int kMaxParcelas = 99;
  std::string texto;
  for (int i = 1; i <= std::min(parcelas, kMaxParcelas); ++i) {
    std::string prazo = std::to_string(i * 30);
    if (prazo.size() < 3) prazo.resize(3, ' ');
    texto += prazo;
  }
  return texto;
}

}  // namespace plataformas
