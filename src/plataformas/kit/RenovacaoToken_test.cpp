/*
 * Tests token renewal through SessaoRest against a fake server: a renewed token repeats the
 * request once and sticks, renewals stop at the budget of 3 even when shared by a second session,
 * and replies without the expiry text are never renewed.
 */
#include "plataformas/kit/RenovacaoToken.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatformServer.h"
#include "plataformas/kit/SessaoRest.h"

namespace {

// The fake's expired reply; the checker below looks only for its message text.
const char* const kExpirado = R"({"message":"Invalid or expired token","code":401})";

class RenovacaoTokenTeste : public ::testing::Test {
 protected:
  // Zero pause so repeated requests do not wait the configured default.
  void SetUp() override { net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0)); }
  void TearDown() override { net::HttpClient::SetPauseOverride(std::nullopt); }

  // A renewal whose answers are taken in turn (nothing: a failed renewal).
  std::shared_ptr<plataformas::RenovacaoToken> Renovacao(
      std::vector<std::optional<std::string>> respostas) {
    return std::make_shared<plataformas::RenovacaoToken>(
        [](const net::HttpResponse& r) {
          return r.Content().find("Invalid or expired token") != std::string::npos;
        },
        [this, respostas]() -> std::optional<std::string> {
          // renovacoes_ counts the calls; once the list runs out the last answer repeats, so
          // {std::nullopt} fails every time.
          const std::size_t i = std::min<std::size_t>(renovacoes_++, respostas.size() - 1);
          return respostas[i];
        });
  }

  plataformas::ConfiguracaoRest Configuracao(std::shared_ptr<plataformas::RenovacaoToken> r) const {
    plataformas::ConfiguracaoRest c;
    c.endereco = servidor_.BaseUrl() + "/web_api";
    c.tokenNome = "access_token";
    c.tokenValor = "velho-123456";
    c.renovacao = std::move(r);
    return c;
  }

  std::vector<std::string> TokensEnviados() const {
    std::vector<std::string> t;
    // Reads the access_token query of every request the server saw, in order.
    for (const auto& r : servidor_.Requests()) t.push_back(r.Query("access_token"));
    return t;
  }

  fakes::FakePlatformServer servidor_;
  std::size_t renovacoes_ = 0;
};

}  // namespace

TEST_F(RenovacaoTokenTeste, AnExpiredTokenIsRenewedAndTheRequestRepeatedOnce) {
  // The first PUT gets the expired reply, the repeat gets 200.
  servidor_.OnSequence("PUT", "/web_api/orders/{id}", {{401, kExpirado}, {200, R"({"id":"7"})"}});
  plataformas::SessaoRest sessao(Configuracao(Renovacao({"novo-abcdef"})));
  net::Json corpo{{"Order", {{"status_id", 5}}}};
  sessao.Executa(net::HttpMethod::Put, "/orders/7", &corpo);
  EXPECT_TRUE(sessao.StatusRetorno(200));
  EXPECT_EQ(renovacoes_, 1u);
  // The repeat carries the new token and the same body.
  EXPECT_EQ(TokensEnviados(), (std::vector<std::string>{"velho-123456", "novo-abcdef"}));
  EXPECT_EQ(servidor_.LastRequest().body, R"({"Order":{"status_id":5}})");
  // Both tokens stay out of every text meant for a log.
  const std::string texto = sessao.Mascara("velho-123456 novo-abcdef " + sessao.Url());
  EXPECT_EQ(texto.find("velho-123456"), std::string::npos);
  EXPECT_EQ(texto.find("novo-abcdef"), std::string::npos);

  // The next request goes with the new token at once.
  sessao.Executa(net::HttpMethod::Put, "/orders/7", &corpo);
  EXPECT_EQ(TokensEnviados().back(), "novo-abcdef");
  EXPECT_EQ(renovacoes_, 1u);
}

TEST_F(RenovacaoTokenTeste, RenewalsAreBoundedPerPass) {
  struct Caso {
    const char* nome;
    std::vector<std::optional<std::string>> respostas;
    std::size_t requisicoes;  // of the first call
  };
  const Caso casos[] = {
      {"renewal keeps failing", {std::nullopt}, 1},
      {"new token refused too", {"novo-1", "novo-2", "novo-3"}, 4},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    servidor_.ClearRequests();
    servidor_.On("GET", "/web_api/orders", {401, kExpirado});
    renovacoes_ = 0;
    auto renovacao = Renovacao(caso.respostas);
    plataformas::SessaoRest sessao(Configuracao(renovacao));
    sessao.Executa(net::HttpMethod::Get, "/orders");
    // Three renewals whatever the answers, and the last, expired reply is what the session holds.
    EXPECT_EQ(renovacoes_, 3u);
    EXPECT_EQ(servidor_.RequestCount(), caso.requisicoes);
    EXPECT_TRUE(sessao.StatusRetorno(401));
    // Another session of the same pass asks no more renewals.
    plataformas::SessaoRest outra(Configuracao(renovacao));
    outra.Executa(net::HttpMethod::Get, "/orders");
    // The shared RenovacaoToken is exhausted, so the second session sends once and keeps its 401.
    EXPECT_EQ(renovacoes_, 3u);
    EXPECT_EQ(servidor_.RequestCount(), caso.requisicoes + 1);
  }
}

TEST_F(RenovacaoTokenTeste, RepliesWithoutTheTextAreLeftAlone) {
  servidor_.On("GET", "/web_api/orders", {404, R"({"message":"Not found"})"});
  plataformas::SessaoRest sessao(Configuracao(Renovacao({"novo"})));
  sessao.Executa(net::HttpMethod::Get, "/orders");
  // A 404 whose text lacks the expiry message is returned as is: no renewal, one request.
  EXPECT_EQ(renovacoes_, 0u);
  EXPECT_EQ(servidor_.RequestCount(), 1u);
}
