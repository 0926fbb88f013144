/*
 * Tests Retry-After parsing and HttpClient's retry loop against a FakePlatformServer that replays
 * a fixed sequence of replies. The fixture sets the process-wide sleep override to zero, so
 * retries do not really wait, while budgets are still charged. It resets the override when the
 * test ends.
 */
#include "net/RetryPolicy.h"

#include <gtest/gtest.h>

#include "fakes/FakePlatformServer.h"
#include "net/HttpClient.h"
#include "net/HttpRequest.h"

namespace net {
namespace {

using fakes::CannedReply;
using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RetryAfter, DeltaSecondsAndDates) {
  const std::time_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(ParseRetryAfter("120", now), seconds(120));
  EXPECT_EQ(ParseRetryAfter(" 0 ", now), seconds(0));
  EXPECT_EQ(ParseRetryAfter("Sun, 06 Nov 1994 08:50:07 GMT", now), seconds(30));
  EXPECT_EQ(ParseRetryAfter("Sun, 06 Nov 1994 08:00:00 GMT", now), seconds(0));  // past
  EXPECT_EQ(ParseRetryAfter("99999999999", now), seconds(24 * 3600));
  // "-5" has neither a leading digit nor a comma, and "Foo" is no month; each gives nullopt.
  for (const char* bad : {"", "soon", "-5", "12abc", "Sun, 06 Foo 1994 08:50:07 GMT", "1.5"})
    EXPECT_EQ(ParseRetryAfter(bad, now), std::nullopt) << bad;
}

class Repeticao : public ::testing::Test {
 protected:
  Repeticao() : client(server.BaseUrl()) {
    // The override is static, so it also covers the clients built inside a test, such as those of
    // the case table below.
    RetryBudget::SetSleepOverride(milliseconds(0));
    client.SetTimeout(milliseconds(10000));
  }
  ~Repeticao() override { RetryBudget::SetSleepOverride(std::nullopt); }
  int Get() {
    request.SetMethod(HttpMethod::Get);
    request.SetResource("/orders");
    return request.Execute().StatusCode();
  }
  fakes::FakePlatformServer server;
  HttpClient client;
  HttpRequest request{client};
};

TEST_F(Repeticao, TooManyRequestsAndUnavailableAreRepeatedAfterTheAskedWait) {
  auto budget = std::make_shared<RetryBudget>(seconds(60));
  client.SetRetryBudget(budget);
  server.OnSequence(
      "GET", "/orders",
      {CannedReply(429, "{}").WithHeader("Retry-After", "5"),
       CannedReply(503, "{}").WithHeader("Retry-After", "10"), CannedReply(200, "[]")});
  EXPECT_EQ(Get(), 200);
  EXPECT_EQ(server.Requests().size(), 3u);
  // 60 seconds less the asked 5 and 10 leaves 45.
  EXPECT_EQ(budget->Remaining(), seconds(45));
}

TEST_F(Repeticao, AWaitAnnouncedInTheBodyWinsAndStillDrawsOnTheBudget) {
  auto budget = std::make_shared<RetryBudget>(seconds(10));
  budget->SetWaitReader(
      [](const HttpResponse& r) -> std::optional<milliseconds> {
        // A "{}" body makes the reader decline, so that wait comes from Retry-After; otherwise the
        // body's number overrides Retry-After.
        if (r.Content() == "{}") return std::nullopt;  // none announced: Retry-After
        return seconds(std::stoi(r.Content()));
      },
      5);
  client.SetRetryBudget(budget);
  server.OnSequence("GET", "/orders",
                    {CannedReply(429, "3").WithHeader("Retry-After", "1"),
                     CannedReply(429, "{}").WithHeader("Retry-After", "2"), CannedReply(429, "4"),
                     CannedReply(429, "4"), CannedReply(200, "[]")});
  // 3 + 2 + 4 seconds fit; the next 4 do not: the 429 is the answer.
  EXPECT_EQ(Get(), 429);
  EXPECT_EQ(server.Requests().size(), 4u);
  // 10 less 3, 2 and 4 leaves 1; the fourth 429 asked for 4 and was refused without charge, well
  // before maxTries 5.
  EXPECT_EQ(budget->Remaining(), seconds(1));
}

TEST_F(Repeticao, OtherFailuresAndExhaustedBudgetsAreNotRepeated) {
  struct Caso {
    std::vector<CannedReply> replies;
    milliseconds budget;
    int status;
    std::size_t requests;
  };
  // Each case gives the replies in order, the budget, the final status and how many requests reach
  // the server.
  const Caso casos[] = {
      {{CannedReply(500, "{}"), CannedReply(200, "[]")}, seconds(60), 500, 1},
      {{CannedReply(404, "{}"), CannedReply(200, "[]")}, seconds(60), 404, 1},
      // The asked wait does not fit in what is left of the pass's budget.
      {{CannedReply(429, "{}").WithHeader("Retry-After", "30"), CannedReply(200, "[]")},
       seconds(20),
       429,
       1},
      // Three repetitions at most.
      {{CannedReply(503, "{}"), CannedReply(503, "{}"), CannedReply(503, "{}"),
        CannedReply(503, "{}"), CannedReply(200, "[]")},
       seconds(60),
       503,
       4},
  };
  // In the 503 case no Retry-After is sent, so each repetition takes the default 2 seconds, 6 of
  // 60 in all; the fourth repetition exceeds maxTries.
  for (const auto& c : casos) {
    fakes::FakePlatformServer s;
    HttpClient cl(s.BaseUrl());
    cl.SetRetryBudget(std::make_shared<RetryBudget>(c.budget));
    HttpRequest r(cl);
    s.OnSequence("GET", "/orders", c.replies);
    r.SetResource("/orders");
    EXPECT_EQ(r.Execute().StatusCode(), c.status);
    EXPECT_EQ(s.Requests().size(), c.requests);
  }
}

TEST_F(Repeticao, WithoutABudgetNothingIsRepeated) {
  server.OnSequence("GET", "/orders", {CannedReply(429, "{}"), CannedReply(200, "[]")});
  // A client with no budget returns the first 429 as it is.
  EXPECT_EQ(Get(), 429);
  EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace net
