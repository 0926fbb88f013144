/*
 * Maps systemd unit data from a backend onto the service-manager model. TServiceManager opens the
 * backend, builds one TServiceInfo per listed unit, finds units by name or program path, and holds
 * the unit-file lock. Each TServiceInfo reads status and config through its manager's backend,
 * keeping the listed or first-read values unless live. Its controls poll until the target state is
 * reached. Locking must be allowed before activation, and deactivation drops the services and
 * releases the lock before closing.
 */
#include "servico/TServiceManager.h"

#include <chrono>
#include <exception>
#include <set>
#include <thread>

#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace {

// systemd reports no progress of a pending change: poll it, and give up after the
// manager's default start and stop time-out.
constexpr auto kPollInterval = std::chrono::milliseconds(200);
// At a 200 ms interval, this allows about 450 polls before giving up.
constexpr auto kWaitLimit = std::chrono::seconds(90);

}  // namespace

// The freezer state is checked first, so a frozen unit that is still "active" reads as ssPaused.
// An unrecognised active state throws.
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

// Unit file states not named here, such as "bad", throw instead of defaulting.
TServiceStartup ServiceStartupOf(const std::string& unitFileState) {
  static const std::set<std::string> manual = {
      "disabled", "static", "indirect", "linked", "linked-runtime", "generated", "transient",
      "alias"};
  if (unitFileState == "enabled" || unitFileState == "enabled-runtime")
    return TServiceStartup::ssAutomatic;
  if (unitFileState == "masked" || unitFileState == "masked-runtime")
    return TServiceStartup::ssDisabled;
  if (manual.contains(unitFileState)) return TServiceStartup::ssManual;
  throw rtl::Exception("Service Start Type unknown");
}

// ---------------------------------------------------------------- TServiceInfo

TServiceInfo::TServiceInfo(TServiceManager& manager, int index, UnitEntry entry)
    : manager_(manager), index_(index), entry_(std::move(entry)) {}

// When not live, the status from the listing is returned, or whatever WaitFor or SetState last
// stored.
const UnitStatus& TServiceInfo::Status() {
  if (live_) entry_.status = manager_.Backend().Status(entry_.name);
  return entry_.status;
}

const UnitConfig& TServiceInfo::Config() {
  // The config is read once and then cached, unless the service is live or SetStartType has reset
  // it.
  if (live_ || !config_) config_ = manager_.Backend().Config(entry_.name);
  return *config_;
}

TServiceState TServiceInfo::State() {
  return ServiceStateOf(Status());
}

TServiceAccepts TServiceInfo::Accepts() {
  const UnitStatus& s = Status();
  // Shutdown is always accepted; stop and pause/continue follow the unit's flags.
  TServiceAccepts accepts{TServiceAccept::saShutdown};
  if (s.canStop) accepts.insert(TServiceAccept::saStop);
  if (s.canFreeze) accepts.insert(TServiceAccept::saPauseContinue);
  return accepts;
}

TServiceStartup TServiceInfo::StartType() {
  return ServiceStartupOf(Config().unitFileState);
}

bool TServiceInfo::Interactive() {
  return Config().standardInput.starts_with("tty");
}

void TServiceInfo::SetStartType(TServiceStartup startType) {
  // Asking for the current start type is a no-op: no lock is taken and no reload happens.
  if (StartType() == startType) return;
  UnitFileChange change = startType == TServiceStartup::ssAutomatic ? UnitFileChange::Enable
                          : startType == TServiceStartup::ssManual  ? UnitFileChange::Disable
                                                                    : UnitFileChange::Mask;
  // This throws before any change when locking is not allowed.
  manager_.Lock();
  std::exception_ptr failure;
  try {
    manager_.Backend().ChangeUnitFile(entry_.name, change);
  } catch (...) {
    failure = std::current_exception();
  }
  // The reset makes the next StartType reread the file state even when the service is not live.
  config_.reset();
  // The change's own failure is the one the caller hears of.
  try {
    manager_.Unlock();
  } catch (...) {
    if (!failure) throw;
  }
  if (failure) std::rethrow_exception(failure);
}

// Computed once and cached. Names that are not listed services, such as targets, are left out.
int TServiceInfo::DependentCount() {
  if (!dependents_) {
    std::vector<TServiceInfo*> found;
    for (const std::string& name : manager_.Backend().Dependents(entry_.name))
      if (TServiceInfo* s = manager_.FindService(name)) found.push_back(s);
    dependents_ = std::move(found);
  }
  return static_cast<int>(dependents_->size());
}

TServiceInfo& TServiceInfo::Dependent(int index) {
  // Calling DependentCount also fills the cache the next line reads.
  if (index < 0 || index >= DependentCount()) throw rtl::Exception("Index out of bounds");
  return *(*dependents_)[static_cast<size_t>(index)];
}

std::string TServiceInfo::BinaryPath() {
  return Config().execStartPath;
}

void TServiceInfo::Require(TServiceAccept accept, const char* message) {
  if (!Accepts().contains(accept)) throw rtl::Exception(message);
}

// Status is read once before the loop, so a unit already in the target state returns without
// sleeping. Each poll updates entry_.status whether or not the service is live.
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

// Only a stable target is accepted. A pending transition is waited out first, then at most the
// needed controls run. From stopped to paused, it starts the unit and then pauses it; if the pause
// fails, it stops the unit again and rethrows.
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

// Exceptions from deactivation are swallowed, since a destructor must not throw.
TServiceManager::~TServiceManager() {
  try {
    SetActive(false);
  } catch (...) {
  }
}

void TServiceManager::SetActive(bool active) {
  if (active == active_) return;
  if (active) {
    // active_ is set only after Open succeeds, so a failed Open leaves the manager inactive.
    backend_->Open(machineName_);
    active_ = true;
    RebuildServicesList();
  } else {
    services_.clear();
    std::exception_ptr failure;
    try {
      // An Unlock failure is held until Close has run, so the backend is closed either way.
      Unlock();
    } catch (...) {
      failure = std::current_exception();
    }
    backend_->Close();
    active_ = false;
    if (failure) std::rethrow_exception(failure);
  }
}

void TServiceManager::Lock() {
  if (!allowLocking_) throw rtl::Exception("Locking of the service manager not allowed!");
  // A repeated Lock while already locked does not call the backend again.
  if (locked_) return;
  backend_->Lock();
  locked_ = true;
}

void TServiceManager::Unlock() {
  if (!locked_) return;
  // The flag is cleared before the backend call, so a throwing Unlock still leaves the manager
  // unlocked.
  locked_ = false;
  backend_->Unlock();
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
    // Each service's index is its position in the listing.
    int index = ServiceCount();
    services_.push_back(std::make_unique<TServiceInfo>(*this, index, std::move(entry)));
  }
}

TServiceInfo& TServiceManager::GetService(int index) {
  if (index < 0 || index >= ServiceCount()) throw rtl::Exception("Index out of bounds");
  return *services_[index];
}

// Matching ignores case and accepts the name with or without ".service"; the first match in
// listing order wins.
TServiceInfo& TServiceManager::GetServiceByName(const std::string& name) {
  for (auto& s : services_)
    if (rtl::SameText(s->ServiceName(), name) || rtl::SameText(s->ServiceName(), name + ".service"))
      return *s;
  throw rtl::Exception("Service not found");
}

// Exact, case-sensitive match, as used when resolving dependents.
TServiceInfo* TServiceManager::FindService(const std::string& name) {
  for (auto& s : services_)
    if (s->ServiceName() == name) return s.get();
  return nullptr;
}

// BinaryPath reads each scanned service's config, so a service not yet cached costs one backend
// call.
TServiceInfo& TServiceManager::GetBinaryPathByName(const std::string& path) {
  for (auto& s : services_)
    if (s->BinaryPath() == path) return *s;
  throw rtl::Exception("Service not found");
}

void TServiceManager::DeleteService(int) {
  throw rtl::Exception("Not implemented");
}
