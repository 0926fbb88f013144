/*
 * Drives SessaoRest against a fake platform server: how the resource, query and body reach the
 * wire, the pause after each request, a failing exchange, NumeroJson's parsing, and masking of
 * every kind of credential, including on a long reply quoted only by its start. Each test builds
 * its own session from the fixture's configuration, which uses Basic credentials.
 */
#include "plataformas/kit/SessaoRest.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatformServer.h"
#include "net/HttpError.h"
#include "plataformas/kit/ValorJson.h"

namespace {

class SessaoRestTeste : public ::testing::Test {
 protected:
  // The configured pause (500 ms by default) is overridden to zero so tests do not wait; TearDown
  // restores it.
  void SetUp() override { net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0)); }
  void TearDown() override { net::HttpClient::SetPauseOverride(std::nullopt); }

  plataformas::ConfiguracaoRest Configuracao() const {
    plataformas::ConfiguracaoRest c;
    // Resources are appended to this base, so "/variants/7.json" is requested at
    // /admin/api/2024-01/variants/7.json.
    c.endereco = servidor_.BaseUrl() + "/admin/api/2024-01";
    c.autenticador = std::make_shared<net::BasicAuthenticator>("loja", "s3nh4");
    return c;
  }
  fakes::FakePlatformServer servidor_;
};

}  // namespace

TEST_F(SessaoRestTeste, AppendsTheResourceAndSendsTheBodyWithCredentials) {
  servidor_.ExpectBasic("loja", "s3nh4");
  servidor_.On("PUT", "/admin/api/2024-01/variants/7.json", {200, R"({"variant":{"id":7}})"});
  plataformas::SessaoRest sessao(Configuracao());
  net::Json corpo;
  corpo["variant"]["price"] = plataformas::NumeroJson(49.9);
  corpo["variant"]["sku"] = "1001-01-P";
  sessao.Executa(net::HttpMethod::Put, "/variants/7.json", &corpo);
  EXPECT_TRUE(sessao.StatusRetorno(200));
  // Find takes a dotted path into the parsed reply.
  EXPECT_EQ(sessao.JsonRetorno().Find("variant.id").Text(), "7");
  const auto r = servidor_.LastRequest();
  EXPECT_EQ(r.body, R"({"variant":{"price":49.9,"sku":"1001-01-P"}})");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(sessao.Url(), servidor_.BaseUrl() + "/admin/api/2024-01/variants/7.json");
  EXPECT_EQ(sessao.CorpoTexto(), r.body);

  // The query is part of the resource, as written; a GET carries no body.
  servidor_.On("GET", "/admin/api/2024-01/orders.json", {200, "not json"});
  // The same &corpo is passed with GET to show LevaCorpo drops it; the query written in the path
  // string reaches the server intact.
  sessao.Executa(net::HttpMethod::Get, "/orders.json?status=any&financial_status=paid", &corpo);
  EXPECT_EQ(servidor_.LastRequest().Query("financial_status"), "paid");
  EXPECT_EQ(servidor_.LastRequest().body, "");
  // A non-JSON reply leaves JsonRetorno nil while its text stays readable.
  EXPECT_TRUE(sessao.JsonRetorno().IsNil());
  EXPECT_EQ(sessao.ConteudoRetorno(), "not json");
}

TEST_F(SessaoRestTeste, PausesAfterEveryRequestUnlessOverridden) {
  // Removes the fixture's zero override so the configured 150 ms pause applies.
  net::HttpClient::SetPauseOverride(std::nullopt);
  auto c = Configuracao();
  c.pausa = std::chrono::milliseconds(150);
  plataformas::SessaoRest sessao(c);
  const auto inicio = std::chrono::steady_clock::now();
  sessao.Executa(net::HttpMethod::Get, "/x.json");
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(150));
  // The default pause of a fresh configuration.
  EXPECT_EQ(plataformas::ConfiguracaoRest{}.pausa, std::chrono::milliseconds(500));
}

TEST_F(SessaoRestTeste, AFailedExchangeRaises) {
  auto c = Configuracao();
  // A local port where no server is expected, so the exchange itself fails and Executa throws
  // instead of returning a status.
  c.endereco = "http://127.0.0.1:1";
  plataformas::SessaoRest sessao(c);
  EXPECT_THROW(sessao.Executa(net::HttpMethod::Get, "/x.json"), net::HttpError);
}

TEST(NumeroJson, OnlyValidNumbersMakeABody) {
  // Text is trimmed before parsing; a comma decimal, hex, NaN or a dangling exponent are all
  // rejected.
  EXPECT_EQ(net::JsonText(plataformas::NumeroJson("450789469")), "450789469");
  EXPECT_EQ(net::JsonText(plataformas::NumeroJson(" 12.5 ")), "12.5");
  for (const char* ruim : {"", "12,5", "abc", "1e", "NaN", "0x10"})
    EXPECT_THROW(plataformas::NumeroJson(std::string_view(ruim)), net::JsonError) << ruim;
  EXPECT_THROW(plataformas::NumeroJson(std::nan("")), net::JsonError);
}

TEST_F(SessaoRestTeste, TokenGoesInEveryQueryAndNeverInMaskedTexts) {
  // A token with "&" and "/" checks that it is encoded in the query and still masked in both its
  // raw and percent-encoded spellings.
  servidor_.ExpectQueryToken("token", "t0k&n/1");
  servidor_.On("GET", "/admin/api/2024-01/orders", {200, "[]"});
  servidor_.On("POST", "/admin/api/2024-01/customers/", {201, "{}"});
  auto c = Configuracao();
  c.autenticador = nullptr;
  c.tokenNome = "token";
  c.tokenValor = "t0k&n/1";
  plataformas::SessaoRest sessao(c);
  sessao.Executa(net::HttpMethod::Get, "/orders?offset=0&limit=100");
  EXPECT_TRUE(sessao.StatusRetorno(200));
  EXPECT_EQ(servidor_.LastRequest().Query("offset"), "0");
  sessao.Executa(net::HttpMethod::Post, "/customers/");
  EXPECT_TRUE(sessao.StatusRetorno(201));
  for (const std::string& texto :
       {sessao.Mascara(sessao.Url()), sessao.Mascara("echo t0k&n/1 and t0k%26n%2F1")}) {
    EXPECT_EQ(texto.find("t0k"), std::string::npos) << texto;
  }
  // A blank secret masks nothing.
  EXPECT_EQ(plataformas::Mascara("sem segredo", ""), "sem segredo");
}

// Platforms with two keys in the query: both go with every request, neither in a text.
TEST_F(SessaoRestTeste, ExtraQueryTokensGoInEveryQueryAndAreMasked) {
  servidor_.On("GET", "/admin/api/2024-01/pedido/search", {200, "{}"});
  auto c = Configuracao();
  c.autenticador = nullptr;
  c.tokenNome = "chave_api";
  c.tokenValor = "api-k3y";
  // The extra token carries "+" and "/" so its percent-encoded spelling differs from the raw one;
  // both are checked.
  c.tokensExtras = {{"chave_aplicacao", "app+s3cr/t"}};
  plataformas::SessaoRest sessao(c);
  sessao.Executa(net::HttpMethod::Get,
                 plataformas::Recurso("/pedido/search").Consulta("limit", "50"));
  const auto r = servidor_.LastRequest();
  EXPECT_EQ(r.Query("chave_api"), "api-k3y");
  EXPECT_EQ(r.Query("chave_aplicacao"), "app+s3cr/t");
  EXPECT_EQ(r.Query("limit"), "50");
  for (const std::string& texto :
       {sessao.Mascara(sessao.Url()), sessao.Mascara("echo app+s3cr/t api-k3y app%2Bs3cr%2Ft")}) {
    EXPECT_EQ(texto.find("s3cr"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("k3y"), std::string::npos) << texto;
  }
}

// A token that travels in a header of the platform's own is masked wherever it is repeated.
TEST_F(SessaoRestTeste, SecretsSentInHeadersAreMaskedInTexts) {
  auto c = Configuracao();
  c.autenticador = std::make_shared<net::HeaderTokenAuthenticator>("Authentication", "bearer t0k");
  // The header carries "bearer t0k", but only "t0k" is listed, and that is what becomes "***".
  c.segredos = {"t0k"};
  plataformas::SessaoRest sessao(c);
  EXPECT_EQ(sessao.Mascara(R"({"error":"token t0k invalido"})"),
            R"({"error":"token *** invalido"})");
}

// A long reply is quoted by its masked start alone: an event's text and a log line's
// excerpt show what masking the whole would show at their start, also when a secret of the
// session, written under escapes, lies across where they are cut.
TEST_F(SessaoRestTeste, AReplyIsQuotedByItsMaskedStart) {
  auto c = Configuracao();
  c.segredos = {"shpat_t0k/9z"};
  plataformas::SessaoRest sessao(c);
  // A 1 MiB tail makes the reply far longer than either cut. With the 34-character prefix, the
  // secret starts at character 269, 279 or 2074, just past the 250 and 2048 cuts or well inside
  // the 2048 one, in raw, doubly percent-encoded and JSON-escaped spellings.
  const std::string resto(1 << 20, 'x');
  for (const char* segredo : {"shpat_t0k/9z", "shpat_t0k%252F9z", R"(shpat_t0k\\/9z)"}) {
    for (std::size_t antes : {235, 245, 2040}) {
      const std::string inicio = "Nao foi possivel enviar. Retorno: ";
      const std::string retorno = std::string(antes, ' ') + segredo + resto;
      const std::string_view partes[] = {inicio, retorno};
      const std::string inteiro = sessao.Mascara(inicio + retorno);
      ASSERT_EQ(inteiro.find("shpat"), std::string::npos) << segredo;
      for (std::size_t caracteres : {250, 2048})
        EXPECT_EQ(sessao.MascaraInicio(partes, caracteres), inteiro.substr(0, caracteres))
            << segredo << " at " << antes;
    }
  }
}

TEST_F(SessaoRestTeste, TheCreatedIdIsReadFromTheFirstHeaderNamingIt) {
  // The first header does not contain the text; the second matches ignoring case.
  servidor_.On(
      "POST", "/admin/api/2024-01/clientes/",
      fakes::CannedReply(201, "").WithHeader("X-Outro", "1").WithHeader("MeusPedidosID", "4521"));
  plataformas::SessaoRest sessao(Configuracao());
  const net::Json corpo = net::Json::object();
  sessao.Executa(net::HttpMethod::Post, "/clientes/", &corpo);
  EXPECT_EQ(sessao.CabecalhoContendo("meuspedidosid"), "4521");
  EXPECT_EQ(sessao.CabecalhoContendo("NaoExiste"), "");
}
