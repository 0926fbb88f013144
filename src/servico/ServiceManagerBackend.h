#pragma once
// What TServiceManager needs of the system's service manager: units of type service,
// their state and configuration, and the four controls. systemd answers it over the bus;
// tests use a fake.
#include <memory>
#include <string>
#include <vector>

struct UnitStatus {
  std::string activeState;  // active, activating, deactivating, inactive, failed, ...
  std::string subState;
  std::string freezerState;  // running, freezing, frozen, thawing
  bool canStop = true;
  bool canFreeze = false;
};

struct UnitEntry {
  std::string name;         // "jovsync.service"
  std::string description;  // the display name
  UnitStatus status;
};

struct UnitConfig {
  std::string execStartPath;  // the program of the first ExecStart line
  std::string unitFileState;  // enabled, disabled, static, masked, ...
  std::string standardInput;  // null, tty, tty-force, socket, ...
};

// How a unit file is changed: enabled, enabled only by hand, or masked.
enum class UnitFileChange { Enable, Disable, Mask };

class ServiceManagerBackend {
 public:
  virtual ~ServiceManagerBackend() = default;
  // Throws when the manager of `machineName` (empty: this machine) cannot be reached.
  virtual void Open(const std::string& machineName) = 0;
  virtual void Close() = 0;
  // Every unit of type service, loaded or only installed.
  virtual std::vector<UnitEntry> ListServices() = 0;
  virtual UnitStatus Status(const std::string& unit) = 0;
  virtual UnitConfig Config(const std::string& unit) = 0;
  virtual void Start(const std::string& unit) = 0;
  virtual void Stop(const std::string& unit) = 0;
  virtual void Freeze(const std::string& unit) = 0;
  virtual void Thaw(const std::string& unit) = 0;
  // The units that require or want `unit` (RequiredBy and WantedBy).
  virtual std::vector<std::string> Dependents(const std::string& unit) = 0;
  // Changes the unit file; the manager sees the change after Reload.
  virtual void ChangeUnitFile(const std::string& unit, UnitFileChange change) = 0;
  // Takes and gives back the manager's lock for unit-file changes; the release reloads
  // the unit files.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// The backend of this machine: systemd over sd-bus.
std::unique_ptr<ServiceManagerBackend> MakeSystemdBackend();
