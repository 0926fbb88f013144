/*
 * Exercises HttpRequest end to end against local fake servers. The areas covered are segment,
 * query and form encoding, authentication and signing, proxies, time-outs, stops, TLS refusal,
 * gzip and charset decoding, the reply cap, redirects and the pause. Most tests share one fixture
 * whose single request, and so single handle, is reused across calls. These tests therefore also
 * check what one request leaves behind for the next, such as a kept-alive connection or a GET's
 * body setting. Tests that need another server or thread build their own client.
 */
#include "net/HttpRequest.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "fakes/FakePlatformServer.h"
#include "fakes/RawServer.h"
#include "fakes/SelfSignedTlsServer.h"
#include "fakes/SilentServer.h"
#include "net/CurlEasy.h"
#include "net/HttpError.h"
#include "net/RequestAbort.h"

namespace net {
namespace {

using fakes::CannedReply;
using std::chrono::milliseconds;

// Shortens the time-outs from the defaults of 30 s and 120 s, so a hang fails within seconds.
class HttpRequestTest : public ::testing::Test {
 protected:
  HttpRequestTest() : client(server.BaseUrl()) {
    client.SetConnectTimeout(milliseconds(5000));
    client.SetTimeout(milliseconds(10000));
  }

  // Only the method and resource change. Parameters, headers and body from earlier calls stay, so
  // tests clear them themselves.
  const HttpResponse& Get(const std::string& resource) {
    request.SetMethod(HttpMethod::Get);
    request.SetResource(resource);
    return request.Execute();
  }

  // Declaration order matters. server must exist before client reads its address, and request
  // holds a reference to client, so it comes last.
  fakes::FakePlatformServer server;
  HttpClient client;
  HttpRequest request{client};
};

TEST_F(HttpRequestTest, QueryValuesAndSegmentsArriveIntact) {
  server.On("GET", "/items/*", {200, "{}"});
  // Each value goes both into a path segment and into a query value, and both places must show the
  // same encoding. "+" and "%" check that neither is passed through raw.
  const std::pair<std::string, std::string> cases[] = {
      {"a b", "a%20b"}, {"ação", "a%C3%A7%C3%A3o"}, {"a&b=c", "a%26b%3Dc"},
      {"1+1", "1%2B1"}, {"x/y", "x%2Fy"},           {"100%", "100%25"},
  };
  for (const auto& [value, encoded] : cases) {
    request.ClearParameters();
    request.AddUrlSegment("id", value);
    request.AddQueryParameter("q", value);
    ASSERT_EQ(Get("/items/{id}").StatusCode(), 200) << value;
    const auto recorded = server.LastRequest();
    EXPECT_EQ(recorded.target, "/items/" + encoded + "?q=" + encoded);
    // The server decodes the query value back to the exact original.
    EXPECT_EQ(recorded.Query("q"), value);
  }
}

TEST_F(HttpRequestTest, ResourceWithItsOwnQueryKeepsItAndGetsUnsafeCharactersEncoded) {
  server.On("GET", "/orders", {200, "[]"});
  request.AddQueryParameter("token", "t&1");
  // The resource's own query keeps its '&', '=' and ':', but the space becomes %20. The added
  // parameter follows it with '&', and its own '&' is encoded as %26.
  Get("/orders?from=2024-01-01 10:00&status=paid");
  const auto recorded = server.LastRequest();
  EXPECT_EQ(recorded.target, "/orders?from=2024-01-01%2010:00&status=paid&token=t%261");
  EXPECT_EQ(recorded.Query("from"), "2024-01-01 10:00");
  EXPECT_EQ(recorded.Query("token"), "t&1");
}

// A reply cut off after the store took the request: an error whose request may have been
// acted on.
TEST_F(HttpRequestTest, ADroppedReplyMayHaveBeenActedOn) {
  server.On("POST", "/orders", fakes::CannedReply(201, R"({"id":1})").Drop());
  request.SetMethod(HttpMethod::Post);
  request.SetResource("/orders");
  try {
    request.Execute();
    FAIL() << "a cut reply was read";
  } catch (const HttpError& e) {
    EXPECT_FALSE(e.NeverSent()) << e.what();
  }
  EXPECT_EQ(server.Requests().size(), 1u);
}

// A store that closes a kept-alive connection just after reading a request, which a client
// can take for a connection closed while idle: a request that may act twice reaches the
// store once and fails as one the store may have acted on.
TEST_F(HttpRequestTest, ACreateIsNotSentAgainWhenTheStoreClosesAReusedConnection) {
  // The /ping GET leaves a kept-alive connection, and the server then drops the next request
  // before replying. Each create must still reach the server exactly once, with no silent resend
  // on a fresh connection.
  server.SetDropMode(fakes::DropMode::BeforeReply);
  server.On("GET", "/ping", {200, "{}"});
  for (HttpMethod method : {HttpMethod::Post, HttpMethod::Patch}) {
    server.On(MethodName(method), "/orders", CannedReply(201, R"({"id":1})").Drop());
    ASSERT_EQ(Get("/ping").StatusCode(), 200);  // its connection stays open
    server.ClearRequests();
    request.SetMethod(method);
    request.SetResource("/orders");
    request.SetBody(R"({"pedido":1})", "application/json");
    try {
      request.Execute();
      ADD_FAILURE() << MethodName(method) << ": a lost reply was read";
    } catch (const HttpError& e) {
      EXPECT_FALSE(e.NeverSent()) << e.what();
    }
    EXPECT_EQ(server.RequestCount(), 1u) << MethodName(method);
  }
}

TEST_F(HttpRequestTest, BaseAddressCarriesTheWholeResource) {
  server.On("GET", "/admin/orders.json", {200, "{}"});
  // The base address alone can carry path and query. An empty resource adds nothing, and the
  // trailing empty value "financial_status=" survives.
  client.SetBaseUrl(server.BaseUrl() + "/admin" + "/orders.json?status=any&financial_status=");
  EXPECT_EQ(Get("").StatusCode(), 200);
  EXPECT_EQ(server.LastRequest().target, "/admin/orders.json?status=any&financial_status=");
}

struct AuthCase {
  const char* name;
  std::function<void(fakes::FakePlatformServer&)> expect;
  std::shared_ptr<const Authenticator> right;
  std::shared_ptr<const Authenticator> wrong;
};

TEST_F(HttpRequestTest, EachAuthenticationIsAcceptedOrRefused) {
  // Each scheme is checked three ways: the right credentials get 200, the wrong ones 401, and none
  // 401. The header case sends a lowercase name, so the name matches regardless of case. The wrong
  // query token "a b" is what an unencoded '&' would cut "a b&c" down to.
  const AuthCase cases[] = {
      {"basic", [](auto& s) { s.ExpectBasic("loja", "s3nha:é"); },
       std::make_shared<BasicAuthenticator>("loja", "s3nha:é"),
       std::make_shared<BasicAuthenticator>("loja", "errada")},
      {"bearer", [](auto& s) { s.ExpectBearer("abc.def"); },
       std::make_shared<BearerAuthenticator>("abc.def"),
       std::make_shared<BearerAuthenticator>("abc.xyz")},
      {"header", [](auto& s) { s.ExpectHeader("X-App-Token", "k1"); },
       std::make_shared<HeaderTokenAuthenticator>("x-app-token", "k1"),
       std::make_shared<HeaderTokenAuthenticator>("X-App-Key", "k1")},
      {"query", [](auto& s) { s.ExpectQueryToken("token", "a b&c"); },
       std::make_shared<QueryTokenAuthenticator>("token", "a b&c"),
       std::make_shared<QueryTokenAuthenticator>("token", "a b")},
  };
  server.On("GET", "/ping", {200, R"({"ok":true})"});
  for (const auto& c : cases) {
    c.expect(server);
    client.SetAuthenticator(c.right);
    EXPECT_EQ(Get("/ping").StatusCode(), 200) << c.name;
    client.SetAuthenticator(c.wrong);
    EXPECT_EQ(Get("/ping").StatusCode(), 401) << c.name;
    client.SetAuthenticator(nullptr);
    EXPECT_EQ(Get("/ping").StatusCode(), 401) << c.name;
  }
}

// A signer sees the request as it will be sent and may add to it.
class EchoSigner : public Authenticator {
 public:
  // Records the request as the signer sees it: method, full URL with query, and payload. The test
  // can then compare that with what arrived.
  void Authenticate(PreparedRequest& request) const override {
    request.query.emplace_back("oauth_nonce", "n1");
    request.headers.emplace_back(
        "X-Signed", MethodName(request.method) + " " + request.FullUrl() + " " + request.Payload());
  }
};

TEST_F(HttpRequestTest, SignerSeesTheFinalRequest) {
  server.On("POST", "/wp-json/wc/v3/products/{id}", {201, "{}"});
  client.SetAuthenticator(std::make_shared<EchoSigner>());
  request.SetMethod(HttpMethod::Post);
  request.SetResource("/wp-json/wc/v3/products/{id}");
  request.AddUrlSegment("id", "7");
  request.AddQueryParameter("per_page", "10");
  request.SetBody("{}", "application/json");
  EXPECT_EQ(request.Execute().StatusCode(), 201);
  const auto recorded = server.LastRequest();
  // The nonce comes after per_page, showing that a signer's additions become part of the URL that
  // is sent.
  EXPECT_EQ(recorded.Header("X-Signed"),
            "POST " + server.BaseUrl() + "/wp-json/wc/v3/products/7?per_page=10&oauth_nonce=n1 {}");
  EXPECT_EQ(recorded.Query("oauth_nonce"), "n1");
  // Url() is built before authentication, so the nonce is absent: the signer changed only the copy
  // that was sent.
  EXPECT_EQ(request.Url(), server.BaseUrl() + "/wp-json/wc/v3/products/7?per_page=10");
}

// Four threads each own a client and a request and send 10 requests each, so all 40 must succeed
// and reach the server.
TEST(HttpRequestThreads, ClientsOnSeveralThreadsAtOnce) {
  fakes::FakePlatformServer server;
  server.On("GET", "/ping/{n}", {200, R"({"ok":true})"});
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      HttpClient client(server.BaseUrl());
      HttpRequest request(client);
      for (int i = 0; i < 10; ++i) {
        request.SetResource("/ping/" + std::to_string(t * 100 + i));
        if (request.Execute().StatusCode() == 200) ++ok;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ok.load(), 40);
  EXPECT_EQ(server.RequestCount(), 40u);
}

TEST_F(HttpRequestTest, AuthenticatorReplacesAHeaderOfTheSameName) {
  server.ExpectBearer("good");
  server.On("GET", "/ping", {200, "{}"});
  client.SetAuthenticator(std::make_shared<BearerAuthenticator>("good"));
  // A stale header in lowercase must be replaced by the authenticator's header, otherwise the
  // server's bearer check would fail.
  request.AddHeader("authorization", "Bearer stale");
  EXPECT_EQ(Get("/ping").StatusCode(), 200);
}

TEST(HttpRequestProxy, ProxySettingSendsAbsoluteFormToTheProxy) {
  fakes::FakePlatformServer proxy;
  proxy.On("GET", "*", {200, R"({"via":"proxy"})"});
  HttpClient client("http://loja.invalid/admin");
  // The spaces around the host are trimmed. The proxy gets the absolute-form target and the
  // origin's Host header, and only the proxy answers.
  client.SetProxy(" 127.0.0.1 ", proxy.Port());
  HttpRequest request(client);
  request.SetResource("/orders.json?status=any");
  EXPECT_EQ(request.Execute().StatusCode(), 200);
  EXPECT_EQ(proxy.LastRequest().target, "http://loja.invalid/admin/orders.json?status=any");
  EXPECT_EQ(proxy.LastRequest().Header("Host"), "loja.invalid");
}

TEST_F(HttpRequestTest, BlankProxyHostOrZeroPortMeansDirect) {
  server.On("GET", "/ping", {200, "{}"});
  // A blank host, an all-space host, a port of 0 and a negative port each clear the proxy, so the
  // request goes straight to the server.
  for (const auto& [host, port] :
       {std::pair<std::string, int>{"", 3128}, {"  ", 3128}, {"127.0.0.1", 0}, {"127.0.0.1", -1}}) {
    client.SetProxy(host, port);
    EXPECT_FALSE(client.HasProxy());
    EXPECT_EQ(Get("/ping").StatusCode(), 200);
  }
}

// The server accepts the request but never replies. The 1 s total time-out must fire well inside 5
// s with "timed out", and the request counts as possibly acted on.
TEST(HttpRequestTimeout, SilentServerRaisesAfterTheTotalTimeout) {
  fakes::SilentServer silent;
  HttpClient client(silent.BaseUrl());
  client.SetTimeout(milliseconds(1000));
  HttpRequest request(client);
  request.SetResource("/orders");
  const auto start = std::chrono::steady_clock::now();
  try {
    request.Execute();
    FAIL() << "no time-out";
  } catch (const HttpError& e) {
    EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos) << e.what();
    EXPECT_FALSE(e.NeverSent()) << "the store may have acted on it";
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A stop asked for while the request waits on a store that never answers ends it within
// about a second, long before its time-out; the next request of the thread does not start.
TEST(HttpRequestAbort, StopEndsAWaitingRequestAndTheNextOne) {
  fakes::SilentServer silent;
  HttpClient client(silent.BaseUrl());
  client.SetTimeout(milliseconds(60000));
  HttpRequest request(client);
  request.SetResource("/orders");
  std::atomic<bool> stop{false};
  // The stop predicate applies to this thread only. The stopper sets it after 300 ms, long before
  // the 60 s time-out.
  RequestAbortScope scope([&] { return stop.load(); });
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(300));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    request.Execute();
    ADD_FAILURE() << "not aborted";
  } catch (const HttpError& e) {
    EXPECT_STREQ(e.what(), RequestAbortedMessage);
  }
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // While the flag stays set, the next Execute on this thread fails as well.
  EXPECT_THROW(request.Execute(), HttpError);
  // A thread with no scope of its own sees no stop.
  std::thread other([&] { EXPECT_FALSE(RequestAborted()); });  // other threads unaffected
  other.join();
}

// A create too: its new connection refused, it never left.
TEST(HttpRequestTimeout, RefusedConnectionRaisesHttpError) {
  int port = 0;
  { port = fakes::SilentServer().Port(); }
  HttpClient client("http://127.0.0.1:" + std::to_string(port));
  HttpRequest request(client);
  request.SetMethod(HttpMethod::Post);
  try {
    request.Execute();
    FAIL() << "no connection refused";
  } catch (const HttpError& e) {
    EXPECT_TRUE(e.NeverSent()) << e.what();
  }
}

// A self-signed certificate is refused during the handshake. The error names the certificate, and
// the server records no request.
TEST(HttpRequestTls, UntrustedCertificateIsRefused) {
  fakes::SelfSignedTlsServer tls;
  HttpClient client(tls.BaseUrl());
  HttpRequest request(client);
  request.SetResource("/orders.json");
  try {
    request.Execute();
    FAIL() << "self-signed certificate accepted";
  } catch (const HttpError& e) {
    EXPECT_NE(std::string(e.what()).find("certificate"), std::string::npos) << e.what();
    EXPECT_TRUE(e.NeverSent()) << e.what();
  }
  EXPECT_EQ(tls.RequestCount(), 0);
}

TEST_F(HttpRequestTest, GzipRepliesAreDecoded) {
  const std::string body =
      R"({"orders":[{"id":1,"name":"Jo\u00e3o"}],"pad":")" + std::string(2000, 'x') + "\"}";
  server.On("GET", "/orders.json", CannedReply(200, body).Gzip());
  const auto& response = Get("/orders.json");
  // The header still says gzip, but Content() is the decoded text. The request must have offered
  // gzip in Accept-Encoding.
  EXPECT_EQ(response.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(response.Content(), body);
  EXPECT_EQ(ParseJson(response.Content())["orders"][0]["name"], "João");
  EXPECT_NE(server.LastRequest().Header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(HttpRequestTest, ResponseHeadersKeepRepeatsAndIgnoreCase) {
  // Two Link headers must both be kept, in order. Lookups with lowercase names still find them.
  server.On("GET", "/products.json",
            CannedReply(200, "[]")
                .WithHeader("Link", "<https://x/p?page_info=a>; rel=\"previous\"")
                .WithHeader("Link", "<https://x/p?page_info=b>; rel=\"next\"")
                .WithHeader("X-Shopify-Shop-Api-Call-Limit", "1/40"));
  const auto& response = Get("/products.json");
  EXPECT_EQ(response.StatusText(), "OK");
  EXPECT_EQ(response.HeaderValues("link"),
            (std::vector<std::string>{"<https://x/p?page_info=a>; rel=\"previous\"",
                                      "<https://x/p?page_info=b>; rel=\"next\""}));
  EXPECT_EQ(response.Header("x-shopify-shop-api-call-limit"), "1/40");
  EXPECT_EQ(response.Header("X-Missing"), "");
  EXPECT_FALSE(response.HasHeader("X-Missing"));
}

// 500 and 422 replies return normally with status, reason and body. A path with no handler answers
// 404.
TEST_F(HttpRequestTest, ErrorStatusesDoNotRaise) {
  server.On("GET", "/boom", {500, R"({"errors":"internal"})"});
  server.On("GET", "/text", {422, "not json", "text/plain"});
  const auto& failed = Get("/boom");
  EXPECT_EQ(failed.StatusCode(), 500);
  EXPECT_EQ(failed.StatusText(), "Internal Server Error");
  EXPECT_EQ(ParseJson(failed.Content())["errors"], "internal");
  const auto& text = Get("/text");
  EXPECT_EQ(text.StatusCode(), 422);
  EXPECT_EQ(text.Content(), "not json");
  EXPECT_EQ(Get("/unknown").StatusCode(), 404);
}

TEST_F(HttpRequestTest, MethodsSendTheirBodies) {
  server.On("*", "*", {200, "{}"});
  // Every method with a JSON body must send it with its type. JsonNumber("2") is written without
  // quotes, and the expected text keeps insertion order.
  for (const auto& [method, name] : {std::pair{HttpMethod::Post, "POST"},
                                     {HttpMethod::Put, "PUT"},
                                     {HttpMethod::Patch, "PATCH"},
                                     {HttpMethod::Delete, "DELETE"}}) {
    server.On(name, "/orders/1/fulfillments/2.json", {200, "{}"});
    Json body;
    body["fulfillment"]["tracking_number"] = "BR123";
    body["fulfillment"]["id"] = JsonNumber("2");
    request.SetMethod(method);
    request.SetResource("/orders/1/fulfillments/2.json");
    request.SetJsonBody(body);
    EXPECT_EQ(request.Execute().StatusCode(), 200) << name;
    const auto recorded = server.LastRequest();
    EXPECT_EQ(recorded.method, name);
    EXPECT_EQ(recorded.body, R"({"fulfillment":{"tracking_number":"BR123","id":2}})");
    EXPECT_EQ(recorded.Header("Content-Type"), "application/json");
  }
}

TEST_F(HttpRequestTest, FormFieldsAndGetWithoutBody) {
  server.On("POST", "/oauth/token", {200, R"({"access_token":"x"})"});
  server.On("GET", "/ping", {200, "{}"});
  request.SetMethod(HttpMethod::Post);
  request.SetResource("/oauth/token");
  request.AddBodyParameter("grant_type", "client_credentials");
  request.AddBodyParameter("scope", "a b");
  request.Execute();
  auto recorded = server.LastRequest();
  // Form fields are encoded with a space as %20. Since the request has no body, they become the
  // body with the form content type.
  EXPECT_EQ(recorded.body, "grant_type=client_credentials&scope=a%20b");
  EXPECT_EQ(recorded.Header("Content-Type"), "application/x-www-form-urlencoded");
  // Clearing the parameters removes the form fields, so the following GET carries no body.
  request.ClearParameters();
  Get("/ping");
  recorded = server.LastRequest();
  EXPECT_EQ(recorded.method, "GET");
  EXPECT_EQ(recorded.body, "");
}

TEST_F(HttpRequestTest, GetSendsABodyOnlyWhenAsked) {
  // The usual fake never reads a GET's body: this one keeps the raw request.
  fakes::RawServer raw;
  client.SetBaseUrl(raw.BaseUrl());
  request.SetBody(R"({"q":1})", "application/json");
  // Without SetBodyWithGet, the GET ends right after its headers even though a body is set.
  Get("/busca");
  request.SetBodyWithGet(true);
  Get("/busca");
  // The handle forgets the GET for the next request.
  request.SetMethod(HttpMethod::Post);
  request.Execute();
  request.ClearBody();
  // After the POST and ClearBody, the GET sends no Content-Length, so the handle kept nothing from
  // the POST's body.
  Get("/busca");
  const std::vector<std::string> r = raw.Requests();
  ASSERT_EQ(r.size(), 4u);
  // A true result means s ends with fim.
  auto termina = [](const std::string& s, const std::string& fim) {
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
  };
  EXPECT_EQ(r[0].rfind("GET /busca ", 0), 0u) << r[0];
  EXPECT_TRUE(termina(r[0], "\r\n\r\n")) << r[0];
  EXPECT_EQ(r[1].rfind("GET /busca ", 0), 0u) << r[1];
  EXPECT_TRUE(termina(r[1], "\r\n\r\n{\"q\":1}")) << r[1];
  EXPECT_NE(r[1].find("Content-Type: application/json"), std::string::npos) << r[1];
  EXPECT_EQ(r[2].rfind("POST /busca ", 0), 0u) << r[2];
  EXPECT_EQ(r[3].rfind("GET /busca ", 0), 0u) << r[3];
  EXPECT_EQ(r[3].find("Content-Length"), std::string::npos) << r[3];
}

TEST_F(HttpRequestTest, SequencesAnswerInTurnOnOneHandle) {
  // Replies come in turn, and the last one repeats. The fixture client has no retry budget, so the
  // 503 is returned as it is and the count stays at 4.
  server.OnSequence("GET", "/orders", {{503, "busy"}, {200, "[1]"}, {200, "[]"}});
  EXPECT_EQ(Get("/orders").StatusCode(), 503);
  EXPECT_EQ(Get("/orders").Content(), "[1]");
  EXPECT_EQ(Get("/orders").Content(), "[]");
  EXPECT_EQ(Get("/orders").Content(), "[]");
  EXPECT_EQ(server.RequestCount(), 4u);
}

// Every reply reaches its readers as valid UTF-8: a Latin-1 one converted whole, a stray
// byte in a UTF-8 one read as Windows-1252, so the JSON around it can still be parsed.
TEST_F(HttpRequestTest, RepliesBecomeValidUtf8) {
  // A declared ISO-8859-1 body is converted whole, so its single byte for "ã" becomes UTF-8.
  server.On("GET", "/legacy",
            {200, "{\"nome\":\"Jo\xE3o\"}", "application/json; charset=ISO-8859-1"});
  EXPECT_EQ(Get("/legacy").Content(), "{\"nome\":\"João\"}");
  // No charset is given and the body is UTF-8 apart from one stray byte. That byte is read as
  // Windows-1252, and the JSON still parses.
  server.On("GET", "/mixed", {200, "[{\"nome\":\"São\"},{\"nome\":\"Ana \xFF\"}]"});
  const HttpResponse& r = Get("/mixed");
  EXPECT_EQ(r.Content(), "[{\"nome\":\"São\"},{\"nome\":\"Ana ÿ\"}]");
  EXPECT_EQ(ParseJson(r.Content())[1]["nome"], "Ana ÿ");
}

TEST_F(HttpRequestTest, RedirectsStayOnTheSameSchemeHostAndPort) {
  fakes::FakePlatformServer other;
  other.On("*", "*", {200, "{}"});
  const std::string elsewhere = other.BaseUrl() + "/steal?x=1";
  const std::string sameHostHttps = "https://127.0.0.1:" + std::to_string(server.Port()) + "/tls";
  // Each redirect leaves the origin: another port, the https scheme on the same port, or
  // "localhost" in place of 127.0.0.1. Each must fail naming the target, so the token and body
  // never reach another server.
  const std::pair<int, std::string> refused[] = {
      {307, elsewhere},
      {308, elsewhere},
      {302, elsewhere},
      {301, sameHostHttps},
      {302, "http://localhost:" + std::to_string(server.Port()) + "/x"}};
  for (const auto& [status, target] : refused) {
    server.On("POST", "/login", CannedReply(status, "").WithHeader("Location", target));
    request.ClearParameters();
    request.SetMethod(HttpMethod::Post);
    request.SetResource("/login");
    request.AddHeader("X-VTEX-API-AppToken", "app-token-1");
    request.SetBody(R"({"login_token":"secret-1"})", "application/json");
    try {
      request.Execute();
      ADD_FAILURE() << "redirect to " << target << " followed";
    } catch (const HttpError& e) {
      EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(other.RequestCount(), 0u);

  // A relative redirect on the same origin is followed, and the custom header carries over to the
  // new path.
  server.On("GET", "/old", CannedReply(301, "").WithHeader("Location", "/new"));
  server.On("GET", "/new", {200, R"({"ok":1})"});
  request.ClearBody();
  EXPECT_EQ(Get("/old").Content(), R"({"ok":1})");
  EXPECT_EQ(server.LastRequest().path, "/new");
  EXPECT_EQ(server.LastRequest().Header("X-VTEX-API-AppToken"), "app-token-1");
}

// `size` zero bytes gzip-compressed, fast.
std::string GzipZeros(size_t size) {
  z_stream zs{};
  // A windowBits value of 15 + 16 makes zlib write a gzip wrapper rather than a zlib one.
  deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  const std::string chunk(1 << 20, '\0');
  // deflateBound gives room for the whole output, so the loop never has to check avail_out.
  std::string out(deflateBound(&zs, size), '\0');
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  for (size_t left = size; left > 0;) {
    const size_t n = std::min(left, chunk.size());
    left -= n;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    zs.avail_in = static_cast<uInt>(n);
    // The same 1 MiB chunk of zeros is fed repeatedly. Z_FINISH goes only with the last piece.
    deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
  }
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

TEST_F(HttpRequestTest, RepliesPastTheCapFailNamingAddressAndLimit) {
  // Bodies of about 64 MiB need more than the fixture's 10 s.
  client.SetTimeout(milliseconds(120000));
  const char* binary = "application/octet-stream";  // the fake server compresses no binary
  // Each path goes one step over the cap in a different way. /plain is one byte too many. /bomb is
  // a small gzip body that expands past the cap. /latin and /cp1252 are one byte under the cap raw
  // but grow past it when the non-UTF-8 bytes are read as Windows-1252.
  server.On("GET", "/plain", CannedReply(200, std::string(MaxReplyBytes + 1, '0'), binary));
  server.On("GET", "/bomb", CannedReply(200, GzipZeros(MaxReplyBytes + 1), binary)
                                .WithHeader("Content-Encoding", "gzip"));
  // Bytes that are not UTF-8, each read as a Windows-1252 character of up to three bytes:
  // the text read counts against the cap, whatever the charset says.
  std::string latin(MaxReplyBytes - 1, '\0');
  for (std::size_t i = 0; i < latin.size(); ++i) latin[i] = static_cast<char>(0x80 + i % 32);
  server.On("GET", "/latin", CannedReply(200, latin, binary));
  server.On("GET", "/cp1252", CannedReply(200, latin, "text/plain; charset=windows-1252"));
  server.On("GET", "/euros", CannedReply(200, std::string(MaxReplyBytes / 3, '\x80'), binary));
  // The cap counts decoded bytes. 67108864 / 3 = 22369621 bytes, each growing to three, gives
  // 67108863: one under the cap, so the reply is accepted.
  EXPECT_EQ(Get("/euros").Content().size(), MaxReplyBytes / 3 * 3);
  for (const char* path : {"/plain", "/bomb", "/latin", "/cp1252"}) {
    try {
      Get(path);
      ADD_FAILURE() << path << " accepted";
    } catch (const HttpError& e) {
      const std::string message = e.what();
      // The error must name the full address and the limit.
      EXPECT_NE(message.find(server.BaseUrl() + path), std::string::npos) << message;
      EXPECT_NE(message.find("64 MiB"), std::string::npos) << message;
    }
  }
}

TEST_F(HttpRequestTest, PauseFollowsEveryRequestUnlessOverridden) {
  server.On("GET", "/ping", {200, "{}"});
  client.SetPause(milliseconds(150));
  auto start = std::chrono::steady_clock::now();
  Get("/ping");
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));
  // The override is process-wide. Resetting it to nullopt restores the client's own 150 ms and
  // keeps later tests unaffected.
  HttpClient::SetPauseOverride(milliseconds(0));
  EXPECT_EQ(client.Pause(), milliseconds(0));
  HttpClient::SetPauseOverride(std::nullopt);
  EXPECT_EQ(client.Pause(), milliseconds(150));
}

}  // namespace
}  // namespace net
