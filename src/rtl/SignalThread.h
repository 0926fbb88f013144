#pragma once
// A thread that takes blocked signals as they come and hands each to a callback, until the
// callback answers true or the object is destroyed.
#include <atomic>
#include <functional>
#include <thread>

#include "rtl/BlockedSignals.h"

namespace rtl {

class SignalThread {
 public:
  SignalThread(BlockedSignals& blocked, std::function<bool(int)> onSignal);
  ~SignalThread();
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace rtl
