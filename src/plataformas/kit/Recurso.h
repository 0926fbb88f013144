#pragma once
// A request's resource, relative to the connector's base address: a path whose "{name}"
// placeholders are filled percent-encoded, and query parameters, names and values
// percent-encoded. An id, SKU or status never changes the path or the query it goes into.
// A resource given as one text (the next page a Link header names) is sent as written,
// with only what an address cannot carry encoded.
#include <string>

#include "net/HttpTypes.h"

namespace plataformas {

class Recurso {
 public:
  Recurso(std::string caminho) : caminho_(std::move(caminho)) {}
  Recurso(const char* caminho) : caminho_(caminho) {}

  Recurso& Segmento(std::string nome, std::string valor) {
    segmentos_.emplace_back(std::move(nome), std::move(valor));
    return *this;
  }
  Recurso& Consulta(std::string nome, std::string valor) {
    consulta_.emplace_back(std::move(nome), std::move(valor));
    return *this;
  }

  const std::string& Caminho() const { return caminho_; }
  const net::NameValueList& Segmentos() const { return segmentos_; }
  const net::NameValueList& Parametros() const { return consulta_; }
  // The resource as it goes on the wire (for logs, after masking).
  std::string Texto() const;

 private:
  std::string caminho_;
  net::NameValueList segmentos_;
  net::NameValueList consulta_;
};

}  // namespace plataformas
