/*
 * Keeps one process-wide threshold and report callback behind a mutex. Each SlowRequestWatch
 * copies both when it is built, so a later SetSlowRequestNotice affects only watches made after
 * it. Check compares the steady-clock time since construction with the threshold and reports at
 * most once.
 */
#include "net/SlowRequestNotice.h"

#include <mutex>

namespace net {

namespace {

struct Notice {
  std::mutex mutex;
  std::chrono::milliseconds after{0};
  SlowRequestReport report;
};

// A function-local static is built on first use, so the mutex exists before any caller locks it.
Notice& Shared() {
  static Notice notice;
  return notice;
}

}  // namespace

void SetSlowRequestNotice(std::chrono::milliseconds after, SlowRequestReport report) {
  Notice& n = Shared();
  std::lock_guard lock(n.mutex);
  n.after = after;
  n.report = std::move(report);
}

std::string AddressOnly(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const size_t scheme = url.find("://");
  const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t pathStart = url.find('/', hostStart);
  const size_t at = url.substr(0, pathStart).rfind('@');
  if (at == std::string_view::npos || at < hostStart) return std::string(url);
  return std::string(url.substr(0, hostStart)) + std::string(url.substr(at + 1));
}

SlowRequestWatch::SlowRequestWatch(std::string method, std::string_view url)
    : start_(std::chrono::steady_clock::now()), method_(std::move(method)) {
  Notice& n = Shared();
  std::lock_guard lock(n.mutex);
  after_ = n.after;
  report_ = n.report;
  if (report_) address_ = AddressOnly(url);
}

void SlowRequestWatch::Check() {
  // An empty report means none was set, so Check does nothing.
  if (reported_ || !report_) return;
  const auto waited = std::chrono::steady_clock::now() - start_;
  if (waited < after_) return;
  reported_ = true;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
  report_("Aguardando há " + std::to_string(seconds) + " s a resposta de " + method_ + " " +
          address_);
}

}  // namespace net
