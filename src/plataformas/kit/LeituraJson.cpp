#include "plataformas/kit/LeituraJson.h"

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/MensagemJson.h"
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

std::optional<std::string> MembroDeErro(const integracao::JsonNode& raiz,
                                        std::initializer_list<std::string_view> membros) {
  for (const std::string_view nome : membros) {
    const integracao::JsonNode no = raiz[nome];
    if (no.IsNil()) continue;
    const integracao::Json& valor = no.Value();
    if (valor.is_null() || valor == false || valor == 0 || valor.empty() || valor == "") continue;
    if (valor.is_string()) return valor.get<std::string>();
    return LimpaMensagemJson(
        valor.dump(-1, ' ', false, integracao::Json::error_handler_t::replace));
  }
  return std::nullopt;
}

}  // namespace plataformas
