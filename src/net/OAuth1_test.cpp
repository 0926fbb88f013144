/*
 * Checks the OAuth 1.0a signer at three levels. It tests the base string and its address
 * normalisation against fixed text, and the signature through HmacSha1Base64 and through Sign with
 * a fixed nonce and time stamp. It also sends whole requests through HttpClient to a
 * FakePlatformServer that verifies signatures. The nonce test checks length, alphabet, and that
 * two draws differ.
 */
#include "net/OAuth1.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatformServer.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace {

using net::NameValueList;
using net::OAuth1Authenticator;

// The worked example of RFC 5849, section 3.4.1.1 (its body "c2&a3=2+q" as form pairs).
TEST(OAuth1, BaseStringOfTheRfcExample) {
  // These pairs merge with the four pairs of the address's query; both "a3" pairs appear in the
  // expected text, ordered by value.
  const NameValueList parameters = {{"c2", ""},
                                    {"a3", "2 q"},
                                    {"oauth_consumer_key", "9djdj82h48djs9d2"},
                                    {"oauth_token", "kkg2d1bg8f75shh5"},
                                    {"oauth_signature_method", "HMAC-SHA1"},
                                    {"oauth_timestamp", "137131201"},
                                    {"oauth_nonce", "7d8f3e4a"}};
  EXPECT_EQ(net::OAuth1BaseString(
                "POST", "http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b", parameters),
            "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%"
            "253D%25253D%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%"
            "3D7d8f3e4a%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_"
            "token%3Dkkg2d1bg8f75shh5");
}

TEST(OAuth1, BaseAddressIsNormalised) {
  // The method is upper-cased, scheme and host lower-cased, ":80" dropped for http and the path
  // case kept; with no parameters the text ends in a bare "&".
  EXPECT_EQ(net::OAuth1BaseString("get", "HTTP://Example.COM:80/a/B", {}),
            "GET&http%3A%2F%2Fexample.com%2Fa%2FB&");
  // The default ":443" is dropped, and the missing path becomes "/".
  EXPECT_EQ(net::OAuth1BaseString("GET", "https://example.com:443", {}),
            "GET&https%3A%2F%2Fexample.com%2F&");
  // A port other than the scheme's default stays in the base address, escaped with the rest.
  EXPECT_EQ(net::OAuth1BaseString("GET", "https://example.com:8443/x", {}),
            "GET&https%3A%2F%2Fexample.com%3A8443%2Fx&");
}

// A GET with unencoded query pairs and no body, so Sign signs only the query and the protocol
// parameters.
net::PreparedRequest Get(std::string url, NameValueList query) {
  net::PreparedRequest r;
  r.method = net::HttpMethod::Get;
  r.url = std::move(url);
  r.query = std::move(query);
  return r;
}

// Sign puts the signature last; the name is checked before the value is returned.
std::string Assinatura(const NameValueList& oauth) {
  EXPECT_EQ(oauth.back().first, "oauth_signature");
  return oauth.back().second;
}

// Signatures computed by hand (openssl dgst -sha1 -hmac) from the base strings the RFC
// algorithm gives: the RFC's own example with a token, and a consumer-only store request.
TEST(OAuth1, SignatureMatchesKnownValues) {
  // The key is passed already joined, so this tests the base string and the HMAC, not the key
  // building in Sign.
  const NameValueList fotos = {{"file", "vacation.jpg"},
                               {"size", "original"},
                               {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
                               {"oauth_token", "nnpp935s01sl7vtp"},
                               {"oauth_signature_method", "HMAC-SHA1"},
                               {"oauth_timestamp", "137131202"},
                               {"oauth_nonce", "chapoH"}};
  EXPECT_EQ(
      net::HmacSha1Base64("kd94hf93k423kf44&pfkkdhi9sl3r4s00",
                          net::OAuth1BaseString("GET", "http://photos.example.net/photos", fotos)),
      "MdpQcU8iPSUjWoN/UDMsK2sui9I=");

  // With no token, Sign adds no oauth_token. The fixed nonce and time stamp make the signature
  // reproducible.
  const OAuth1Authenticator loja({"ck_1", "cs_2", "", ""}, OAuth1Authenticator::Placement::Query);
  const auto oauth = loja.Sign(Get("http://127.0.0.1:8080/wp-json/wc/v3/products/categories",
                                   {{"per_page", "100"}, {"page", "1"}}),
                               "abc", 1700000000);
  EXPECT_EQ(Assinatura(oauth), "D063z6AcTZyQLnZj6ckaqQubt3A=");
}

TEST(OAuth1, NonceHas32CharactersOfTheSet) {
  const std::string a = net::OAuth1Nonce(32), b = net::OAuth1Nonce(32);
  EXPECT_EQ(a.size(), 32u);
  // Two 32-character draws from 62 symbols are expected to differ; a collision is unlikely, not
  // impossible.
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
}

// Through the HTTP client to a server that checks the signature as a store does, with the
// parameters in the header and in the query, on a GET with a query and a PUT with a body.
TEST(OAuth1, StoreAcceptsEitherPlacement) {
  for (auto placement :
       {OAuth1Authenticator::Placement::Header, OAuth1Authenticator::Placement::Query}) {
    // A fresh server for each placement, so Requests() below holds only that placement's two
    // requests.
    fakes::FakePlatformServer servidor;
    // The secret contains "+", "/" and "=", which must be encoded when the key is built.
    servidor.ExpectOAuth1("ck_key", "cs_s3cr3t+/=");
    servidor.On("GET", "/wp/products", {200, "[]"});
    servidor.On("PUT", "/wp/orders/{n}", {200, "{}"});
    net::HttpClient client(servidor.BaseUrl() + "/wp");
    client.SetAuthenticator(std::make_shared<OAuth1Authenticator>(
        OAuth1Authenticator::Credentials{"ck_key", "cs_s3cr3t+/=", "", ""}, placement));
    net::HttpRequest get(client);
    get.SetResource("/products");
    // A space, a "/" and a non-ASCII character check that client and server encode the signed
    // query the same way.
    get.AddQueryParameter("search", "camisa azul/ç");
    get.AddQueryParameter("page", "1");
    EXPECT_EQ(get.Execute().StatusCode(), 200);
    net::HttpRequest put(client);
    put.SetMethod(net::HttpMethod::Put);
    put.SetResource("/orders/{n}");
    // The segment holds a space, and the JSON body means no form fields are signed.
    put.AddUrlSegment("n", "10 1");
    put.SetJsonBody(net::Json{{"status", "completed"}});
    EXPECT_EQ(put.Execute().StatusCode(), 200);

    const auto pedidos = servidor.Requests();
    ASSERT_EQ(pedidos.size(), 2u);
    const bool noCabecalho = placement == OAuth1Authenticator::Placement::Header;
    // Only the GET's placement is checked: the header way leaves no oauth_signature in the query,
    // and the query way sends no OAuth header.
    EXPECT_EQ(pedidos[0].Header("Authorization").rfind("OAuth ", 0) == 0, noCabecalho);
    EXPECT_EQ(pedidos[0].Query("oauth_signature").empty(), noCabecalho);
  }
}

TEST(OAuth1, StoreRefusesAWrongSecret) {
  fakes::FakePlatformServer servidor;
  servidor.ExpectOAuth1("ck_key", "certo");
  servidor.On("GET", "/x", {200, "[]"});
  net::HttpClient client(servidor.BaseUrl());
  client.SetAuthenticator(std::make_shared<OAuth1Authenticator>(
      OAuth1Authenticator::Credentials{"ck_key", "errado", "", ""},
      OAuth1Authenticator::Placement::Query));
  net::HttpRequest get(client);
  get.SetResource("/x");
  // The same key with a wrong secret gives a signature the server does not reproduce, so it
  // answers 401.
  EXPECT_EQ(get.Execute().StatusCode(), 401);
}

}  // namespace
