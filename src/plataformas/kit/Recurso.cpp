/*
 * Replaces each "{name}" with its percent-encoded value, passes the path through EncodeUrlText,
 * then appends the query parameters.
 */
#include "plataformas/kit/Recurso.h"

#include "net/UrlEncoding.h"
#include "rtl/Strings.h"

namespace plataformas {

std::string Recurso::Texto() const {
  std::string caminho = caminho_;
  for (const auto& [nome, valor] : segmentos_)
    caminho = rtl::StringReplace(caminho, "{" + nome + "}", net::PercentEncode(valor));
  return net::AppendQuery(net::EncodeUrlText(caminho), consulta_);
}

}  // namespace plataformas
