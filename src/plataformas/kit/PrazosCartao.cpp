#include "plataformas/kit/PrazosCartao.h"

namespace plataformas {

std::string PrazosCartao(int parcelas) {
  std::string pgto;
  for (int i = 1; i <= parcelas; ++i) {
    std::string dias = std::to_string(30 * i);
    if (dias.size() < 3) dias.append(3 - dias.size(), ' ');
    pgto += dias;
  }
  return pgto;
}

}  // namespace plataformas
