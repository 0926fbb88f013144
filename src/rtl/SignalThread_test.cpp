/*
 * Checks SignalThread against real signals sent to the test's own process. The first test waits on
 * the condition variable after each kill, so SIGUSR1 is seen before SIGUSR2 is sent. The
 * callback's true answer for SIGUSR2 then ends the thread before the destructor runs. The second
 * test destroys the object at once and expects the callback never to be called.
 */
#include "rtl/SignalThread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

TEST(SignalThread, HandsEachSignalOverUntilTheCallbackAnswersTrue) {
  rtl::BlockedSignals blocked{SIGUSR1, SIGUSR2};
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> vistos;
  {
    rtl::SignalThread t(blocked, [&](int sig) {
      std::lock_guard lock(m);
      vistos.push_back(sig);
      cv.notify_all();
      return sig == SIGUSR2;
    });
    kill(getpid(), SIGUSR1);
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return vistos.size() == 1; });
    }
    kill(getpid(), SIGUSR2);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return vistos.size() == 2; });
  }
  EXPECT_EQ(vistos, (std::vector<int>{SIGUSR1, SIGUSR2}));
}

// Destroyed with no signal ever sent: the thread is woken, not left waiting for one.
TEST(SignalThread, EndsWithoutASignal) {
  rtl::BlockedSignals blocked{SIGUSR1};
  bool chamado = false;
  { rtl::SignalThread t(blocked, [&](int) { return chamado = true; }); }
  EXPECT_FALSE(chamado);
}

}  // namespace
