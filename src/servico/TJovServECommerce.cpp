/*
 * Implements the service object. On create it looks up its own registration by executable path to
 * take the service's names. Start builds a TTECommerce worker and resumes it; stop terminates and
 * joins it; pause and continue toggle the worker's gate. worker_ is non-null from a start until
 * the next stop. ServiceExecute feeds control requests to these handlers until a stop or shutdown.
 */
#include "servico/TJovServECommerce.h"

#include <exception>
#include <filesystem>

#include "integracao/LogServico.h"
#include "servico/TServiceManager.h"

using integracao::LogServico;

// With the error_code overload, a failed read returns an empty path instead of throwing.
std::string OwnExecutablePath() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

TJovServECommerce::TJovServECommerce(ServiceSetup setup) : setup_(std::move(setup)) {
  if (setup_.executablePath.empty()) setup_.executablePath = OwnExecutablePath();
}

TJovServECommerce::~TJovServECommerce() {
  StopThread();
}

// A fresh manager is used for each lookup. Its destructor deactivates it, so no connection
// outlives this call.
void TJovServECommerce::BuscaInstanciaServico() {
  try {
    TServiceManager manager(setup_.serviceManager());
    manager.SetActive(true);
    TServiceInfo& own = manager.GetBinaryPathByName(setup_.executablePath);
    name_ = own.ServiceName();
    displayName_ = own.DisplayName();
  } catch (...) {
    // Not registered, or no service manager: the default names stay.
  }
}

bool TJovServECommerce::ServiceStart() {
  bool started = StartThread();
  // A failed start clears any half-built worker, because StartThread refuses to run while worker_
  // is set.
  if (!started) StopThread();
  return started;
}

bool TJovServECommerce::StartThread() {
  // Only one worker at a time: a second start returns false and leaves the existing worker as it
  // is.
  if (worker_) return false;
  try {
    LogServico("Criando Thread do E-Commerce", "I");
    worker_ = std::make_unique<TTECommerce>(setup_.conectores, setup_.timing);
    worker_->SetAoFalharConfiguracao(setup_.aoFalharConfiguracao);
    // The worker stays assigned even when Resume returns false; ServiceStart then removes it.
    return worker_->Resume();
  } catch (const std::exception& e) {
    LogServico(std::string(" StartThread(1) ") + e.what(), "E");
    return false;
  }
}

bool TJovServECommerce::StopThread() {
  // No worker counts as already stopped, so a repeated stop succeeds.
  if (!worker_) return true;
  try {
    LogServico("Parando Thread da E-Commerce", "I");
    worker_->Terminate();
    // Terminate only asks the worker to stop; WaitFor joins it before the object is destroyed.
    worker_->WaitFor();
    worker_.reset();
    return true;
  } catch (const std::exception& e) {
    LogServico(std::string("StopThread(1) ") + e.what(), "E");
    return false;
  }
}

bool TJovServECommerce::ServicePause() {
  // Pausing twice returns false the second time and logs nothing.
  if (!worker_ || worker_->Gate().Paused()) return false;
  LogServico("Pausando Thread do E-Commerce", "I");
  worker_->Gate().Pause();
  return true;
}

bool TJovServECommerce::ServiceContinue() {
  if (!worker_) return false;
  // Continuing an unpaused worker succeeds without logging.
  if (worker_->Gate().Paused()) {
    LogServico("Continuando Thread do E-Commerce", "I");
    worker_->Gate().Continue();
  }
  return true;
}

// Pause, Continue and Hangup keep the loop going; Stop and Shutdown return after their handler has
// run.
void TJovServECommerce::ServiceExecute(const std::function<ServiceControl()>& nextControl) {
  for (;;) {
    switch (nextControl()) {
      case ServiceControl::Pause:
        ServicePause();
        break;
      case ServiceControl::Continue:
        ServiceContinue();
        break;
      case ServiceControl::Hangup:
        LogServico("Sinal SIGHUP recebido e ignorado: as configurações são lidas a cada passagem",
                   "I");
        break;
      case ServiceControl::Stop:
        ServiceStop();
        return;
      case ServiceControl::Shutdown:
        ServiceShutdown();
        return;
    }
  }
}
