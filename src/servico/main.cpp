// jovsync: the integration service, run in the foreground by systemd.
#include <systemd/sd-daemon.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
#include "rtl/Strings.h"
#include "servico/CommandLine.h"
#include "servico/ControlSignals.h"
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

// Run as root in a folder another user owns, the program becomes that user (its ids, groups
// and environment) before it opens anything there: it then creates and writes only what the
// folder's owner could, whatever links the owner put in the folder. Empty when done or not
// needed, otherwise why not.
std::string TakeTheFolderOwnersIdentity(const std::string& folder) {
  if (geteuid() != 0) return "";
  struct stat st;
  if (stat(folder.c_str(), &st) != 0)
    return std::string("cannot read its owner: ") + strerror(errno);
  if (st.st_uid == 0) return "";
  errno = 0;
  const passwd* user = getpwuid(st.st_uid);
  if (!user) return "its owner, uid " + std::to_string(st.st_uid) + ", has no user entry";
  if (initgroups(user->pw_name, user->pw_gid) != 0 || setgid(user->pw_gid) != 0 ||
      setuid(user->pw_uid) != 0)
    return "cannot take the identity of its owner " + rtl::EscapeControlChars(user->pw_name) +
           ": " + strerror(errno);
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"HOME", user->pw_dir},
                                    {"USER", user->pw_name},
                                    {"LOGNAME", user->pw_name},
                                    {"SHELL", user->pw_shell}})
    if (setenv(name, value, 1) != 0)
      return std::string("cannot set ") + name + ": " + strerror(errno);
  return "";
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
