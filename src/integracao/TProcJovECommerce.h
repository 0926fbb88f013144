#pragma once
// Base class of every platform connector: it fixes the sequence of one pass and the
// connectors fill in the steps. Every step answers true or false; the first false ends
// the pass.
#include <functional>

class TProcJovECommerce {
 public:
  TProcJovECommerce() = default;
  virtual ~TProcJovECommerce();
  TProcJovECommerce(const TProcJovECommerce&) = delete;
  TProcJovECommerce& operator=(const TProcJovECommerce&) = delete;

  // Runs one complete pass; true when it ended without problems.
  bool Executa();

  // Called between the steps of a pass: the worker hands in its pause gate here so that
  // a pause takes effect at the next step boundary, never inside a step.
  void SetPauseCheck(std::function<void()> check) { pauseCheck_ = std::move(check); }

 protected:
  virtual bool ConectaEndereco() = 0;
  virtual bool BuscaDados() = 0;
  virtual bool CarregaCDS() = 0;

  // A safe point: blocks while the service is paused.
  void PauseCheck() const;

 private:
  std::function<void()> pauseCheck_;
};
