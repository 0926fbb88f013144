/*
 * Implements the service-manager backend over a FakeServiceWorld that the test and the backend
 * share through a shared_ptr. The test can edit units, make the manager unreachable or refuse
 * unit-file changes while the code under test holds the backend. Reads come straight from the
 * world's unit list. Control, dependents and unit-file calls append a text line to calls, so a
 * test can check both the order of calls and the resulting states. Looking up an unknown unit name
 * throws.
 */
#pragma once
// A service manager in memory for tests. The test keeps the world and changes it while
// the manager under test holds the backend.
#include <memory>
#include <string>
#include <vector>

#include "rtl/Exceptions.h"
#include "servico/ServiceManagerBackend.h"

struct FakeUnit {
  UnitEntry entry;
  UnitConfig config;
  std::vector<std::string> dependents;
};

struct FakeServiceWorld {
  std::vector<FakeUnit> units;
  bool reachable = true;
  bool refuseChanges = false;
  std::vector<std::string> calls;  // "Start x.service", ...

  // Searches linearly by entry.name and returns the first match, so with duplicate names the later
  // entries are never reached. It throws instead of returning null, so every backend call on an
  // unknown unit fails with an exception.
  FakeUnit& Unit(const std::string& name) {
    for (FakeUnit& u : units)
      if (u.entry.name == name) return u;
    throw rtl::Exception("no unit " + name);
  }
};

class FakeServiceBackend : public ServiceManagerBackend {
 public:
  explicit FakeServiceBackend(std::shared_ptr<FakeServiceWorld> world) : world_(std::move(world)) {}

  void Open(const std::string&) override {
    if (!world_->reachable) throw rtl::Exception("Connection refused");
  }
  void Close() override {}
  std::vector<UnitEntry> ListServices() override {
    std::vector<UnitEntry> list;
    for (const FakeUnit& u : world_->units) list.push_back(u.entry);
    return list;
  }
  UnitStatus Status(const std::string& unit) override { return world_->Unit(unit).entry.status; }
  UnitConfig Config(const std::string& unit) override { return world_->Unit(unit).config; }
  void Start(const std::string& unit) override { Set(unit, "Start", "active", "running"); }
  // Stop also sets freezerState back to running, so a stopped unit is never left frozen.
  void Stop(const std::string& unit) override { Set(unit, "Stop", "inactive", "running"); }
  void Freeze(const std::string& unit) override { Set(unit, "Freeze", "active", "frozen"); }
  void Thaw(const std::string& unit) override { Set(unit, "Thaw", "active", "running"); }
  std::vector<std::string> Dependents(const std::string& unit) override {
    world_->calls.push_back("Dependents " + unit);
    return world_->Unit(unit).dependents;
  }
  void ChangeUnitFile(const std::string& unit, UnitFileChange change) override {
    // Any value other than Enable or Disable maps to masked.
    const char* state = change == UnitFileChange::Enable    ? "enabled"
                        : change == UnitFileChange::Disable ? "disabled"
                                                            : "masked";
    // The call is recorded before the refusal check, so a refused change still shows in calls
    // while unitFileState stays unchanged.
    world_->calls.push_back(std::string("UnitFile ") + unit + " " + state);
    if (world_->refuseChanges) throw rtl::Exception("Access denied");
    world_->Unit(unit).config.unitFileState = state;
  }
  void Lock() override { world_->calls.push_back("Lock"); }
  void Unlock() override { world_->calls.push_back("Unlock"); }

 private:
  // Shared by the four control calls: it records "<call> <unit>", then overwrites both states. For
  // a missing unit, the call is recorded before Unit throws.
  void Set(const std::string& unit, const char* call, const char* active, const char* freezer) {
    world_->calls.push_back(std::string(call) + " " + unit);
    UnitStatus& s = world_->Unit(unit).entry.status;
    s.activeState = active;
    s.freezerState = freezer;
  }
  std::shared_ptr<FakeServiceWorld> world_;
};

inline FakeUnit MakeFakeUnit(const std::string& name, const std::string& description,
                             const std::string& program, const std::string& activeState) {
  FakeUnit u;
  // Builds a unit with no dependents. The other status and config fields take the fixed values
  // shown, so tests vary only the name, description, program and active state.
  u.entry = {name, description, {activeState, "", "running", true, true}};
  u.config = {program, "enabled", "null"};
  return u;
}
