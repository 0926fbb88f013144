#include "plataformas/kit/ValorJson.h"

#include <cmath>

#include "rtl/Strings.h"

namespace plataformas {

net::Json NumeroJson(double valor) {
  if (!std::isfinite(valor)) throw net::JsonError("Valor numérico inválido para o JSON");
  return net::Json(valor);
}

net::Json NumeroJson(std::string_view texto) {
  return net::JsonNumber(rtl::Trim(texto));
}

}  // namespace plataformas
