#include "servico/ControlSignals.h"

#include <pthread.h>

ControlSignals::ControlSignals() {
  sigemptyset(&set_);
  for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP}) sigaddset(&set_, sig);
  pthread_sigmask(SIG_BLOCK, &set_, &previous_);
}

ControlSignals::~ControlSignals() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

ServiceControl ControlSignals::Next() {
  for (;;) {
    int sig = 0;
    if (sigwait(&set_, &sig) != 0) continue;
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
  }
}
