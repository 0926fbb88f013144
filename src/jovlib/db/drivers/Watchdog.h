#pragma once
// Calls an action once when an armed period runs out before it is disarmed. Used to
// cancel a statement that runs past its time-out. One thread, started on first use.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace db::drivers {

class Watchdog {
 public:
  explicit Watchdog(std::function<void()> onExpire);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void Arm(int ms);
  // Stops the count; waits for an action that is running. Answers whether it fired.
  bool Disarm();

 private:
  void Run();

  std::function<void()> onExpire_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  bool armed_ = false;
  bool firing_ = false;
  bool fired_ = false;
  bool stop_ = false;
  std::chrono::steady_clock::time_point deadline_;
  // The deadline the thread waits for; empty while it waits for an arming.
  std::optional<std::chrono::steady_clock::time_point> waitingUntil_;
};

// Arms a watchdog for a scope when ms > 0; Fired() tells whether the action ran.
class WatchdogScope {
 public:
  WatchdogScope(Watchdog& dog, int ms) : dog_(ms > 0 ? &dog : nullptr) {
    if (dog_) dog_->Arm(ms);
  }
  ~WatchdogScope() { Fired(); }
  bool Fired() {
    if (dog_) fired_ = dog_->Disarm(), dog_ = nullptr;
    return fired_;
  }

 private:
  Watchdog* dog_;
  bool fired_ = false;
};

}  // namespace db::drivers
