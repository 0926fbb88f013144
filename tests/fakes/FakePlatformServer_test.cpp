/*
 * Drives the fake server through an httplib client on its real port. The tests check routing by
 * method and pattern with the latest route first, and recording with decoded queries and
 * case-insensitive headers. They also check sequences that repeat their last reply, responders
 * that read the query, and credential checks including open routes.
 */
#include "fakes/FakePlatformServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace fakes {
namespace {

// 42.json is added later, so it wins over {id}. "/orders/7/x.json" fails because {id} stops at
// '/', POST has no route and gets 404, and "*" spans slashes.
TEST(FakePlatformServer, RoutesByMethodAndPatternLatestFirst) {
  FakePlatformServer server;
  server.On("GET", "/orders/{id}.json", {200, R"({"order":{}})"});
  server.On("GET", "/orders/42.json", {404, R"({"errors":"Not Found"})"});
  server.On("GET", "/files/*", {200, "any"});
  httplib::Client http("127.0.0.1", server.Port());
  EXPECT_EQ(http.Get("/orders/7.json")->status, 200);
  EXPECT_EQ(http.Get("/orders/42.json")->status, 404);
  EXPECT_EQ(http.Get("/orders/7/x.json")->status, 404);
  EXPECT_EQ(http.Post("/orders/7.json", "", "application/json")->status, 404);
  EXPECT_EQ(http.Get("/files/a/b.txt")->body, "any");
}

// The unrouted GET is still recorded. After ClearRequests, LastRequest has nothing to return and
// throws.
TEST(FakePlatformServer, RecordsEveryRequest) {
  FakePlatformServer server;
  server.On("POST", "/customers", {201, "{}"});
  httplib::Client http("127.0.0.1", server.Port());
  http.Post("/customers?token=a%20b&x=1", {{"X-Trace", "t1"}}, R"({"a":1})", "application/json");
  http.Get("/nothing");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/customers");
  EXPECT_EQ(requests[0].target, "/customers?token=a%20b&x=1");
  EXPECT_EQ(requests[0].query, (HeaderList{{"token", "a b"}, {"x", "1"}}));
  EXPECT_EQ(requests[0].Header("x-trace"), "t1");
  EXPECT_EQ(requests[0].body, R"({"a":1})");
  EXPECT_EQ(requests[1].path, "/nothing");
  server.ClearRequests();
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_THROW(server.LastRequest(), std::logic_error);
}

// The third request gets the last reply again.
TEST(FakePlatformServer, SequenceRepeatsItsLastReply) {
  FakePlatformServer server;
  server.OnSequence("GET", "/orders", {{200, "[1,2]"}, {200, "[3]"}});
  httplib::Client http("127.0.0.1", server.Port());
  EXPECT_EQ(http.Get("/orders")->body, "[1,2]");
  EXPECT_EQ(http.Get("/orders")->body, "[3]");
  EXPECT_EQ(http.Get("/orders")->body, "[3]");
}

// The "/orders" and "/orders/{id}" patterns never match the same path, since the query is not part
// of the path, so order does not matter here.
TEST(FakePlatformServer, AResponderAnswersFromTheRequest) {
  FakePlatformServer server;
  server.OnRequest("GET", "/orders", [](const RecordedRequest& r) {
    return CannedReply(200, "[" + r.Query("page") + "]").WithHeader("X-Page", r.Query("page"));
  });
  server.On("GET", "/orders/{id}", {200, "{}"});
  httplib::Client http("127.0.0.1", server.Port());
  const auto pagina = http.Get("/orders?page=3");
  EXPECT_EQ(pagina->body, "[3]");
  EXPECT_EQ(pagina->get_header_value("X-Page"), "3");
  EXPECT_EQ(http.Get("/orders?page=4")->body, "[4]");
  EXPECT_EQ(http.Get("/orders/9")->body, "{}");
  EXPECT_EQ(server.RequestCount(), 3u);
}

// ExpectQueryToken replaces Basic, so the client's basic-auth header no longer matters.
TEST(FakePlatformServer, CredentialsAreChecked) {
  FakePlatformServer server;
  server.On("GET", "/ping", {200, "{}"});
  httplib::Client http("127.0.0.1", server.Port());
  server.ExpectBasic("u", "p");
  EXPECT_EQ(http.Get("/ping")->status, 401);
  http.set_basic_auth("u", "p");
  EXPECT_EQ(http.Get("/ping")->status, 200);
  server.ExpectQueryToken("token", "t");
  EXPECT_EQ(http.Get("/ping?token=x")->status, 401);
  EXPECT_EQ(http.Get("/ping?token=t")->status, 200);
}

// Only POST is opened; GET on the same path still needs the bearer token.
TEST(FakePlatformServer, AnOpenRouteNeedsNoCredentials) {
  FakePlatformServer server;
  server.On("POST", "/auth/token", {200, R"({"access_token":"t"})"});
  server.On("GET", "/auth/token", {200, "{}"});
  server.ExpectBearer("t");
  server.OpenRoute("POST", "/auth/token");
  httplib::Client http("127.0.0.1", server.Port());
  EXPECT_EQ(http.Post("/auth/token", "{}", "application/json")->status, 200);
  EXPECT_EQ(http.Get("/auth/token")->status, 401);
}

}  // namespace
}  // namespace fakes
