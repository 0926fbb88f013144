#include "net/SecretMask.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(SecretMask, SecretNames) {
  for (const char* name : {"password",
                           "Senha",
                           "token",
                           "access_token",
                           "api_key",
                           "apikey",
                           "X-Api-Key",
                           "secret",
                           "client_secret",
                           "sessionId",
                           "chave",
                           "Authorization",
                           "Cookie",
                           "Set-Cookie",
                           "X-Shopify-Access-Token",
                           "X-VTEX-API-AppKey",
                           "X-VTEX-API-AppToken",
                           "oauth_consumer_key",
                           "oauth_signature",
                           "Authentication",
                           "refresh_token",
                           "key",
                           "chave_api",
                           "chave_aplicacao",
                           "code",
                           "hash"}) {
    EXPECT_TRUE(IsSecretName(name)) << name;
  }
  for (const char* name : {"status", "limit", "Content-Type", "id", "name", "chave_nfe", "",
                           "keyword", "monkey", "user", "email", "codigo", "barcode"}) {
    EXPECT_FALSE(IsSecretName(name)) << name;
  }
}

TEST(SecretMask, Urls) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.x.com/orders?offset=0&token=abc123&limit=100",
       "https://api.x.com/orders?offset=0&token=***&limit=100"},
      {"https://x/o?access_token=a%20b#frag", "https://x/o?access_token=***#frag"},
      {"https://x/o?api%5Fkey=k&q=token", "https://x/o?api%5Fkey=***&q=token"},
      {"https://loja:s3nha@x.com/admin/orders.json", "https://loja:***@x.com/admin/orders.json"},
      {"https://x.com/a@b?status=any", "https://x.com/a@b?status=any"},
      {"https://x/o?token=", "https://x/o?token="},
      {"/orders/?token=t&x=1", "/orders/?token=***&x=1"},
  };
  for (const auto& [url, masked] : cases) EXPECT_EQ(MaskUrl(url), masked) << url;
}

TEST(SecretMask, Headers) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Authorization", "Basic dXNlcjpwYXNz", "Basic ***"},
      {"authorization", "Bearer eyJhbGciOi", "Bearer ***"},
      {"Authorization", "rawtoken", "***"},
      {"Authentication", "bearer abc", "bearer ***"},
      {"X-Shopify-Access-Token", "shpat_1", "***"},
      {"X-VTEX-API-AppKey", "vtexappkey-loja", "***"},
      {"Cookie", "PHPSESSID=abc", "***"},
      {"Content-Type", "application/json", "application/json"},
  };
  for (const auto& [name, value, masked] : cases) {
    EXPECT_EQ(MaskHeaderValue(name, value), masked) << name;
  }
  EXPECT_EQ(MaskHeaders({{"Accept", "*/*"}, {"X-App-Token", "t"}}),
            (NameValueList{{"Accept", "*/*"}, {"X-App-Token", "***"}}));
}

TEST(SecretMask, Bodies) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"usuario":"ana","senha":"p\"w","nested":{"access_token": "x", "n": 1}})",
       R"({"usuario":"ana","senha":"***","nested":{"access_token": "***", "n": 1}})"},
      {R"({"api_key":12345,"secret":null,"token":{"a":"b"},"ok":true})",
       R"({"api_key":"***","secret":"***","token":{"a":"b"},"ok":true})"},
      {R"([{"chave":"k1"},{"sessionId" : "s"}])", R"([{"chave":"***"},{"sessionId" : "***"}])"},
      {"grant_type=password&username=ana&password=p%40ss&client_secret=cs",
       "grant_type=password&username=ana&password=***&client_secret=***"},
      {"<login><username>ana</username><apiKey>k</apiKey></login>",
       "<login><username>ana</username><apiKey>***</apiKey></login>"},
      {R"(<ns1:call><sessionId xsi:type="xsd:string">abc</sessionId><x/></ns1:call>)",
       R"(<ns1:call><sessionId xsi:type="xsd:string">***</sessionId><x/></ns1:call>)"},
      {"GET /x\r\nAuthorization: Basic dXNlcjpwYXNz\r\nAccept: */*\r\n",
       "GET /x\r\nAuthorization: Basic ***\r\nAccept: */*\r\n"},
      {"Falha: Bearer eyJhbGciOiJIUzI1NiJ9.e30.abc ao conectar", "Falha: Bearer *** ao conectar"},
      {R"({"url":"https://x/o?token=abc&a=1"})", R"({"url":"https://x/o?token=***&a=1"})"},
      {"Pedido 123 gravado com sucesso", "Pedido 123 gravado com sucesso"},
      {R"({"description":"<p>basic cotton</p>","sku":"A=1"})",
       R"({"description":"<p>basic cotton</p>","sku":"A=1"})"},
      {R"({"password":"unterminated)", R"({"password":"***")"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
}

// Credentials registered once are masked in any text, in every written form; values too
// short to be told from ordinary text are not taken.
TEST(SecretMask, RegisteredValues) {
  ClearSecretValues();
  for (const char* value : {"p@ss w\"rd", "tok3n-abc", "abc"}) RegisterSecretValue(value);
  RegisterSecretValue("tok3n-abc");
  const std::pair<const char*, const char*> cases[] = {
      {"Erro 401: tok3n-abc invalido", "Erro 401: *** invalido"},
      {"GET /x?q=p%40ss%20w%22rd&y=1", "GET /x?q=***&y=1"},
      {R"({"msg":"bad p@ss w\"rd"})", R"({"msg":"bad ***"})"},
      {"p@ss w\"rd", "***"},
      {"abc abcd", "abc abcd"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
  ClearSecretValues();
  EXPECT_EQ(MaskSecrets("tok3n-abc"), "tok3n-abc");
}

}  // namespace
}  // namespace net
