/*
 * Maps the five blocked control signals to service requests and waits on them.
 */
#include "servico/ControlSignals.h"

ControlSignals::ControlSignals() : signals_({SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP}) {}

std::optional<ServiceControl> ControlSignals::Control(int sig) {
  switch (sig) {
    case SIGTERM:
      return ServiceControl::Stop;
    case SIGINT:
      return ServiceControl::Shutdown;
    case SIGUSR1:
      return ServiceControl::Pause;
    case SIGUSR2:
      return ServiceControl::Continue;
    case SIGHUP:
      return ServiceControl::Hangup;
  }
  return std::nullopt;
}

ServiceControl ControlSignals::Next() {
  // Loops so that a signal with no request never ends the wait.
  for (;;)
    if (auto control = Control(signals_.Wait())) return *control;
}
