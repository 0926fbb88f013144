/*
 * The constructor fills set_ and blocks it with pthread_sigmask, saving the old mask in previous_,
 * which the destructor restores. Both Wait overloads take signals only from set_, by sigwait or
 * sigtimedwait.
 */
#include "rtl/BlockedSignals.h"

#include <pthread.h>

#include <cerrno>

namespace rtl {

BlockedSignals::BlockedSignals(std::initializer_list<int> sigs) {
  sigemptyset(&set_);
  for (int sig : sigs) sigaddset(&set_, sig);
  pthread_sigmask(SIG_BLOCK, &set_, &previous_);
}

BlockedSignals::~BlockedSignals() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int BlockedSignals::Wait() {
  for (;;) {
    int sig = 0;
    // On a nonzero return, sigwait is called again.
    if (sigwait(&set_, &sig) == 0) return sig;
  }
}

int BlockedSignals::Wait(std::chrono::milliseconds limit) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(limit);
  const timespec espera{static_cast<time_t>(s.count()),
                        static_cast<long>((limit - s).count() * 1000000)};
  for (;;) {
    int sig = sigtimedwait(&set_, nullptr, &espera);
    if (sig > 0) return sig;
    // A timeout returns 0. EINTR starts a new wait with the full limit.
    if (errno != EINTR) return 0;
  }
}

}  // namespace rtl
