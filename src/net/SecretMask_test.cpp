#include "net/SecretMask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "net/Authenticators.h"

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
                           "hash"}) {
    EXPECT_TRUE(IsSecretName(name)) << name;
  }
  for (const char* name : {"status", "limit", "Content-Type", "id", "name", "chave_nfe", "",
                           "keyword", "monkey", "user", "email", "codigo", "barcode", "code"}) {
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

// Credentials registered once are masked in any text, in every spelling a peer may echo
// them in, whole or mixed; values too short to be told from ordinary text are not taken.
TEST(SecretMask, RegisteredValuesInEverySpelling) {
  ClearSecretValues();
  for (const char* value : {"s3nh/a+b c", "k&y<z>'q\"", "tökén-9", "ab\U0001F600cd", "c:\\d\\x",
                            "abcdef12", "xxabcd", "abc"})
    RegisterSecretValue(value);
  RegisterSecretValue("s3nh/a+b c");
  // The Base64 of the Basic pair, as the authenticator registers it.
  const BasicAuthenticator basic("shop", "k3y?>>z");  // c2hvcDprM3k/Pj56
  const std::pair<const char*, const char*> cases[] = {
      {"Erro: s3nh/a+b c!", "Erro: ***!"},
      {R"({"msg":"s3nh\/a+b c"})", R"({"msg":"***"})"},
      {R"(s3nh\u002fa\u002Bb\u0020c)", "***"},
      {"?q=s3nh%2Fa%2Bb%20c&x=1", "?q=***&x=1"},
      {"?q=s3nh%2fa%2bb+c&x=1", "?q=***&x=1"},
      {"<m>k&amp;y&lt;z&gt;&apos;q&quot;</m>", "<m>***</m>"},
      {"<m>k&#38;y&#x3C;z&#62;&#39;q&#x22;</m>", "<m>***</m>"},
      {R"({"m":"k&y\u003cz\u003e'q\""})", R"({"m":"***"})"},
      {"k%26y%3Cz%3E%27q%22", "***"},
      {"tökén-9 t\\u00f6k\\u00E9n-9 t%C3%B6k%c3%a9n-9 t&#246;k&#xe9;n-9", "*** *** *** ***"},
      {R"("ab\ud83d\ude00cd")", R"("***")"},
      {R"(c:\d\x "c:\\d\\x")", R"(*** "***")"},
      {"Basic c2hvcDprM3k/Pj56", "Basic ***"},
      {R"({"auth":"c2hvcDprM3k\/Pj56"})", R"({"auth":"***"})"},
      {"c2hvcDprM3k%2FPj56", "***"},
      // Values that overlap are masked as one stretch.
      {"[xxabcdef12]", "[***]"},
      // What merely resembles a value stays.
      {"s3nh/a+b d, tokén-9, abc abcd, c:\\d", "s3nh/a+b d, tokén-9, abc abcd, c:\\d"},
      {R"(s3nh\u002fa\u002Bb\u0021c)", R"(s3nh\u002fa\u002Bb\u0021c)"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
  ClearSecretValues();
  EXPECT_EQ(MaskSecrets("s3nh/a+b c"), "s3nh/a+b c");
}

// A secret written under escapes, up to three rounds of them (a request body quoted in a
// store's error message, quoted again; %252F; HTML references), and a member name written
// with escapes: masked where it was written, the rest kept as written.
TEST(SecretMask, SecretsUnderEscapes) {
  ClearSecretValues();
  RegisterSecretValue("k3y/9z");
  RegisterSecretValue("pa\"ss");
  const std::pair<const char*, const char*> cases[] = {
      {R"({"pass\u0077ord":"x1y2","n":1})", R"({"pass\u0077ord":"***","n":1})"},
      {R"({"error":"invalid body {\"user\":\"ana\",\"password\":\"p4ss\"}"})",
       R"({"error":"invalid body {\"user\":\"ana\",\"password\":***}"})"},
      {R"({"e":"said: {\"body\":\"{\\\"token\\\":\\\"t0k\\\"}\"}"})",
       R"({"e":"said: {\"body\":\"{\\\"token\\\":***}\"}"})"},
      {R"({"req":"GET /x\r\nX-Api-Key: k3yvalue\r\n"})",
       R"({"req":"GET /x\r\nX-Api-Key: ***\r\n"})"},
      {"<m>&lt;password&gt;s3cr3t&lt;/password&gt;</m>",
       "<m>&lt;password&gt;***&lt;/password&gt;</m>"},
      {"<p>{&quot;senha&quot;:&quot;abc&quot;}</p>", "<p>{&quot;senha&quot;:***}</p>"},
      {"next=%2Flogin%3Ftoken%253Dabc123&x=1", "next=%2Flogin%3Ftoken%253D***&x=1"},
      {"pass%2577ord=abc&x=1", "pass%2577ord=***&x=1"},
      // Registered values.
      {"q=k3y%252F9z&r=k3y%25252f9z", "q=***&r=***"},
      {"k3y&sol;9z k3y&amp;sol;9z k3y&#x2F;9z", "*** *** ***"},
      {R"({"m":"{\"p\":\"pa\\\"ss\"}"})", R"({"m":"{\"p\":\"***\"}"})"},
      {"pa&#34;ss pa&amp;quot;ss pa%5C%22ss", "*** *** ***"},
      // What only resembles a secret stays.
      {R"({"msg":"pass\u0077ord reset"})", R"({"msg":"pass\u0077ord reset"})"},
      {"100%25 ok &amp; k3y%2F9y", "100%25 ok &amp; k3y%2F9y"},
  };
  for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
  ClearSecretValues();
}

// A platform's error code is kept; an authorization code is masked as the registered value
// it is, under any member name.
TEST(SecretMask, ErrorCodesStayAuthorizationCodesDoNot) {
  ClearSecretValues();
  RegisterSecretValue("AUTH-c0de-77");
  EXPECT_EQ(MaskSecrets(R"([{"code":401,"status":"error","message":"token invalido"}])"),
            R"([{"code":401,"status":"error","message":"token invalido"}])");
  EXPECT_EQ(MaskSecrets(R"({"code":"AUTH-c0de-77","error":{"code":"E_AUTH"}})"),
            R"({"code":"***","error":{"code":"E_AUTH"}})");
  EXPECT_EQ(MaskSecrets("https://x/cb?code=AUTH-c0de-77&state=1"), "https://x/cb?code=***&state=1");
  ClearSecretValues();
}

// Secrets of every kind and spelling the tests above cover, each with what it masks to.
std::vector<std::pair<std::string, std::string>> SecretsOfEveryKind() {
  return {
      {R"({"senha":"p\"w","n":1})", R"({"senha":"***","n":1})"},
      {"grant_type=password&password=p%40ss&x=1", "grant_type=password&password=***&x=1"},
      {"<apiKey>k</apiKey>", "<apiKey>***</apiKey>"},
      {"\r\nAuthorization: Basic dXNlcjpwYXNz\r\n", "\r\nAuthorization: Basic ***\r\n"},
      {"Bearer eyJhbGciOiJIUzI1NiJ9.e30.abc ", "Bearer *** "},
      {R"({"pass\u0077ord":"x1y2"})", R"({"pass\u0077ord":"***"})"},
      {R"({"e":"said: {\"body\":\"{\\\"token\\\":\\\"t0k\\\"}\"}"})",
       R"({"e":"said: {\"body\":\"{\\\"token\\\":***}\"}"})"},
      {"next=%2Flogin%3Ftoken%253Dabc123&x=1", "next=%2Flogin%3Ftoken%253D***&x=1"},
      {"q=k3y%252F9z&r=k3y%25252f9z", "q=***&r=***"},
      {"k3y&sol;9z k3y&amp;sol;9z k3y&#x2F;9z", "*** *** ***"},
      {"pa&#34;ss pa&amp;quot;ss pa%5C%22ss", "*** *** ***"},
      {"t\\u00f6k\\u00E9n-9 t%C3%B6k%c3%a9n-9", "*** ***"},
  };
}

// A long text is masked in chunks: a secret across any chunk's end, in any spelling, is
// masked as in a short text, and the text around it is kept as written.
TEST(SecretMask, LongTextsAreMaskedAsShortOnes) {
  ClearSecretValues();
  for (const char* value : {"k3y/9z", "pa\"ss", "tökén-9"}) RegisterSecretValue(value);
  const size_t chunk = size_t{256} << 10;
  for (const auto& [secret, masked] : SecretsOfEveryKind()) {
    for (size_t before : {chunk - 1, chunk - secret.size() / 2, 3 * chunk - 2}) {
      const std::string around(before, ' ');
      const std::string text = around + secret + around;
      EXPECT_EQ(MaskSecrets(text), around + masked + around) << secret << " at " << before;
    }
  }
  ClearSecretValues();
}

// The start of a long text's masking, found from its start alone, is the start of the whole
// masking: a secret across the cut shows no part of it, and the parts of a text are masked
// as one text.
TEST(SecretMask, TheStartOfAMaskingIsFoundFromTheStartOfTheText) {
  ClearSecretValues();
  for (const char* value : {"k3y/9z", "pa\"ss", "tökén-9"}) RegisterSecretValue(value);
  SecretValues extra;
  extra.Add("s3ss10n-t0k");
  const std::string filler(3 << 20, ' ');
  for (auto [secret, masked] : SecretsOfEveryKind()) {
    secret += " s3ss10n%2Dt0k";
    masked += " ***";
    for (size_t before : {size_t{1000}, 1024 - secret.size() / 2, 1023 - secret.size()}) {
      const std::string head = "Retorno: " + std::string(before, ' ');
      const std::string body = secret + filler;
      const std::string_view parts[] = {head, body};
      const std::string start = MaskSecretsStart(parts, 1024, &extra);
      const std::string whole = head + masked + filler;
      ASSERT_GE(start.size(), 1024u) << secret;
      EXPECT_EQ(start, whole.substr(0, start.size())) << secret << " at " << before;
    }
  }
  const std::string_view shorter[] = {"a token=", "abc&x"};
  EXPECT_EQ(MaskSecretsStart(shorter, 1024), "a token=***&x");
  ClearSecretValues();
}

// A session token of 4,000 characters, as some stores issue them.
std::string LongToken() {
  constexpr std::string_view kBase64 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string token = "eyJ";
  for (uint32_t n = 12345; token.size() < 4000;) {
    n = n * 1103515245u + 12345u;
    token += kBase64[(n >> 16) % kBase64.size()];
  }
  return token;
}

// `value` with every `every`th character written as `format` gives its byte.
std::string Escaped(std::string_view value, const char* format, size_t every = 1) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (i % every != 0) {
      out += value[i];
      continue;
    }
    char unit[16];
    std::snprintf(unit, sizeof unit, format, static_cast<unsigned char>(value[i]));
    out += unit;
  }
  return out;
}

// Each character in turn as written, JSON-, XML- and percent-escaped.
std::string Mixed(std::string_view value) {
  constexpr const char* kFormats[] = {"%c", "\\u%04x", "&#x%X;", "%%%02X"};
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) out += Escaped(value.substr(i, 1), kFormats[i % 4]);
  return out;
}

// The spellings of a long token a peer may echo: as written, JSON-, XML- and
// percent-escaped, mixed, and under two rounds of escapes.
std::vector<std::string> SpellingsOf(const std::string& token) {
  std::string json;
  for (char c : token) json += c == '/' ? std::string("\\/") : std::string(1, c);
  return {token,
          json,
          Escaped(token, "\\u%04X"),
          Escaped(token, "&#x%X;"),
          Escaped(token, "&#%d;", 3),
          Escaped(token, "%%%02x"),
          Escaped(token, "%%25%02X", 2),
          Escaped(Escaped(token, "&#%d;", 5), "%%%02X", 7),
          Mixed(token)};
}

// A long token is masked in every spelling, whole, also across a chunk's end, and from the
// start of a long text.
TEST(SecretMask, LongValuesInEverySpellingAndAcrossChunkEnds) {
  ClearSecretValues();
  const std::string token = LongToken();
  RegisterSecretValue(token);
  const size_t chunk = size_t{256} << 10;
  for (const std::string& spelled : SpellingsOf(token)) {
    EXPECT_EQ(MaskSecrets("Erro: " + spelled + " fim"), "Erro: *** fim") << spelled;
    EXPECT_EQ(MaskSecrets(R"({"msg":")" + spelled + R"("})"), R"({"msg":"***"})") << spelled;
    for (size_t before : {chunk - 1, chunk - spelled.size() / 2, chunk - spelled.size() + 1}) {
      const std::string around(before, ' ');
      EXPECT_EQ(MaskSecrets(around + spelled + around), around + "***" + around)
          << spelled.substr(0, 40) << " at " << before;
    }
    const std::string head(1000, ' ');
    const std::string body = spelled + std::string(1 << 20, ' ');
    const std::string_view parts[] = {head, body};
    const std::string start = MaskSecretsStart(parts, 1024);
    ASSERT_GE(start.size(), 1024u);
    EXPECT_EQ(start, (head + "***" + std::string(1 << 20, ' ')).substr(0, start.size()));
  }
  ClearSecretValues();
}

// Texts that repeat the start of a long value, as written or escaped, before the value:
// only the value is masked, and a text that only repeats its start is kept.
TEST(SecretMask, TextsRepeatingTheStartOfALongValue) {
  ClearSecretValues();
  const std::string token = LongToken();
  const std::string periodic = std::string(3999, 'a') + "b";
  RegisterSecretValue(token);
  SecretValues session;
  session.Add(periodic);
  const std::string start = token.substr(0, 3999);
  const std::string as = std::string(10000, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {start + start + token + "!", start + start + "***!"},
      {start.substr(0, 2000) + Escaped(token, "\\u%04x"), start.substr(0, 2000) + "***"},
      {Escaped(start, "%%%02X") + token, Escaped(start, "%%%02X") + "***"},
      {Mixed(start) + Mixed(token), Mixed(start) + "***"},
      {start + "%" + start, start + "%" + start},
      {as + "b", std::string(6001, 'a') + "***"},
      {as + "%62", std::string(6001, 'a') + "***"},
      {Escaped(as, "%%%02x", 2) + "\\u0062", Escaped(as, "%%%02x", 2).substr(0, 12003) + "***"},
      {as + "c" + as, as + "c" + as},
  };
  for (const auto& [text, masked] : cases)
    EXPECT_EQ(MaskSecrets(text, session), masked) << text.substr(0, 60);
  ClearSecretValues();
}

// A text of a megabyte of a long value's first letter, the value registered and the
// session's, is read like any other: kept, and the value masked where it stands in it.
TEST(SecretMask, AMegabyteOfALongValuesFirstLetter) {
  ClearSecretValues();
  const std::string token = LongToken();
  RegisterSecretValue(token);
  SecretValues session;
  session.Add(token + "x");
  const std::string letters(size_t{1} << 20, token[0]);
  EXPECT_EQ(MaskSecrets(letters), letters);
  EXPECT_EQ(MaskSecrets(letters, session), letters);
  const std::string half(size_t{1} << 19, token[0]);
  EXPECT_EQ(MaskSecrets(half + token + half, session), half + "***" + half);
  const std::string_view parts[] = {letters};
  const std::string start = MaskSecretsStart(parts, 4096, &session);
  ASSERT_GE(start.size(), 4096u);
  EXPECT_EQ(start, letters.substr(0, start.size()));
  ClearSecretValues();
}

}  // namespace
}  // namespace net
