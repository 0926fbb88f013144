#include "plataformas/kit/ValorJson.h"

#include <cmath>

namespace plataformas {

net::Json NumeroJson(double valor) {
  if (!std::isfinite(valor)) throw net::JsonError("Valor numérico inválido para o JSON");
  // Whole values go out without a fraction ("10", not "10.0").
  if (std::trunc(valor) == valor && std::fabs(valor) < 9.0e15)
    return net::Json(static_cast<long long>(valor));
  return net::Json(valor);
}

net::Json NumeroJson(std::string_view texto) {
  // Blanks and control characters around are dropped, as rtl::Trim does, without a copy.
  while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ') texto.remove_prefix(1);
  while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= ' ') texto.remove_suffix(1);
  return net::JsonNumber(texto);
}

}  // namespace plataformas
