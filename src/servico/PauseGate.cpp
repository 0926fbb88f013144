/*
 * Keeps paused_ and terminated_ under one mutex with one condition variable. Continue and
 * Terminate notify after unlocking, and each waiter rechecks its predicate.
 */
#include "servico/PauseGate.h"

void PauseGate::Pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void PauseGate::Continue() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  changed_.notify_all();
}

void PauseGate::Terminate() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  changed_.notify_all();
}

bool PauseGate::Paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool PauseGate::Terminated() const {
  std::lock_guard lock(mutex_);
  return terminated_;
}

void PauseGate::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !paused_ || terminated_; });
}

bool PauseGate::Sleep(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  // A Continue during the sleep does not shorten it; only Terminate ends it early. A pause that
  // arrives meanwhile holds the caller at the second wait.
  changed_.wait_for(lock, d, [this] { return terminated_; });
  changed_.wait(lock, [this] { return !paused_ || terminated_; });
  return !terminated_;
}
