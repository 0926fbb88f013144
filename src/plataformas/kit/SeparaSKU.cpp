/*
 * Peels the code and then the colour off the front at each hyphen, stopping at the first missing
 * one; whatever remains becomes the size.
 */
#include "plataformas/kit/SeparaSKU.h"

namespace plataformas {

void SeparaSKU(const std::string& sku, std::string& codigo, std::string& cor, std::string& tam) {
  codigo.clear();
  cor.clear();
  std::string resto = sku;
  for (std::string* parte : {&codigo, &cor}) {
    const auto traco = resto.find('-');
    if (traco == std::string::npos) break;
    *parte = resto.substr(0, traco);
    resto.erase(0, traco + 1);
  }
  tam = resto;
}

}  // namespace plataformas
