#pragma once
// Signals taken by waiting for them, never by a handler. The constructor blocks them in the
// calling thread, and so in every thread started from it afterwards (construct it before
// any thread, libraries' own included): a handler a library installs for them (fbclient
// does for SIGINT and SIGTERM) then never runs, and only Wait() takes them.
#include <signal.h>

#include <chrono>
#include <initializer_list>

namespace rtl {

class BlockedSignals {
 public:
  explicit BlockedSignals(std::initializer_list<int> sigs);
  ~BlockedSignals();
  BlockedSignals(const BlockedSignals&) = delete;
  BlockedSignals& operator=(const BlockedSignals&) = delete;

  // The next of the signals; waits without end.
  int Wait();
  // The next of the signals, or 0 when none came within `limit`.
  int Wait(std::chrono::milliseconds limit);
  const sigset_t& Set() const { return set_; }

 private:
  sigset_t set_;
  sigset_t previous_;
};

}  // namespace rtl
