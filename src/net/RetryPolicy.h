#pragma once
// Retrying a request the server asked to be repeated later: 429 (too many requests) and
// 503 (unavailable). The wait is the reply's Retry-After (seconds or an HTTP date), or a
// short default without one; every wait is taken from a budget shared by the requests of
// one pass, so a store that keeps answering 429 cannot hold the pass for long. Any other
// failure is the caller's to judge: it is never repeated here.
#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace net {

class HttpResponse;

class RetryBudget {
 public:
  using Milliseconds = std::chrono::milliseconds;

  // `total`: all the waiting the pass may do; `maxTries`: repetitions of one request.
  explicit RetryBudget(Milliseconds total = std::chrono::minutes(2), int maxTries = 3,
                       Milliseconds defaultWait = std::chrono::seconds(2));

  // The wait before repeating a request that got `response` on try `attempt` (1 on the
  // first repetition); nullopt when it is not to be repeated. A granted wait is spent.
  std::optional<Milliseconds> Grant(const HttpResponse& response, int attempt);
  Milliseconds Remaining() const;

  // Platforms that announce the wait elsewhere (in the reply's body) read it here; nullopt
  // falls back to Retry-After or the default. `maxTries`: repetitions of one request.
  using WaitReader = std::function<std::optional<Milliseconds>(const HttpResponse&)>;
  void SetWaitReader(WaitReader reader, int maxTries);

  // Tests and benchmarks wait this long instead (the budget is charged the full wait).
  static void SetSleepOverride(std::optional<Milliseconds> wait);
  static Milliseconds SleepFor(Milliseconds wanted);

 private:
  mutable std::mutex mutex_;
  Milliseconds remaining_;
  int maxTries_;
  Milliseconds defaultWait_;
  WaitReader reader_;
};

// Retry-After as a wait from `now`: delta-seconds or an IMF-fixdate; nullopt when absent
// or unreadable. A date in the past is a wait of zero.
std::optional<std::chrono::milliseconds> ParseRetryAfter(std::string_view value, std::time_t now);

bool IsRetryableStatus(int status);

}  // namespace net
