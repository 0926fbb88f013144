#pragma once
// A private D-Bus daemon with a small systemd manager on it, for tests of the sd-bus
// backend: the peer owns "org.freedesktop.systemd1" and answers the Manager calls and
// the Unit and Service properties the backend uses from a list of units in memory.
// While it lives, DBUS_SYSTEM_BUS_ADDRESS points at its bus.
#include <systemd/sd-bus.h>
#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct PeerUnit {
  std::string name;
  std::string description;
  std::string loadState = "loaded";  // ListUnits lists it; "": only an installed file
  std::string activeState = "inactive";
  std::string freezerState = "running";
  std::string unitFileState = "disabled";
  std::string execStart;
  std::string standardInput = "null";
  std::vector<std::string> requiredBy;
  std::vector<std::string> wantedBy;
};

class FakeSystemdPeer {
 public:
  explicit FakeSystemdPeer(std::vector<PeerUnit> units);
  ~FakeSystemdPeer();
  FakeSystemdPeer(const FakeSystemdPeer&) = delete;
  FakeSystemdPeer& operator=(const FakeSystemdPeer&) = delete;

  // Method calls received, "Method arg" each ("EnableUnitFiles jovsync.service").
  std::vector<std::string> Calls();
  PeerUnit Unit(const std::string& name);
  // Unit-file calls on this unit are refused with AccessDenied.
  void RefuseUnitFiles(const std::string& name);

  // Handlers reach the peer through these (C callbacks).
  std::mutex mutex;
  std::vector<PeerUnit> units;
  std::vector<std::string> calls;
  std::string refused;
  PeerUnit* Find(const std::string& name);

 private:
  void StartDaemon();
  void Serve();
  // Stops the peer and the daemon and restores the bus address; safe to repeat.
  void Release();

  std::string dir_;
  pid_t daemon_ = -1;
  std::string previousAddress_;
  bool hadAddress_ = false;
  bool addressSet_ = false;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slots_[3] = {};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
