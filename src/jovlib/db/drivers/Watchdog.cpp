#include "jovlib/db/drivers/Watchdog.h"

namespace db::drivers {

Watchdog::Watchdog(std::function<void()> onExpire) : onExpire_(std::move(onExpire)) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// The thread is woken only when it must wait less than it does: arming for every
// statement then costs no switch to the thread and back.
void Watchdog::Arm(int ms) {
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  armed_ = true;
  fired_ = false;
  if (!waitingUntil_ || deadline_ < *waitingUntil_) cv_.notify_all();
}

// The thread is left asleep: it finds the watchdog disarmed when it wakes.
bool Watchdog::Disarm() {
  std::unique_lock lock(mutex_);
  armed_ = false;
  cv_.wait(lock, [this] { return !firing_; });
  return fired_;
}

void Watchdog::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (!armed_) {
      waitingUntil_.reset();
      cv_.wait(lock);
      continue;
    }
    waitingUntil_ = deadline_;
    if (cv_.wait_until(lock, deadline_) != std::cv_status::timeout || !armed_ || stop_) continue;
    if (std::chrono::steady_clock::now() < deadline_) continue;
    armed_ = false;
    fired_ = firing_ = true;
    lock.unlock();
    onExpire_();
    lock.lock();
    firing_ = false;
    cv_.notify_all();
  }
}

}  // namespace db::drivers
