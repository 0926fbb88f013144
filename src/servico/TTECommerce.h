#pragma once
// The worker thread: after a start delay it reads the platform number and the interval
// once, then runs one cycle per interval (log lines, the connector's pass, memory trim)
// until it is terminated. Pause is cooperative (see PauseGate). A stop ends the wait at
// once, aborts the request a pass is waiting on and lets the pass run no further step,
// so the pass ends failed without writing what it had not written yet.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "rtl/DateTime.h"
#include "servico/ConnectorFactory.h"
#include "servico/PauseGate.h"

struct WorkerTiming {
  std::chrono::milliseconds startDelay{30000};
  // How often the wait between cycles looks at the clock (rtl::Now, replaceable by
  // rtl::SetClock).
  std::chrono::milliseconds tick{1000};
};

// Busy: the pass did nothing because another pass held its lock.
enum class CycleResult { NoConnector, Succeeded, Failed, Busy };

class TTECommerce {
 public:
  explicit TTECommerce(ConnectorFactory factory = CriaConector, WorkerTiming timing = {});
  // Terminates the thread and waits for it.
  ~TTECommerce();
  TTECommerce(const TTECommerce&) = delete;
  TTECommerce& operator=(const TTECommerce&) = delete;

  // Starts the thread (once); answers whether it runs.
  bool Resume();
  void Terminate() { gate_.Terminate(); }
  void WaitFor();
  bool Started() const { return thread_.joinable(); }
  bool Finished() const { return finished_; }
  PauseGate& Gate() { return gate_; }

  // The shortest interval between pass starts, in minutes.
  static constexpr int kMinutoMinimo = 1;

  // Platform number and interval from the settings file, with their defaults. A missing
  // settings file or a platform number that is no number or out of range is a settings
  // error: no pass runs. An interval below the minimum (or no number) is logged and the
  // minimum is used.
  void LeConfiguracao();
  int Opcao() const { return FOpcao; }
  // The settings error LeConfiguracao found (empty: none), naming the file or key at fault.
  const std::string& ErroConfiguracao() const { return erroConfiguracao_; }
  // Called once by the worker thread when the settings it read at start allow no pass.
  void SetAoFalharConfiguracao(std::function<void()> f) { aoFalharConfiguracao_ = std::move(f); }
  int Minuto() const { return FiMinuto; }
  // One cycle for the platform read by LeConfiguracao.
  CycleResult RunCycle();

 private:
  void Execute();
  // The postal-code service of the pass ([Outros] ConsultaCEP): an address, "N" for none,
  // the public service when missing. Read at every cycle, as the connector's settings.
  void LeConsultaCEP();
  CycleResult RunConnector();
  void WaitUntil(rtl::TDateTime deadline);

  ConnectorFactory factory_;
  WorkerTiming timing_;
  PauseGate gate_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  int FiMinuto = kMinutoMinimo;
  int FOpcao = 0;
  std::string erroConfiguracao_;
  std::function<void()> aoFalharConfiguracao_;
};
