#include "plataformas/kit/LeituraJson.h"

#include "integracao/UntFuncoes.h"
#include "rtl/Exceptions.h"

namespace plataformas {

std::string Maiusculo(const integracao::JsonNode& no, std::string_view caminho) {
  return integracao::LeCampoJSON(no, caminho, true);
}

integracao::JsonNode Lista(const integracao::JsonNode& no, const char* nome) {
  integracao::JsonNode lista = no[nome];
  if (!lista.IsArray()) throw rtl::Exception(std::string("\"") + nome + "\" não é uma lista");
  return lista;
}

}  // namespace plataformas
