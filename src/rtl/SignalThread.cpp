/*
 * Runs a thread that waits on two descriptors, a signalfd over the blocked set and an eventfd, and
 * passes each signal it reads to the callback. The thread stops when the callback answers true,
 * when poll fails with anything but EINTR, or when the destructor writes the eventfd before
 * joining.
 */
#include "rtl/SignalThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace rtl {

namespace {

int Checked(int fd, const char* what) {
  if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
  return fd;
}

}  // namespace

// thread_ is declared after both descriptors, so they are open before Run starts using them.
SignalThread::SignalThread(BlockedSignals& blocked, std::function<bool(int)> onSignal)
    : signals_(Checked(signalfd(-1, &blocked.Set(), SFD_CLOEXEC), "signalfd")),
      wake_(Checked(eventfd(0, EFD_CLOEXEC), "eventfd")),
      thread_([this, onSignal = std::move(onSignal)] { Run(onSignal); }) {}

void SignalThread::Run(const std::function<bool(int)>& onSignal) const {
  pollfd fds[2] = {{signals_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake descriptor is tested first, so destruction ends the thread even while signals are
    // still pending.
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    signalfd_siginfo info{};
    if (read(signals_.Get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    if (onSignal(static_cast<int>(info.ssi_signo))) return;
  }
}

SignalThread::~SignalThread() {
  const std::uint64_t um = 1;
  if (write(wake_.Get(), &um, sizeof um) < 0) {
    // An eventfd write only fails on overflow, which one write cannot reach.
  }
  thread_.join();
}

}  // namespace rtl
