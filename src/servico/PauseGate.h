#pragma once
// Cooperative control of the worker thread: a pause takes effect only where the worker
// asks for it (its safe points), never inside a statement or a request.
//
// Safe points are WaitWhilePaused() and Sleep(). The worker calls them between cycles
// and in its wait; a pass calls WaitWhilePaused() between its steps (the worker hands
// it in through TProcJovECommerce::SetPauseCheck). Terminated() is also the pass's stop
// check between steps and the stop condition of the worker's requests.
#include <chrono>
#include <condition_variable>
#include <mutex>

class PauseGate {
 public:
  void Pause();
  void Continue();
  // Sets the terminate flag and releases every waiter, paused or sleeping.
  void Terminate();

  bool Paused() const;
  bool Terminated() const;

  // Blocks while paused and not terminated.
  void WaitWhilePaused();
  // Sleeps `d` unless terminated meanwhile; then waits while paused. Answers false
  // when terminated.
  bool Sleep(std::chrono::milliseconds d);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool paused_ = false;
  bool terminated_ = false;
};
