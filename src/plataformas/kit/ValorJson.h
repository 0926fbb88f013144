#pragma once
// Values written "as a JSON number" into request bodies. A value that is no valid number
// raises net::JsonError, so the body, and the request, are never made.
#include <string_view>

#include "net/Json.h"

namespace plataformas {

// A finite number (49.9 stays 49.9).
net::Json NumeroJson(double valor);
// Text that must already be a JSON number ("450789469", "12.5"); blanks around are dropped.
// Any outside text may be given: it is read by its form (net::JsonNumber), and an error
// quotes an excerpt of it.
net::Json NumeroJson(std::string_view texto);

}  // namespace plataformas
