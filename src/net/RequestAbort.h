#pragma once
// Stopping a thread's requests early. While a RequestAbortScope lives on a thread, every
// request that thread sends checks the scope's stop condition before it starts and about
// once a second while it waits (libcurl's progress callback): once the condition holds,
// the request ends at once with an HttpError (RequestAbortedMessage) instead of waiting
// for its time-out. Other threads' requests are not affected.
#include <chrono>
#include <functional>

namespace net {

class RequestAbortScope {
 public:
  explicit RequestAbortScope(std::function<bool()> stop);
  ~RequestAbortScope();
  RequestAbortScope(const RequestAbortScope&) = delete;
  RequestAbortScope& operator=(const RequestAbortScope&) = delete;

 private:
  std::function<bool()> stop_;
  const std::function<bool()>* previous_;
};

// Whether the calling thread's scope asks its requests to stop.
bool RequestAborted();

// Sleeps `d`, or less when the calling thread's requests are asked to stop.
void SleepUnlessAborted(std::chrono::milliseconds d);

extern const char* const RequestAbortedMessage;

}  // namespace net
