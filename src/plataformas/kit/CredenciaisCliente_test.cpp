/*
 * Runs PedeToken against a fake platform server: a form grant and a JSON grant that succeed, a
 * table of replies that must each end as Recusado with a fixed reason, and an address nothing
 * answers on that ends as Excecao. Every request uses a fresh session and the same id and secret,
 * so the secret's spelling can be looked for in bodies and reasons.
 */
#include "plataformas/kit/CredenciaisCliente.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatformServer.h"

namespace plataformas {
namespace {

using Resultado = RespostaToken::Resultado;

class CredenciaisClienteTeste : public ::testing::Test {
 protected:
  ConfiguracaoRest Config(const std::string& endereco) const {
    ConfiguracaoRest c;
    c.endereco = endereco;
    c.pausa = std::chrono::milliseconds(0);
    c.tempoTotal = std::chrono::milliseconds(5000);
    return c;
  }
  RespostaToken Pede(const PedidoCredenciais& pedido) {
    SessaoRest sessao(Config(servidor_.BaseUrl()));
    return PedeToken(sessao, pedido, "cliente-1", "s3gr3d0-Xy");
  }
  fakes::FakePlatformServer servidor_;
};

TEST_F(CredenciaisClienteTeste, TheStandardGrantIsAFormAndReadsTheTokenItsTypeAndLife) {
  // The reply's lowercase "bearer" must come back as given.
  servidor_.On("POST", "/oauth/token",
               {200, R"({"access_token":"at-1","token_type":"bearer","expires_in":3600})"});
  PedidoCredenciais pedido;
  pedido.extras = {{"scope", "pedidos"}};
  const RespostaToken r = Pede(pedido);
  ASSERT_EQ(r.resultado, Resultado::Obtido);
  EXPECT_EQ(r.token->acesso, "at-1");
  EXPECT_EQ(r.token->tipo, "bearer");
  EXPECT_EQ(r.token->expiraEm, 3600);
  const auto req = servidor_.LastRequest();
  EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
  // The order is grant_type, then id, then secret, then the extras.
  EXPECT_EQ(req.body,
            "grant_type=client_credentials&client_id=cliente-1&client_secret=s3gr3d0-Xy&scope="
            "pedidos");
}

TEST_F(CredenciaisClienteTeste, APlatformsJsonBodyCarriesItsOwnMemberNames) {
  servidor_.On("POST", "/auth/token/anonymous", {200, R"({"access_token":"at-2"})"});
  // A JSON body gets no grant_type. A reply without token_type or expires_in yields "Bearer" and
  // 0.
  PedidoCredenciais pedido{.recurso = "/auth/token/anonymous",
                           .corpo = PedidoCredenciais::Corpo::Json,
                           .campoId = "clientId",
                           .campoSegredo = "clientSecret",
                           .extras = {{"scope", "Lori"}}};
  const RespostaToken r = Pede(pedido);
  ASSERT_EQ(r.resultado, Resultado::Obtido);
  EXPECT_EQ(r.token->acesso, "at-2");
  EXPECT_EQ(r.token->tipo, "Bearer");
  EXPECT_EQ(r.token->expiraEm, 0);
  EXPECT_EQ(servidor_.LastRequest().body,
            R"({"clientId":"cliente-1","clientSecret":"s3gr3d0-Xy","scope":"Lori"})");
}

// Every kind of refusal comes back as Recusado, told by the reply's status and size alone:
// whatever its status or form, it may carry the token or the secret.
TEST_F(CredenciaisClienteTeste, RefusalsAreToldByTheReplysStatusAndSize) {
  // A reason is the status and the body's byte count. For example, "<html>Bad Gateway</html>" is
  // 24 bytes, giving "HTTP 502, 24 bytes".
  struct Caso {
    fakes::CannedReply resposta;
    std::string motivo;
  } casos[] = {
      {{401, R"({"message":"cliente invalido"})"}, "HTTP 401, 30 bytes"},
      {{200, R"({"error":"invalid_client","error_description":"s3gr3d0-Xy"})"},
       "HTTP 200, 59 bytes"},
      {{400, R"({"errors":["x"],"access_token":"at-9"})"}, "HTTP 400, 38 bytes"},
      {{200, R"({"token_type":"bearer"})"}, "HTTP 200, 23 bytes"},
      {{200, "at-sem-json"}, "A resposta não é um objeto JSON: HTTP 200, 11 bytes"},
      {{200, R"("at-json")"}, "A resposta não é um objeto JSON: HTTP 200, 9 bytes"},
      {{200, ""}, "A resposta não é um objeto JSON: HTTP 200, 0 bytes"},
      {{502, "<html>Bad Gateway</html>"}, "HTTP 502, 24 bytes"},
  };
  for (const Caso& caso : casos) {
    // Registering the route again replaces the previous case's reply.
    servidor_.On("POST", "/oauth/token", caso.resposta);
    // The default request is a form posted to /oauth/token.
    const RespostaToken r = Pede({});
    EXPECT_EQ(r.resultado, Resultado::Recusado) << caso.resposta.body;
    EXPECT_FALSE(r.token.has_value());
    EXPECT_EQ(r.motivo, caso.motivo);
  }
}

TEST_F(CredenciaisClienteTeste, APlatformOutOfReachIsAnException) {
  SessaoRest sessao(Config("http://127.0.0.1:1"));
  const RespostaToken r = PedeToken(sessao, {}, "cliente-1", "s3gr3d0-Xy");
  EXPECT_EQ(r.resultado, Resultado::Excecao);
  EXPECT_FALSE(r.motivo.empty());
  // The failure's message must not repeat the secret.
  EXPECT_EQ(r.motivo.find("s3gr3d0-Xy"), std::string::npos);
}

}  // namespace
}  // namespace plataformas
