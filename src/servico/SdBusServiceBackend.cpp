/*
 * Implements the service-manager backend over sd-bus, talking to the systemd Manager object and to
 * per-unit objects on either the local system bus or another machine's bus. Open must succeed
 * first, because every call goes through Bus(), which throws while the backend is closed. Unit
 * operations first turn the name into an object path with LoadUnit, then read properties or call
 * Manager methods. Every bus failure becomes an rtl::Exception carrying the bus error's message or
 * the errno text.
 */
#include "servico/SdBusServiceBackend.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>

#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/EscapeControlChars.h"

namespace {

constexpr const char* kDest = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";
constexpr const char* kService = "org.freedesktop.systemd1.Service";

using Message = SdBusMessage;

// An sd_bus_error freed on scope exit.
struct BusError {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&e); }
};

// Prefers the bus error's message, which carries the peer's reason. Otherwise it uses the strerror
// text of the negated result, since sd-bus returns -errno.
[[noreturn]] void Fail(const std::string& what, int r, const sd_bus_error* e = nullptr) {
  std::string text = e && e->message ? e->message : std::strerror(-r);
  throw rtl::Exception(what + ": " + text);
}

void Check(int r, const std::string& what) {
  if (r < 0) Fail(what, r);
}

// [user@]host[:port]: nothing an ssh command line could take for an option.
bool ValidMachineName(const std::string& name) {
  // Allows an optional user@ and an optional :port of 1 to 5 digits. Each name part starts with a
  // letter, digit or underscore, so no part can begin with '-'. For example, admin@db-1.local:2222
  // matches, and -oX=y does not.
  static const std::regex form(R"(([A-Za-z0-9_][A-Za-z0-9._-]*@)?[A-Za-z0-9_][A-Za-z0-9._-]*(:[0-9]{1,5})?)");
  return name.size() <= 255 && std::regex_match(name, form);
}

bool IsTemplate(const std::string& name) {
  return name.find("@.") != std::string::npos;
}

}  // namespace

std::unique_ptr<ServiceManagerBackend> MakeSystemdBackend() {
  return std::make_unique<SdBusServiceBackend>();
}

SdBusServiceBackend::~SdBusServiceBackend() {
  Close();
}

void SdBusServiceBackend::Open(const std::string& machineName) {
  // A second Open while connected does nothing and keeps the existing connection.
  if (bus_) return;
  // Another machine's manager is reached over ssh ("ssh -xT -- host systemd-stdio-bridge"),
  // as the current user with that user's ssh keys and known hosts.
  const bool remote = !machineName.empty();
  if (remote && !ValidMachineName(machineName))
    throw rtl::Exception("Invalid machine name \"" + rtl::EscapeControlChars(machineName) +
                         "\": expected [user@]host[:port] (letters, digits, '.', '-', '_')");
  int r = remote ? sd_bus_open_system_remote(&bus_, machineName.c_str())
                 : sd_bus_open_system(&bus_);
  if (r < 0) {
    // Reset so that Bus() treats the backend as closed after a failed open.
    bus_ = nullptr;
    Fail(remote ? "sd_bus_open_system_remote " + machineName : "sd_bus_open_system", r);
  }
  // Fails at once when no service manager answers on the bus.
  try {
    // Reading Version turns a bus with no manager into an error now rather than on the first real
    // call. On failure the connection is closed, so the backend stays unopened.
    ReadString(kManagerPath, kManager, "Version");
  } catch (...) {
    Close();
    throw;
  }
}

void SdBusServiceBackend::Close() {
  // Flushes, closes and releases the bus, and returns null, which marks the backend closed. A null
  // bus is accepted, so Close may be called repeatedly.
  bus_ = sd_bus_flush_close_unref(bus_);
}

sd_bus* SdBusServiceBackend::Bus() const {
  if (!bus_) throw rtl::Exception("The service manager is not open");
  return bus_;
}

std::string SdBusServiceBackend::UnitPath(const std::string& unit) {
  BusError err;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_call_method(Bus(), kDest, kManagerPath, kManager, "LoadUnit", &err.e, &raw, "s",
                             unit.c_str());
  // The reply is owned before the error check, so it is released on every path. The path read
  // below is copied into the returned string before the reply is released.
  Message reply(raw);
  if (r < 0) Fail("LoadUnit " + unit, r, &err.e);
  const char* path = nullptr;
  Check(sd_bus_message_read(reply.get(), "o", &path), "LoadUnit");
  return path;
}

UnitStatus SdBusServiceBackend::ReadStatus(const std::string& path) {
  BusError err;
  sd_bus_message* raw = nullptr;
  // A single GetAll on the Unit interface returns every property. The loop copies the five it
  // knows and skips the rest.
  int r = sd_bus_call_method(Bus(), kDest, path.c_str(), "org.freedesktop.DBus.Properties",
                             "GetAll", &err.e, &raw, "s", kUnit);
  Message reply(raw);
  if (r < 0) Fail("GetAll " + path, r, &err.e);
  // Each key maps to a field of s, so one lookup decides both the type to read and where the value
  // goes.
  std::map<std::string, std::string*> strings;
  std::map<std::string, bool*> flags;
  UnitStatus s;
  strings = {{"ActiveState", &s.activeState},
             {"SubState", &s.subState},
             {"FreezerState", &s.freezerState}};
  flags = {{"CanStop", &s.canStop}, {"CanFreeze", &s.canFreeze}};
  sd_bus_message* m = reply.get();
  Check(sd_bus_message_enter_container(m, 'a', "{sv}"), "GetAll");
  // enter_container returns 0 at the end of the array and a negative value on error, which the
  // Check after the loop reports.
  while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
    const char* key = nullptr;
    Check(sd_bus_message_read(m, "s", &key), "GetAll");
    if (auto it = strings.find(key); it != strings.end()) {
      const char* value = nullptr;
      Check(sd_bus_message_read(m, "v", "s", &value), key);
      *it->second = value;
    } else if (auto fl = flags.find(key); fl != flags.end()) {
      int value = 0;
      Check(sd_bus_message_read(m, "v", "b", &value), key);
      *fl->second = value != 0;
    } else {
      // Skips the variant of any other property so the next entry can be read.
      Check(sd_bus_message_skip(m, "v"), key);
    }
    Check(sd_bus_message_exit_container(m), "GetAll");
  }
  Check(r, "GetAll");
  Check(sd_bus_message_exit_container(m), "GetAll");
  return s;
}

// Calls a Manager method taking (states, patterns): every state, units of type service.
Message SdBusServiceBackend::CallByPatterns(const char* method) {
  sd_bus_message* rawCall = nullptr;
  Check(sd_bus_message_new_method_call(Bus(), &rawCall, kDest, kManagerPath, kManager, method),
        method);
  Message call(rawCall);
  const char* patterns[] = {"*.service", nullptr};
  // A null strv is appended as an empty array.
  Check(sd_bus_message_append_strv(call.get(), nullptr), method);
  Check(sd_bus_message_append_strv(call.get(), const_cast<char**>(patterns)), method);
  BusError err;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_call(Bus(), call.get(), 0, &err.e, &raw);
  Message reply(raw);
  if (r < 0) Fail(method, r, &err.e);
  return reply;
}

std::vector<UnitEntry> SdBusServiceBackend::ListServices() {
  std::vector<UnitEntry> units;
  std::set<std::string> seen;
  // First pass: loaded units, each with its status read through the object path given in the
  // reply.
  Message loaded = CallByPatterns("ListUnitsByPatterns");
  Check(sd_bus_message_enter_container(loaded.get(), 'a', "(ssssssouso)"), "ListUnits");
  // These point into the reply message and are valid only while loaded lives.
  const char *name, *desc, *load, *active, *sub, *following, *path, *jobType, *jobPath;
  uint32_t jobId;
  int r;
  while ((r = sd_bus_message_read(loaded.get(), "(ssssssouso)", &name, &desc, &load, &active, &sub,
                                  &following, &path, &jobId, &jobType, &jobPath)) > 0) {
    // Units only referenced by others (not-found, bad-setting) are not installed services.
    bool installed = std::strcmp(load, "loaded") == 0 || std::strcmp(load, "masked") == 0;
    // seen drops duplicate names, and template units are skipped.
    if (installed && !IsTemplate(name) && seen.insert(name).second)
      units.push_back({name, desc, ReadStatus(path)});
  }
  Check(r, "ListUnitsByPatterns");

  // Installed units that are not loaded right now.
  Message files = CallByPatterns("ListUnitFilesByPatterns");
  Check(sd_bus_message_enter_container(files.get(), 'a', "(ss)"), "ListUnitFiles");
  const char *file, *state;
  std::vector<std::string> extra;
  while ((r = sd_bus_message_read(files.get(), "(ss)", &file, &state)) > 0) {
    // Unit files come as full paths, and only the file-name part is the unit name:
    // /etc/systemd/system/a.service gives a.service. Units already listed in the first pass are
    // skipped through seen.
    std::string unit = rtl::ExtractFileName(file);
    if (!IsTemplate(unit) && seen.insert(unit).second) extra.push_back(unit);
  }
  Check(r, "ListUnitFilesByPatterns");
  // Each unit that is not loaded goes through LoadUnit so its description and status can be read,
  // which costs several bus calls per unit.
  for (const std::string& unit : extra) {
    std::string unitPath = UnitPath(unit);
    units.push_back({unit, ReadString(unitPath, kUnit, "Description"), ReadStatus(unitPath)});
  }
  return units;
}

std::string SdBusServiceBackend::ReadString(const std::string& path, const char* iface,
                                            const char* property) {
  BusError err;
  char* value = nullptr;
  // sd_bus_get_property_string allocates the value, which is freed here after copying. A null
  // value gives an empty string.
  int r = sd_bus_get_property_string(Bus(), kDest, path.c_str(), iface, property, &err.e, &value);
  if (r < 0) Fail(std::string(property) + " " + path, r, &err.e);
  std::string text = value ? value : "";
  std::free(value);
  return text;
}

UnitStatus SdBusServiceBackend::Status(const std::string& unit) {
  return ReadStatus(UnitPath(unit));
}

UnitConfig SdBusServiceBackend::Config(const std::string& unit) {
  // UnitFileState comes from the Unit interface, while StandardInput and ExecStart come from the
  // Service interface of the same path.
  std::string path = UnitPath(unit);
  UnitConfig config;
  config.unitFileState = ReadString(path, kUnit, "UnitFileState");
  config.standardInput = ReadString(path, kService, "StandardInput");
  BusError xerr;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_get_property(Bus(), kDest, path.c_str(), kService, "ExecStart", &xerr.e, &raw,
                              "a(sasbttttuii)");
  Message reply(raw);
  if (r < 0) Fail("ExecStart " + unit, r, &xerr.e);
  sd_bus_message* m = reply.get();
  Check(sd_bus_message_enter_container(m, 'a', "(sasbttttuii)"), "ExecStart");
  // Only the first ExecStart record is read, and only its program path. r is 0 when the array is
  // empty, which leaves execStartPath at its default.
  r = sd_bus_message_enter_container(m, 'r', "sasbttttuii");
  Check(r, "ExecStart");
  if (r > 0) {
    const char* program = nullptr;
    Check(sd_bus_message_read(m, "s", &program), "ExecStart");
    config.execStartPath = program;
  }
  return config;
}

void SdBusServiceBackend::ManagerCall(const char* method, const std::string& unit, bool withMode) {
  BusError err;
  sd_bus_message* raw = nullptr;
  // Start and Stop pass the job mode "replace". Freeze and Thaw pass only the unit. The reply is
  // checked only for an error.
  int r = withMode ? sd_bus_call_method(Bus(), kDest, kManagerPath, kManager, method, &err.e, &raw,
                                        "ss", unit.c_str(), "replace")
                   : sd_bus_call_method(Bus(), kDest, kManagerPath, kManager, method, &err.e, &raw,
                                        "s", unit.c_str());
  Message reply(raw);
  if (r < 0) Fail(std::string(method) + " " + unit, r, &err.e);
}

void SdBusServiceBackend::Start(const std::string& unit) {
  ManagerCall("StartUnit", unit, true);
}
void SdBusServiceBackend::Stop(const std::string& unit) {
  ManagerCall("StopUnit", unit, true);
}
void SdBusServiceBackend::Freeze(const std::string& unit) {
  ManagerCall("FreezeUnit", unit, false);
}
void SdBusServiceBackend::Thaw(const std::string& unit) {
  ManagerCall("ThawUnit", unit, false);
}

std::vector<std::string> SdBusServiceBackend::ReadStrv(const std::string& path,
                                                      const char* property) {
  BusError err;
  char** values = nullptr;
  int r = sd_bus_get_property_strv(Bus(), kDest, path.c_str(), kUnit, property, &err.e, &values);
  if (r < 0) Fail(std::string(property) + " " + path, r, &err.e);
  std::vector<std::string> out;
  for (char** v = values; v && *v; ++v) {
    out.emplace_back(*v);
    std::free(*v);
  }
  std::free(values);
  return out;
}

std::vector<std::string> SdBusServiceBackend::Dependents(const std::string& unit) {
  std::string path = UnitPath(unit);
  std::vector<std::string> units = ReadStrv(path, "RequiredBy");
  for (std::string& wanted : ReadStrv(path, "WantedBy"))
    if (std::find(units.begin(), units.end(), wanted) == units.end())
      units.push_back(std::move(wanted));
  return units;
}

void SdBusServiceBackend::UnitFilesCall(const char* method, const std::string& unit,
                                        bool withForce) {
  sd_bus_message* rawCall = nullptr;
  Check(sd_bus_message_new_method_call(Bus(), &rawCall, kDest, kManagerPath, kManager, method),
        method);
  Message call(rawCall);
  // Always a one-element file list.
  const char* files[] = {unit.c_str(), nullptr};
  Check(sd_bus_message_append_strv(call.get(), const_cast<char**>(files)), method);
  // The runtime flag is false, so changes are persistent. When the method takes a force flag, that
  // is false too.
  Check(sd_bus_message_append(call.get(), "b", 0), method);
  if (withForce) Check(sd_bus_message_append(call.get(), "b", 0), method);
  BusError err;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_call(Bus(), call.get(), 0, &err.e, &raw);
  Message reply(raw);
  if (r < 0) Fail(std::string(method) + " " + unit, r, &err.e);
}

void SdBusServiceBackend::ChangeUnitFile(const std::string& unit, UnitFileChange change) {
  // Each change first clears the conflicting state: Enable and Disable unmask first, and Mask
  // disables first. If the first call throws, the second is not made.
  switch (change) {
    case UnitFileChange::Enable:
      UnitFilesCall("UnmaskUnitFiles", unit, false);
      UnitFilesCall("EnableUnitFiles", unit, true);
      break;
    case UnitFileChange::Disable:
      UnitFilesCall("UnmaskUnitFiles", unit, false);
      UnitFilesCall("DisableUnitFiles", unit, false);
      break;
    case UnitFileChange::Mask:
      UnitFilesCall("DisableUnitFiles", unit, false);
      UnitFilesCall("MaskUnitFiles", unit, true);
      break;
  }
}

// Unlock asks the manager to Reload, so unit-file changes made before it take effect.
void SdBusServiceBackend::Unlock() {
  BusError err;
  sd_bus_message* raw = nullptr;
  int r = sd_bus_call_method(Bus(), kDest, kManagerPath, kManager, "Reload", &err.e, &raw, "");
  Message reply(raw);
  if (r < 0) Fail("Reload", r, &err.e);
}
