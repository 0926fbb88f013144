#include "servico/TServiceManager.h"

#include <chrono>
#include <thread>

#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace {

// systemd reports no progress of a pending change: poll it, and give up after the
// manager's default start and stop time-out.
constexpr auto kPollInterval = std::chrono::milliseconds(200);
constexpr auto kWaitLimit = std::chrono::seconds(90);

}  // namespace

TServiceState ServiceStateOf(const UnitStatus& s) {
  if (s.freezerState == "frozen") return TServiceState::ssPaused;
  if (s.freezerState == "freezing") return TServiceState::ssPausePending;
  if (s.freezerState == "thawing") return TServiceState::ssContinuePending;
  if (s.activeState == "active" || s.activeState == "reloading") return TServiceState::ssRunning;
  if (s.activeState == "activating") return TServiceState::ssStartPending;
  if (s.activeState == "deactivating") return TServiceState::ssStopPending;
  if (s.activeState == "inactive" || s.activeState == "failed") return TServiceState::ssStopped;
  throw rtl::Exception("Service State unknown");
}

TServiceStartup ServiceStartupOf(const std::string& unitFileState) {
  if (unitFileState.starts_with("enabled")) return TServiceStartup::ssAutomatic;
  if (unitFileState.starts_with("masked")) return TServiceStartup::ssDisabled;
  return TServiceStartup::ssManual;
}

// ---------------------------------------------------------------- TServiceInfo

TServiceInfo::TServiceInfo(TServiceManager& manager, int index, UnitEntry entry)
    : manager_(manager), index_(index), entry_(std::move(entry)) {}

const UnitStatus& TServiceInfo::Status() {
  if (live_) entry_.status = manager_.Backend().Status(entry_.name);
  return entry_.status;
}

const UnitConfig& TServiceInfo::Config() {
  if (live_ || !config_) config_ = manager_.Backend().Config(entry_.name);
  return *config_;
}

TServiceState TServiceInfo::State() {
  return ServiceStateOf(Status());
}

TServiceAccepts TServiceInfo::Accepts() {
  const UnitStatus& s = Status();
  TServiceAccepts accepts{TServiceAccept::saShutdown};
  if (s.canStop) accepts.insert(TServiceAccept::saStop);
  if (s.canFreeze) accepts.insert(TServiceAccept::saPauseContinue);
  return accepts;
}

TServiceStartup TServiceInfo::StartType() {
  return ServiceStartupOf(Config().unitFileState);
}

std::string TServiceInfo::BinaryPath() {
  return Config().execStartPath;
}

void TServiceInfo::Require(TServiceAccept accept, const char* message) {
  if (!Accepts().contains(accept)) throw rtl::Exception(message);
}

void TServiceInfo::WaitFor(TServiceState target) {
  auto limit = std::chrono::steady_clock::now() + kWaitLimit;
  entry_.status = manager_.Backend().Status(entry_.name);
  while (ServiceStateOf(entry_.status) != target) {
    if (std::chrono::steady_clock::now() >= limit)
      throw rtl::Exception("Service did not react within timeframe given");
    std::this_thread::sleep_for(kPollInterval);
    entry_.status = manager_.Backend().Status(entry_.name);
  }
}

void TServiceInfo::ServiceStart(bool wait) {
  manager_.Backend().Start(entry_.name);
  if (wait) WaitFor(TServiceState::ssRunning);
}

void TServiceInfo::ServiceStop(bool wait) {
  Require(TServiceAccept::saStop, "Service cannot be Stopped");
  manager_.Backend().Stop(entry_.name);
  if (wait) WaitFor(TServiceState::ssStopped);
}

void TServiceInfo::ServicePause(bool wait) {
  Require(TServiceAccept::saPauseContinue, "Service cannot be paused");
  manager_.Backend().Freeze(entry_.name);
  if (wait) WaitFor(TServiceState::ssPaused);
}

void TServiceInfo::ServiceContinue(bool wait) {
  Require(TServiceAccept::saPauseContinue, "Service cannot be continued");
  manager_.Backend().Thaw(entry_.name);
  if (wait) WaitFor(TServiceState::ssRunning);
}

void TServiceInfo::SetState(TServiceState target) {
  using enum TServiceState;
  if (target != ssStopped && target != ssRunning && target != ssPaused)
    throw rtl::Exception("Cannot set a transitional state in TServiceInfo.");
  entry_.status = manager_.Backend().Status(entry_.name);
  switch (ServiceStateOf(entry_.status)) {
    case ssStartPending:
    case ssContinuePending:
      WaitFor(ssRunning);
      break;
    case ssStopPending:
      WaitFor(ssStopped);
      break;
    case ssPausePending:
      WaitFor(ssPaused);
      break;
    default:
      break;
  }
  TServiceState now = ServiceStateOf(entry_.status);
  if (now == target) return;
  if (target == ssStopped) return ServiceStop(true);
  if (target == ssRunning) return now == ssPaused ? ServiceContinue(true) : ServiceStart(true);
  if (now == ssStopped) {
    ServiceStart(true);
    try {
      ServicePause(true);
    } catch (...) {
      ServiceStop(true);
      throw;
    }
    return;
  }
  ServicePause(true);
}

// ------------------------------------------------------------- TServiceManager

TServiceManager::TServiceManager(std::unique_ptr<ServiceManagerBackend> backend)
    : backend_(std::move(backend)) {}

TServiceManager::~TServiceManager() {
  try {
    SetActive(false);
  } catch (...) {
  }
}

void TServiceManager::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    backend_->Open(machineName_);
    active_ = true;
    RebuildServicesList();
  } else {
    services_.clear();
    backend_->Close();
    active_ = false;
  }
}

void TServiceManager::SetMachineName(const std::string& name) {
  if (active_) throw rtl::Exception("Cannot change machine name while active");
  machineName_ = name;
}

void TServiceManager::SetAllowLocking(bool allow) {
  if (active_) throw rtl::Exception("Cannot change allow locking while active");
  allowLocking_ = allow;
}

void TServiceManager::RebuildServicesList() {
  if (!active_) throw rtl::Exception("BuildServicesList only works when active");
  services_.clear();
  for (UnitEntry& entry : backend_->ListServices()) {
    int index = ServiceCount();
    services_.push_back(std::make_unique<TServiceInfo>(*this, index, std::move(entry)));
  }
}

TServiceInfo& TServiceManager::GetService(int index) {
  if (index < 0 || index >= ServiceCount()) throw rtl::Exception("Index out of bounds");
  return *services_[index];
}

TServiceInfo& TServiceManager::GetServiceByName(const std::string& name) {
  for (auto& s : services_)
    if (rtl::SameText(s->ServiceName(), name) || rtl::SameText(s->ServiceName(), name + ".service"))
      return *s;
  throw rtl::Exception("Service not found");
}

TServiceInfo& TServiceManager::GetBinaryPathByName(const std::string& path) {
  for (auto& s : services_)
    if (s->BinaryPath() == path) return *s;
  throw rtl::Exception("Service not found");
}

void TServiceManager::DeleteService(int) {
  throw rtl::Exception("Not implemented");
}
