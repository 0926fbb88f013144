// Error texts taken from a platform's JSON reply.
#include "plataformas/kit/MensagemJson.h"

#include <exception>

#include "plataformas/kit/ConectorRest.h"

namespace plataformas {

std::string LimpaMensagemJson(std::string_view texto) {
  std::string limpo;
  for (char c : texto) {
    if (c == '[' || c == ']' || c == '{' || c == '}' || c == '"') continue;
    limpo += c == ':' ? ' ' : c;
  }
  return limpo;
}

std::string ConectorRest::MensagemJson(
    const SessaoRest& sessao, const std::function<net::Json(const net::Json& raiz)>& leitor) {
  const std::string& conteudo = sessao.ConteudoRetorno();
  try {
    const net::Json valor = leitor(net::Json::parse(conteudo));
    return LimpaMensagemJson(valor.is_string()
                                 ? valor.get<std::string>()
                                 : valor.dump(-1, ' ', false, net::Json::error_handler_t::replace));
  } catch (const std::exception& e) {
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
  f.excecao = f.retorno;
  if (pagina == 1)
    f.excecao = {.evento = "Conecta Endereco",
                 .log = "Não foi possível conectar na API.",
                 .descricao = "Nao foi possivel conectar na API."};
  return f;
}

}  // namespace plataformas
