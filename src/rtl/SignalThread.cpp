#include "rtl/SignalThread.h"

namespace rtl {

SignalThread::SignalThread(BlockedSignals& blocked, std::function<bool(int)> onSignal)
    : thread_([this, &blocked, onSignal = std::move(onSignal)] {
        while (!done_) {
          // A short wait, so that the destructor is not kept waiting for a signal.
          const int sig = blocked.Wait(std::chrono::milliseconds(200));
          if (sig != 0 && onSignal(sig)) return;
        }
      }) {}

SignalThread::~SignalThread() {
  done_ = true;
  thread_.join();
}

}  // namespace rtl
