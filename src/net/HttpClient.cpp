/*
 * Holds the HttpClient logic beyond its setters. SetProxy normalises its arguments so that a blank
 * host or a non-positive port clears both proxy fields. The pause is read through a process-wide
 * atomic override that, when set, replaces every client's own pause.
 */
#include "net/HttpClient.h"

#include <algorithm>
#include <atomic>

#include "rtl/Strings.h"

namespace net {

namespace {

// Negative: no override.
std::atomic<long long> pauseOverrideMs{-1};

}  // namespace

void HttpClient::SetProxy(std::string host, int port) {
  host = rtl::Trim(host);
  if (host.empty() || port <= 0) {
    proxyHost_.clear();
    proxyPort_ = 0;
  } else {
    proxyHost_ = std::move(host);
    proxyPort_ = port;
  }
}

HttpClient::Milliseconds HttpClient::Pause() const {
  const long long override = pauseOverrideMs.load();
  return override >= 0 ? Milliseconds(override) : pause_;
}

void HttpClient::SetPauseOverride(std::optional<Milliseconds> pause) {
  // Negative durations are clamped to 0, so a request can never store the -1 that means "no
  // override".
  pauseOverrideMs.store(pause ? std::max<long long>(0, pause->count()) : -1);
}

}  // namespace net
