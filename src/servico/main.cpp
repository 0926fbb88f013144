// jovsync: the integration service, run in the foreground by systemd.
#include <systemd/sd-daemon.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "integracao/LogServico.h"
#include "jovlib/db/JovDatabase.h"
#include "magento/MagentoBindings.h"
#include "net/SlowRequestNotice.h"
#include "rtl/Files.h"
#include "rtl/MemoryStatus.h"
#include "rtl/SignalThread.h"
#include "rtl/EscapeControlChars.h"
#include "servico/CommandLine.h"
#include "servico/ControlSignals.h"
#include "servico/FolderOwnerIdentity.h"
#include "servico/TJovServECommerce.h"

namespace {

// A stop refuses every new attach to the ERP, and one under way (it cannot be interrupted;
// an embedded database's may take many seconds) is given a few seconds to end: one still
// attaching then ends the process, which has written nothing yet.
void StopDuringAttach() {
  db::RecusaConexoes();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (db::ConectandoAgora()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      integracao::LogServico("Parada durante a conexão à base de dados: nada foi gravado", "I");
      std::_Exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int RunOnce(ControlSignals& signals) {
  TTECommerce worker;
  // A stop or shutdown stops the pass as it stops the service's: the request it waits on
  // ends, and it runs no further step.
  rtl::SignalThread stop(signals.Blocked(), [&worker](int sig) {
    auto control = ControlSignals::Control(sig);
    if (control != ServiceControl::Stop && control != ServiceControl::Shutdown) return false;
    worker.Terminate();
    StopDuringAttach();
    return true;
  });
  worker.LeConfiguracao();
  if (!worker.ErroConfiguracao().empty()) {
    integracao::LogServico(worker.ErroConfiguracao(), "E");
    return 1;
  }
  if (worker.Opcao() == -1) return 0;
  switch (worker.RunCycle()) {
    case CycleResult::Failed:
      return 1;
    case CycleResult::Busy:
      std::cerr << "jovsync: another pass of this platform is running (same program folder or "
                   "same ERP database); nothing was done\n";
      return 1;
    default:
      return 0;
  }
}

void NotifyManager(ServiceControl control) {
  switch (control) {
    case ServiceControl::Pause:
      sd_notify(0, "STATUS=Paused");
      break;
    case ServiceControl::Continue:
      sd_notify(0, "STATUS=Running");
      break;
    case ServiceControl::Hangup:
      break;
    default:
      sd_notify(0, "STOPPING=1");
      break;
  }
}

int RunService(ControlSignals& signals) {
  // Settings that allow no pass end the service with a failure (systemd restarts it later
  // and it reads them again) instead of leaving it running idle.
  static std::atomic<bool> configuracaoInvalida{false};
  ServiceSetup setup;
  setup.aoFalharConfiguracao = [] {
    configuracaoInvalida = true;
    kill(getpid(), SIGTERM);
  };
  std::jthread attachWatch;  // outlives the service, whose stop may wait on an attach
  TJovServECommerce service(std::move(setup));
  service.ServiceCreate();
  if (!service.ServiceStart()) return 1;
  sd_notify(0, "READY=1\nSTATUS=Running");
  service.ServiceExecute([&] {
    ServiceControl control = signals.Next();
    NotifyManager(control);
    if ((control == ServiceControl::Stop || control == ServiceControl::Shutdown) &&
        !attachWatch.joinable())
      attachWatch = std::jthread(StopDuringAttach);
    return control;
  });
  return configuracaoInvalida ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  ControlSignals signals;              // before any thread, fbclient's included
  magento::RegisterMagentoBindings();  // before any work or thread of the program's own
  rtl::KeepFreedMemoryUntilTrim();     // each pass ends with a trim
  // A store that accepts and does not answer: the log says what the pass waits on.
  net::SetSlowRequestNotice(std::chrono::seconds(5),
                            [](const std::string& m) { integracao::LogServico(m, "I"); });
  CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!cl.error.empty()) {
    std::cerr << "jovsync: " << cl.error << "\n" << UsageText();
    return 2;
  }
  if (cl.help) {
    std::cout << UsageText();
    return 0;
  }
  if (!cl.home.empty()) {
    // A mistyped folder would otherwise start an empty installation there.
    if (std::error_code ec; !std::filesystem::is_directory(cl.home, ec)) {
      std::cerr << "jovsync: --home: the folder " << rtl::EscapeControlChars(cl.home)
                << " does not exist\n";
      return 2;
    }
    rtl::SetProgramFolder(cl.home);
  }
  if (std::string why = TakeTheFolderOwnersIdentity(rtl::ProgramFolder()); !why.empty()) {
    std::cerr << "jovsync: run as root in " << rtl::EscapeControlChars(rtl::ProgramFolder()) << ": "
              << why << "; nothing was done\n";
    return 2;
  }
  return cl.once ? RunOnce(signals) : RunService(signals);
}
