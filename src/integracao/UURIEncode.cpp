#include "integracao/UURIEncode.h"

#include "net/UrlEncoding.h"

namespace integracao {

// The system's name for the transport's one percent-encoder.
std::string URIEncode(std::string_view Texto) {
  return net::PercentEncode(Texto);
}

}  // namespace integracao
