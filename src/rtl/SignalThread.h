#pragma once
// A thread that takes blocked signals as they come and hands each to a callback, until the
// callback answers true or the object is destroyed. It sleeps until a signal comes or the
// destructor wakes it: no polling, so an exit is never kept waiting.
#include <functional>
#include <thread>

#include "rtl/BlockedSignals.h"
#include "rtl/UniqueFd.h"

namespace rtl {

class SignalThread {
 public:
  SignalThread(BlockedSignals& blocked, std::function<bool(int)> onSignal);
  ~SignalThread();
  SignalThread(const SignalThread&) = delete;
  SignalThread& operator=(const SignalThread&) = delete;

 private:
  void Run(const std::function<bool(int)>& onSignal) const;

  UniqueFd signals_;  // signalfd over the blocked set
  UniqueFd wake_;     // eventfd the destructor writes
  std::thread thread_;
};

}  // namespace rtl
