/*
 * Declares the systemd implementation of ServiceManagerBackend, which answers each backend
 * operation over an sd-bus connection held in bus_. Lock is empty because systemd serialises
 * unit-file changes itself, so only Unlock has work to do. The private helpers share that single
 * connection. SdBusMessage ties every reply message to a unique_ptr, so the message is
 * unreferenced on every exit path, including one where an exception is thrown.
 */
#pragma once
// ServiceManagerBackend over the system bus (sd-bus, org.freedesktop.systemd1).
#include <systemd/sd-bus.h>

#include "servico/ServiceManagerBackend.h"

// Deleter for SdBusMessage: destroying the unique_ptr calls sd_bus_message_unref instead of
// delete.
struct SdBusMessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using SdBusMessage = std::unique_ptr<sd_bus_message, SdBusMessageUnref>;

class SdBusServiceBackend : public ServiceManagerBackend {
 public:
  ~SdBusServiceBackend() override;
  void Open(const std::string& machineName) override;
  void Close() override;
  std::vector<UnitEntry> ListServices() override;
  UnitStatus Status(const std::string& unit) override;
  UnitConfig Config(const std::string& unit) override;
  void Start(const std::string& unit) override;
  void Stop(const std::string& unit) override;
  void Freeze(const std::string& unit) override;
  void Thaw(const std::string& unit) override;
  std::vector<std::string> Dependents(const std::string& unit) override;
  void ChangeUnitFile(const std::string& unit, UnitFileChange change) override;
  // systemd serialises unit-file changes itself: nothing to take; the release reloads.
  void Lock() override {}
  void Unlock() override;

 private:
  sd_bus* Bus() const;
  std::string UnitPath(const std::string& unit);
  UnitStatus ReadStatus(const std::string& path);
  std::string ReadString(const std::string& path, const char* iface, const char* property);
  SdBusMessage CallByPatterns(const char* method);
  void ManagerCall(const char* method, const std::string& unit, bool withMode);
  std::vector<std::string> ReadStrv(const std::string& path, const char* property);
  // A Manager unit-file method on one file: (as files, b runtime[, b force]).
  void UnitFilesCall(const char* method, const std::string& unit, bool withForce);

  // Starts null; no connection is held until one is assigned.
  sd_bus* bus_ = nullptr;
};
