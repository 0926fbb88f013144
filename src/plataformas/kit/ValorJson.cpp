#include "plataformas/kit/ValorJson.h"

#include <cmath>

#include "rtl/Strings.h"

namespace plataformas {

net::Json NumeroJson(double valor) {
  if (!std::isfinite(valor)) throw net::JsonError("Valor numérico inválido para o JSON");
  // Whole values go out without a fraction ("10", not "10.0").
  if (std::trunc(valor) == valor && std::fabs(valor) < 9.0e15)
    return net::Json(static_cast<long long>(valor));
  return net::Json(valor);
}

net::Json NumeroJson(std::string_view texto) {
  return net::JsonNumber(rtl::Trim(texto));
}

}  // namespace plataformas
