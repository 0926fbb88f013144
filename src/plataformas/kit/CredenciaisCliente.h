#pragma once
// The OAuth 2 client-credentials grant: an access token asked for with the client's id and
// secret, as a form (grant_type=client_credentials, as the standard has it) or as a JSON
// body with the member names a platform uses. Neither the secret nor the token ever reaches
// what it answers for a log line: a refusal is told by the reply's status and size alone.
#include <optional>
#include <string>

#include "net/HttpTypes.h"
#include "plataformas/kit/Recurso.h"
#include "plataformas/kit/SessaoRest.h"

namespace plataformas {

struct PedidoCredenciais {
  enum class Corpo { Formulario, Json };
  Recurso recurso{"/oauth/token"};
  Corpo corpo = Corpo::Formulario;
  std::string campoId = "client_id";
  std::string campoSegredo = "client_secret";
  // More members of the body, in order (a scope, an audience).
  net::NameValueList extras;
};

struct TokenAcesso {
  std::string acesso;  // access_token
  std::string tipo;    // token_type; "Bearer" when not given
  int expiraEm = 0;    // expires_in in seconds; 0 when not given
};

struct RespostaToken {
  enum class Resultado { Obtido, Recusado, Excecao };
  Resultado resultado = Resultado::Recusado;
  std::optional<TokenAcesso> token;  // when Obtido
  // Recusado: "HTTP <status>, <n> bytes", never a word of the reply (SessaoRest::
  // ResumoRetorno); Excecao: the failure's message, the secret masked.
  std::string motivo;
};

// Asks for a token on `sessao` (its base address, proxy and time-outs). The platform
// refuses when the status is not 2xx, the reply is not a JSON object, a member's name
// begins with "error" (error, error_description), or no "access_token" comes back.
RespostaToken PedeToken(SessaoRest& sessao, const PedidoCredenciais& pedido, const std::string& id,
                        const std::string& segredo);

}  // namespace plataformas
