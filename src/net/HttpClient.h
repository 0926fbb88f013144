#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/Authenticators.h"
#include "net/RetryPolicy.h"

namespace net {

// What every request of one connection shares: base address, credentials,
// proxy, time-outs and the pause after each request.
class HttpClient {
 public:
  using Milliseconds = std::chrono::milliseconds;

  HttpClient() = default;
  explicit HttpClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

  void SetBaseUrl(std::string url) { baseUrl_ = std::move(url); }
  const std::string& BaseUrl() const { return baseUrl_; }

  void SetAuthenticator(std::shared_ptr<const Authenticator> authenticator) {
    authenticator_ = std::move(authenticator);
  }
  const Authenticator* GetAuthenticator() const { return authenticator_.get(); }

  // A blank host or a port of 0 or less means no proxy (the environment's
  // proxy variables are ignored either way).
  void SetProxy(std::string host, int port);
  bool HasProxy() const { return !proxyHost_.empty(); }
  const std::string& ProxyHost() const { return proxyHost_; }
  int ProxyPort() const { return proxyPort_; }

  void SetConnectTimeout(Milliseconds t) { connectTimeout_ = t; }
  Milliseconds ConnectTimeout() const { return connectTimeout_; }
  // Whole exchange, from connecting to the last byte of the reply.
  void SetTimeout(Milliseconds t) { timeout_ = t; }
  Milliseconds Timeout() const { return timeout_; }

  // Fixed wait after every completed request, to spare the platform.
  void SetPause(Milliseconds pause) { pause_ = pause; }
  // The pause in effect: the process-wide override when one is set.
  Milliseconds Pause() const;
  // Replaces every client's pause (tests set it to 0); nullopt restores them.
  static void SetPauseOverride(std::optional<Milliseconds> pause);

  // Repeats of 429 and 503 replies draw on this budget; none without one.
  void SetRetryBudget(std::shared_ptr<RetryBudget> budget) { retryBudget_ = std::move(budget); }
  RetryBudget* GetRetryBudget() const { return retryBudget_.get(); }

 private:
  std::string baseUrl_;
  std::shared_ptr<const Authenticator> authenticator_;
  std::string proxyHost_;
  int proxyPort_ = 0;
  Milliseconds connectTimeout_{30000};
  Milliseconds timeout_{120000};
  Milliseconds pause_{0};
  std::shared_ptr<RetryBudget> retryBudget_;
};

}  // namespace net
