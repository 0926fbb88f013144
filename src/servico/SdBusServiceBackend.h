#pragma once
// ServiceManagerBackend over the system bus (sd-bus, org.freedesktop.systemd1).
#include <systemd/sd-bus.h>

#include "servico/ServiceManagerBackend.h"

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

 private:
  sd_bus* Bus() const;
  std::string UnitPath(const std::string& unit);
  UnitStatus ReadStatus(const std::string& path);
  std::string ReadString(const std::string& path, const char* iface, const char* property);
  SdBusMessage CallByPatterns(const char* method);
  void ManagerCall(const char* method, const std::string& unit, bool withMode);

  sd_bus* bus_ = nullptr;
};
