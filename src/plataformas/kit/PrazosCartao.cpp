/*
 * Appends 30, 60, 90… days, blank-padded on the right to three characters, for up to 99
 * instalments; zero or negative counts give "".
 */
#include "plataformas/kit/PrazosCartao.h"

namespace plataformas {

std::string PrazosCartao(int parcelas) {
  constexpr int kMaximo = 99;
  if (parcelas > kMaximo) parcelas = kMaximo;
  std::string prazos;
  for (int i = 1; i <= parcelas; ++i) {
    std::string dias = std::to_string(30 * i);
    if (dias.size() < 3) dias.resize(3, ' ');
    prazos += dias;
  }
  return prazos;
}

}  // namespace plataformas
