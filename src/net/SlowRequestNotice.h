#pragma once
// A line about a request still waiting for its reply. Once a notice is set, every request
// that has had no complete reply after `after` reports, once, the method and the address
// it waits on (without query or user information, which may carry credentials).
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace net {

using SlowRequestReport = std::function<void(const std::string& message)>;

// Process-wide; an empty `report` turns the notice off.
void SetSlowRequestNotice(std::chrono::milliseconds after, SlowRequestReport report);

// `url` without its query, fragment and user information.
std::string AddressOnly(std::string_view url);

// One request's watch, checked from libcurl's progress callback.
class SlowRequestWatch {
 public:
  SlowRequestWatch(std::string method, std::string_view url);
  void Check();

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::milliseconds after_{0};
  SlowRequestReport report_;
  std::string method_;
  std::string address_;
  bool reported_ = false;
};

}  // namespace net
