#pragma once
// The service's control requests as signals: SIGTERM stop, SIGINT shutdown, SIGUSR1
// pause, SIGUSR2 continue, SIGHUP hangup (logged, no effect). Construct it before starting any
// thread: the signals are blocked in the calling thread and in every thread started afterwards, and
// only Next() (or a thread on Blocked()) takes them.
#include <optional>

#include "rtl/BlockedSignals.h"
#include "servico/TJovServECommerce.h"

class ControlSignals {
 public:
  ControlSignals();

  // Waits for the next control signal.
  ServiceControl Next();
  rtl::BlockedSignals& Blocked() { return signals_; }
  // The request a signal makes.
  static std::optional<ServiceControl> Control(int sig);

 private:
  rtl::BlockedSignals signals_;
};
