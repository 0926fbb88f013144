#pragma once
// The service object of jovsync: its name as the service manager knows it, and the
// handlers of start, stop, shutdown, pause and continue, which drive the worker thread.
// The log writer and memory report it shares with the worker and the connectors are
// integracao's (LogServico.h).
#include <functional>
#include <memory>
#include <string>

#include "servico/ServiceManagerBackend.h"
#include "servico/TTECommerce.h"

// Hangup (SIGHUP) is logged and ignored: the settings are read at every pass.
enum class ServiceControl { Stop, Shutdown, Pause, Continue, Hangup };

struct ServiceSetup {
  ConnectorFactory conectores = CriaConector;
  WorkerTiming timing;
  std::function<std::unique_ptr<ServiceManagerBackend>()> serviceManager = MakeSystemdBackend;
  // The program's path as its service registration names it; empty: this executable.
  std::string executablePath;
  // Called by the worker when the settings it read at start allow no pass.
  std::function<void()> aoFalharConfiguracao;
};

class TJovServECommerce {
 public:
  explicit TJovServECommerce(ServiceSetup setup = {});
  ~TJovServECommerce();
  TJovServECommerce(const TJovServECommerce&) = delete;
  TJovServECommerce& operator=(const TJovServECommerce&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& DisplayName() const { return displayName_; }

  void ServiceCreate() { BuscaInstanciaServico(); }
  bool ServiceStart();
  bool ServiceStop() { return StopThread(); }
  void ServiceShutdown() { StopThread(); }
  // Pausing asks the worker to hold at its next safe point; it does not wait for it.
  bool ServicePause();
  bool ServiceContinue();
  // Answers control requests until a stop or shutdown has been handled.
  void ServiceExecute(const std::function<ServiceControl()>& nextControl);

  // Takes the name and display name of the service whose program is this executable.
  void BuscaInstanciaServico();
  bool StartThread();
  bool StopThread();

  TTECommerce* Worker() { return worker_.get(); }

 private:
  ServiceSetup setup_;
  std::string name_ = "JovServECommerce";
  std::string displayName_ = "JovServicoECommerce";
  std::unique_ptr<TTECommerce> worker_;
};

// This program's own path (/proc/self/exe).
std::string OwnExecutablePath();
