// Error texts taken from a platform's JSON reply.
#include "plataformas/kit/MensagemJson.h"

#include <exception>

#include "plataformas/kit/ConectorRest.h"
#include "rtl/Exceptions.h"

namespace plataformas {

// Drops brackets, braces and quotes and turns colons into spaces: {"erro":"nome"} gives "erro
// nome".
std::string LimpaMensagemJson(std::string_view texto) {
  std::string limpo;
  for (char c : texto) {
    if (c == '[' || c == ']' || c == '{' || c == '}' || c == '"') continue;
    limpo += c == ':' ? ' ' : c;
  }
  return limpo;
}

std::string ConectorRest::MensagemJson(
    const SessaoRest& sessao,
    const std::function<integracao::JsonNode(const integracao::JsonNode& raiz)>& leitor) {
  // The raw body is held as the fallback answer for when the reply can't be read.
  const std::string& conteudo = sessao.ConteudoRetorno();
  try {
    const integracao::JsonNode raiz = sessao.JsonRetorno();
    // A nil root means the body did not parse. The session's own refusal reason is preferred when
    // it has one.
    if (raiz.IsNil())
      throw rtl::Exception(sessao.RecusaJson().empty() ? "a resposta não é JSON"
                                                       : sessao.RecusaJson());
    const integracao::JsonNode no = leitor(raiz);
    if (no.IsNil()) throw rtl::Exception("a resposta não traz a mensagem");
    const integracao::Json& valor = no.Value();
    // A text member is cleaned too. Any other value is first dumped as JSON.
    return LimpaMensagemJson(
        valor.is_string() ? valor.get<std::string>()
                          : valor.dump(-1, ' ', false, integracao::Json::error_handler_t::replace));
  } catch (const std::exception& e) {
    // Any failure while parsing or reading is logged as an error ("E"), and the whole raw body is
    // returned, so the caller always gets some text.
    RegistraLog(
        std::string("Não foi possível tratar a mensagem do retorno da API. Exceção ") + e.what(),
        "E");
    return conteudo;
  }
}

ConectorRest::FalhasPagina ConectorRest::FalhasPaginaPedidos(int pagina) {
  const std::string n = std::to_string(pagina);
  FalhasPagina f;
  f.retorno = {.chave = n,
               .evento = "Busca de Pedidos",
               .log = "Não foi possível buscar os pedidos da página " + n + " na API.",
               .descricao = "Nao foi possivel buscar os pedidos da pagina na API."};
  // By default, an exception is reported the same way as a bad reply, keyed by page number.
  f.excecao = f.retorno;
  // On page 1 only, an exception is reported as a connection failure with no key. Later pages keep
  // the page key.
  if (pagina == 1)
    f.excecao = {.evento = "Conecta Endereco",
                 .log = "Não foi possível conectar na API.",
                 .descricao = "Nao foi possivel conectar na API."};
  return f;
}

}  // namespace plataformas
