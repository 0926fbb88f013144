#pragma once
// The system's service manager (systemd) as a list of services: TServiceManager opens it
// and lists the units of type service, TServiceInfo reads one service's state and
// configuration and starts, stops, pauses (freezes) and continues (thaws) it.
// Failures raise rtl::Exception.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "servico/ServiceManagerBackend.h"

enum class TServiceState {
  ssStopped,
  ssStartPending,
  ssStopPending,
  ssRunning,
  ssContinuePending,
  ssPausePending,
  ssPaused
};
enum class TServiceAccept { saStop, saPauseContinue, saShutdown };
using TServiceAccepts = std::set<TServiceAccept>;
enum class TServiceStartup { ssAutomatic, ssManual, ssDisabled };

// systemd's ActiveState and FreezerState as a service state; raises "Service State
// unknown" for a state it does not know.
TServiceState ServiceStateOf(const UnitStatus& status);
// enabled: automatic; masked: disabled; a unit file that can be started by hand (disabled,
// static, indirect, linked, generated, transient, alias): manual. Any other state (bad,
// none) raises "Service Start Type unknown".
TServiceStartup ServiceStartupOf(const std::string& unitFileState);

class TServiceManager;

class TServiceInfo {
 public:
  TServiceInfo(TServiceManager& manager, int index, UnitEntry entry);

  int Index() const { return index_; }
  // The unit's name ("jovsync.service") and its Description.
  const std::string& ServiceName() const { return entry_.name; }
  const std::string& DisplayName() const { return entry_.description; }
  // Live: state and configuration are read anew at every access, not once.
  bool Live() const { return live_; }
  void SetLive(bool live) { live_ = live; }

  TServiceState State();
  TServiceAccepts Accepts();
  // Every systemd service runs in a control group of its own.
  bool OwnProcess() {
    Config();
    return true;
  }
  // The service reads from a terminal (StandardInput=tty...).
  bool Interactive();
  TServiceStartup StartType();
  // Enables, disables or masks the unit file with the manager locked, when the start
  // type differs from the current one.
  void SetStartType(TServiceStartup startType);
  std::string BinaryPath();

  // The listed services that require or want this one, found once.
  int DependentCount();
  TServiceInfo& Dependent(int index);

  void ServiceStart(bool wait);
  void ServiceStop(bool wait);
  void ServicePause(bool wait);
  void ServiceContinue(bool wait);
  // Brings the service to ssStopped, ssRunning or ssPaused, waiting for each change.
  void SetState(TServiceState target);

 private:
  const UnitStatus& Status();
  const UnitConfig& Config();
  void Require(TServiceAccept accept, const char* message);
  void WaitFor(TServiceState target);

  TServiceManager& manager_;
  int index_;
  UnitEntry entry_;
  bool live_ = false;
  std::optional<UnitConfig> config_;
  std::optional<std::vector<TServiceInfo*>> dependents_;
};

class TServiceManager {
 public:
  explicit TServiceManager(std::unique_ptr<ServiceManagerBackend> backend = MakeSystemdBackend());
  ~TServiceManager();
  TServiceManager(const TServiceManager&) = delete;
  TServiceManager& operator=(const TServiceManager&) = delete;

  bool Active() const { return active_; }
  // True opens the manager (raising when that fails) and lists its services; false
  // closes it.
  void SetActive(bool active);
  // Empty: this machine (the only one supported).
  const std::string& MachineName() const { return machineName_; }
  void SetMachineName(const std::string& name);
  bool AllowLocking() const { return allowLocking_; }
  void SetAllowLocking(bool allow);
  // The lock for unit-file changes: Lock raises "Locking of the service manager not
  // allowed!" unless AllowLocking; Unlock gives back a held lock.
  void Lock();
  void Unlock();
  bool Locked() const { return locked_; }

  void RebuildServicesList();
  int ServiceCount() const { return static_cast<int>(services_.size()); }
  TServiceInfo& GetService(int index);
  // Name without regard to case; "jovsync" also finds "jovsync.service".
  TServiceInfo& GetServiceByName(const std::string& name);
  // The listed service of that exact unit name, nullptr when none.
  TServiceInfo* FindService(const std::string& name);
  // The service whose ExecStart program is exactly `path`.
  TServiceInfo& GetBinaryPathByName(const std::string& path);
  [[noreturn]] void DeleteService(int index);

  ServiceManagerBackend& Backend() { return *backend_; }

 private:
  std::unique_ptr<ServiceManagerBackend> backend_;
  bool active_ = false;
  std::string machineName_;
  bool allowLocking_ = false;
  bool locked_ = false;
  std::vector<std::unique_ptr<TServiceInfo>> services_;
};
