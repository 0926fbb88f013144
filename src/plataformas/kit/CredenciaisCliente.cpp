/*
 * Registers the secret for masking, then builds the fields in a fixed order (grant_type for forms
 * only, then id, secret and extras) and posts them as a form or as a flat JSON object. A token is
 * accepted, and only then registered for masking as well, when the status is 2xx, the root is an
 * object, no member name starts with "error" and the trimmed access_token is not empty. Anything
 * thrown becomes Excecao.
 */
#include "plataformas/kit/CredenciaisCliente.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "net/Json.h"
#include "net/SecretMask.h"
#include "rtl/Strings.h"

namespace plataformas {

namespace {

// The text with the secret masked as well.
std::string Seguro(const SessaoRest& sessao, std::string_view texto, const std::string& segredo) {
  // The secret is masked first, then the text goes through the session's own masking.
  return sessao.Mascara(Mascara(texto, segredo));
}

// Case is ignored, and "errors" counts as well as "error".
bool NomeDeErro(const std::string& nome) {
  return rtl::LowerCase(nome).starts_with("error");
}

}  // namespace

RespostaToken PedeToken(SessaoRest& sessao, const PedidoCredenciais& pedido, const std::string& id,
                        const std::string& segredo) {
  RespostaToken r;
  // Masked in every spelling wherever a reply or a failure repeats them.
  net::RegisterSecretValue(segredo);
  try {
    net::NameValueList campos;
    if (pedido.corpo == PedidoCredenciais::Corpo::Formulario)
      campos.emplace_back("grant_type", "client_credentials");
    campos.emplace_back(pedido.campoId, id);
    campos.emplace_back(pedido.campoSegredo, segredo);
    for (const auto& extra : pedido.extras) campos.push_back(extra);
    int status = 0;
    if (pedido.corpo == PedidoCredenciais::Corpo::Formulario) {
      status = sessao.ExecutaFormulario(net::HttpMethod::Post, pedido.recurso, campos).StatusCode();
    } else {
      net::Json corpo = net::Json::object();
      // Every field becomes a string member; a repeated name in extras overwrites the earlier
      // value.
      for (const auto& [nome, valor] : campos) corpo[nome] = valor;
      status = sessao.Executa(net::HttpMethod::Post, pedido.recurso, &corpo).StatusCode();
    }
    const integracao::JsonNode raiz = sessao.JsonRetorno();
    std::string token;
    // Plain text, a bare JSON string and an empty body are all refusals.
    bool erro = !raiz.IsObject();
    if (raiz.IsObject()) {
      for (const auto& [nome, valor] : raiz.Value().items()) erro = erro || NomeDeErro(nome);
      token = rtl::Trim(integracao::LeCampoJSON(raiz, "access_token"));
    }
    // Whatever its status or form, the reply may carry a token: it is never repeated.
    const bool aceito = status >= 200 && status <= 299;
    // Only a 2xx reply gets the "not a JSON object" prefix; for other statuses the status explains
    // it, as in "HTTP 502, 24 bytes".
    r.motivo = aceito && !raiz.IsObject()
                   ? "A resposta não é um objeto JSON: " + sessao.ResumoRetorno()
                   : sessao.ResumoRetorno();
    if (erro || !aceito || token.empty()) return r;
    net::RegisterSecretValue(token);
    r.resultado = RespostaToken::Resultado::Obtido;
    TokenAcesso t;
    t.acesso = token;
    t.tipo = integracao::LeCampoJSON(raiz, "token_type", false, "Bearer");
    // A missing or non-numeric expires_in gives 0.
    t.expiraEm = rtl::StrToIntDef(integracao::LeCampoJSON(raiz, "expires_in"), 0);
    r.token = t;
    r.motivo.clear();
  } catch (const std::exception& e) {
    r.resultado = RespostaToken::Resultado::Excecao;
    r.motivo = Seguro(sessao, e.what(), segredo);
  }
  return r;
}

}  // namespace plataformas
