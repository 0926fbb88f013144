/*
 * Readers for platform JSON: upper-case field text, a required list, and the error text that a
 * reply carries in a shared shape. ErroPadrao checks the error members first and only then a
 * status or code that says error.
 */
#include "plataformas/kit/LeituraJson.h"

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/MensagemJson.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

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
    // An absent member is skipped, so the order of `membros` sets which member wins.
    if (no.IsNil()) continue;
    const integracao::Json& valor = no.Value();
    // The empty() test is false for any string, so a text of "" is skipped only by the last test.
    // With {"errors": [], "erros": "x"}, the result is "x".
    if (valor.is_null() || valor == false || valor == 0 || valor.empty() || valor == "") continue;
    if (valor.is_string()) return valor.get<std::string>();
    // A non-text value is dumped and cleaned: {"error":{"code":"x"}} gives "code x". The replace
    // handler keeps invalid UTF-8 from throwing.
    return LimpaMensagemJson(
        valor.dump(-1, ' ', false, integracao::Json::error_handler_t::replace));
  }
  return std::nullopt;
}

std::optional<std::string> StatusDeErro(const integracao::JsonNode& raiz) {
  for (const char* nome : {"status", "code"}) {
    const integracao::JsonNode no = raiz[nome];
    if (no.IsNil() || !no.Value().is_string()) continue;
    const std::string texto = rtl::Trim(no.Value().get<std::string>());
    // The text is trimmed and compared ignoring case, so " Error " counts.
    if (!rtl::SameText(texto, "error") && !rtl::SameText(texto, "erro")) continue;
    // {"status":"error"} with no message member gives "error".
    return MembroDeErro(raiz, {"message", "mensagem"}).value_or(texto);
  }
  return std::nullopt;
}

std::optional<std::string> ErroPadrao(const integracao::JsonNode& raiz) {
  if (std::optional<std::string> erro = MembroDeErro(raiz, {"error", "errors", "erros"}))
    return erro;
  return StatusDeErro(raiz);
}

}  // namespace plataformas
