/*
 * Each thread keeps a pointer to its innermost scope's stop condition. A scope saves the previous
 * pointer and restores it when destroyed, so scopes must end in the reverse order they began.
 */
#include "net/RequestAbort.h"

#include <algorithm>
#include <thread>

namespace net {

namespace {
thread_local const std::function<bool()>* tStop = nullptr;
}

const char* const RequestAbortedMessage = "Request aborted: the service is stopping";

RequestAbortScope::RequestAbortScope(std::function<bool()> stop)
    : stop_(std::move(stop)), previous_(tStop) {
  tStop = &stop_;
}

RequestAbortScope::~RequestAbortScope() {
  tStop = previous_;
}

bool RequestAborted() {
  return tStop && *tStop && (*tStop)();
}

void SleepUnlessAborted(std::chrono::milliseconds d) {
  using namespace std::chrono;
  const auto end = steady_clock::now() + d;
  // Sleeps in slices of at most 50 ms, so a stop is noticed within about that long.
  for (auto now = steady_clock::now(); now < end && !RequestAborted(); now = steady_clock::now())
    std::this_thread::sleep_for(std::min<steady_clock::duration>(end - now, milliseconds(50)));
}

}  // namespace net
