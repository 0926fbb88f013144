#pragma once
// The service's control requests as signals: SIGTERM stop, SIGINT shutdown, SIGUSR1
// pause, SIGUSR2 continue, SIGHUP hangup (logged, no effect). Construct it before starting any
// thread: the signals are blocked in the calling thread and in every thread started afterwards, and
// only Next() takes them.
#include <signal.h>

#include "servico/TJovServECommerce.h"

class ControlSignals {
 public:
  ControlSignals();
  ~ControlSignals();
  ControlSignals(const ControlSignals&) = delete;
  ControlSignals& operator=(const ControlSignals&) = delete;

  // Waits for the next control signal.
  ServiceControl Next();

 private:
  sigset_t set_;
  sigset_t previous_;
};
