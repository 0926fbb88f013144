/*
 * Runs a private dbus-daemon in a temporary directory, connects to it, registers a Manager object
 * plus Unit and Service properties answered from the units vector, and serves the bus on a
 * background thread. Handlers are C callbacks that reach the peer through userdata and lock its
 * mutex before touching units, calls or refused, so the test thread can read Calls() or Unit()
 * while requests arrive. Construction order matters: the daemon must listen before the connection
 * is made, and DBUS_SYSTEM_BUS_ADDRESS is pointed at the bus only after the name is owned. Release
 * undoes all of it, both on failure and from the destructor.
 */
#include "servico/FakeSystemdPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Object path prefix under which each unit gets an encoded path. The path helpers and both
// fallback vtables use it.
constexpr const char* kUnitPrefix = "/org/freedesktop/systemd1/unit";

FakeSystemdPeer* PeerOf(void* userdata) {
  return static_cast<FakeSystemdPeer*>(userdata);
}

// Escapes the unit name into one path element below kUnitPrefix, since names contain characters
// such as '.' that are not allowed there. An encoding failure yields an empty string.
std::string UnitPath(const std::string& name) {
  char* path = nullptr;
  if (sd_bus_path_encode(kUnitPrefix, name.c_str(), &path) < 0) return {};
  std::string out = path;
  std::free(path);
  return out;
}

// Inverse of UnitPath. An error, or a path outside the prefix (result 0), gives an empty name,
// which Find then matches only if some unit has an empty name.
std::string UnitName(const char* path) {
  char* name = nullptr;
  if (sd_bus_path_decode(path, kUnitPrefix, &name) <= 0) return {};
  std::string out = name;
  std::free(name);
  return out;
}

// Takes ownership of the strings sd-bus allocates and frees each one and then the array. On a read
// error the result is empty.
std::vector<std::string> ReadStrv(sd_bus_message* m) {
  char** values = nullptr;
  std::vector<std::string> out;
  if (sd_bus_message_read_strv(m, &values) < 0) return out;
  for (char** v = values; v && *v; ++v) {
    out.emplace_back(*v);
    std::free(*v);
  }
  std::free(values);
  return out;
}

// Returns the negative result of sd_bus_error_setf, so a handler that returns it makes sd-bus
// reply with this error.
int NoSuchUnit(sd_bus_error* error, const std::string& name) {
  return sd_bus_error_setf(error, "org.freedesktop.systemd1.NoSuchUnit", "Unit %s not loaded.",
                           name.c_str());
}

// ---- Manager methods

int ListUnits(sd_bus_message* m, void* userdata, sd_bus_error*) {
  // Builds the reply by hand rather than with sd_bus_reply_method_return because the array length
  // depends on units. The pattern arguments are never read, so the listing ignores them.
  FakeSystemdPeer* peer = PeerOf(userdata);
  std::lock_guard lock(peer->mutex);
  peer->calls.push_back("ListUnitsByPatterns");
  sd_bus_message* reply = nullptr;
  sd_bus_message_new_method_return(m, &reply);
  sd_bus_message_open_container(reply, 'a', "(ssssssouso)");
  for (const PeerUnit& u : peer->units) {
    // An empty loadState marks a unit that only has an installed file. It is left out here but
    // still appears in ListUnitFiles, which lets tests exercise the backend's second listing pass.
    if (u.loadState.empty()) continue;
    std::string path = UnitPath(u.name);
    // SubState is derived from activeState alone, in the same way as in UnitProperty, so both
    // views agree.
    const char* sub = u.activeState == "active" ? "running" : "dead";
    // After the sub-state come an empty following field, the unit's object path, job id 0, an
    // empty job type and job path "/".
    sd_bus_message_append(reply, "(ssssssouso)", u.name.c_str(), u.description.c_str(),
                          u.loadState.c_str(), u.activeState.c_str(), sub, "", path.c_str(), 0u,
                          "", "/");
  }
  sd_bus_message_close_container(reply);
  // A null bus sends on the message's own bus, and the send result becomes the handler's result.
  int r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

int ListUnitFiles(sd_bus_message* m, void* userdata, sd_bus_error*) {
  FakeSystemdPeer* peer = PeerOf(userdata);
  std::lock_guard lock(peer->mutex);
  peer->calls.push_back("ListUnitFilesByPatterns");
  sd_bus_message* reply = nullptr;
  sd_bus_message_new_method_return(m, &reply);
  sd_bus_message_open_container(reply, 'a', "(ss)");
  for (const PeerUnit& u : peer->units) {
    // Units marked not-found have no file. Every other unit is reported as
    // /etc/systemd/system/<name>, so the backend can recover the name from the file-name part.
    if (u.loadState == "not-found") continue;
    std::string file = "/etc/systemd/system/" + u.name;
    sd_bus_message_append(reply, "(ss)", file.c_str(), u.unitFileState.c_str());
  }
  sd_bus_message_close_container(reply);
  int r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r;
}

int LoadUnit(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  FakeSystemdPeer* peer = PeerOf(userdata);
  const char* name = nullptr;
  // The name is read before locking. An unknown name gets a NoSuchUnit reply.
  sd_bus_message_read(m, "s", &name);
  std::lock_guard lock(peer->mutex);
  if (!peer->Find(name)) return NoSuchUnit(error, name);
  return sd_bus_reply_method_return(m, "o", UnitPath(name).c_str());
}

// StartUnit, StopUnit (unit, mode) and FreezeUnit, ThawUnit (unit).
int Control(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  FakeSystemdPeer* peer = PeerOf(userdata);
  // One handler serves four methods, told apart by the member name. Only the first string argument
  // is read, so the mode argument of StartUnit and StopUnit is ignored.
  const std::string method = sd_bus_message_get_member(m);
  const char* name = nullptr;
  sd_bus_message_read(m, "s", &name);
  std::lock_guard lock(peer->mutex);
  PeerUnit* u = peer->Find(name);
  if (!u) return NoSuchUnit(error, name);
  // Recorded only for known units, so a NoSuchUnit reply leaves calls unchanged.
  peer->calls.push_back(method + " " + name);
  if (method == "StartUnit") u->activeState = "active";
  if (method == "StopUnit") u->activeState = "inactive";
  if (method == "FreezeUnit") u->freezerState = "frozen";
  if (method == "ThawUnit") u->freezerState = "running";
  // Start and Stop reply with a fixed job path, as their "o" signature requires. Freeze and Thaw
  // send an empty reply.
  if (method == "StartUnit" || method == "StopUnit")
    return sd_bus_reply_method_return(m, "o", "/org/freedesktop/systemd1/job/1");
  return sd_bus_reply_method_return(m, "");
}

// EnableUnitFiles, DisableUnitFiles, MaskUnitFiles, UnmaskUnitFiles.
int UnitFiles(sd_bus_message* m, void* userdata, sd_bus_error* error) {
  FakeSystemdPeer* peer = PeerOf(userdata);
  const std::string method = sd_bus_message_get_member(m);
  // Arguments are read in signature order: the file array, the runtime flag, then the force flag
  // for Enable and Mask. Disable and Unmask carry no force flag, so force stays 0.
  std::vector<std::string> files = ReadStrv(m);
  int runtime = 0, force = 0;
  sd_bus_message_read(m, "b", &runtime);
  if (method == "EnableUnitFiles" || method == "MaskUnitFiles") sd_bus_message_read(m, "b", &force);
  std::lock_guard lock(peer->mutex);
  // Each file is recorded before its checks, so a refused or unknown unit still shows in calls. An
  // error ends the loop, and files earlier in the same batch keep their changes.
  for (const std::string& name : files) {
    peer->calls.push_back(method + " " + name + (runtime ? " runtime" : "") +
                          (force ? " force" : ""));
    PeerUnit* u = peer->Find(name);
    if (!u) return NoSuchUnit(error, name);
    if (peer->refused == name)
      return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "Access denied");
    if (method == "EnableUnitFiles") u->unitFileState = "enabled";
    // Disable leaves a masked unit masked, and Unmask changes only a masked unit. For example,
    // Unmask on an enabled unit keeps it enabled.
    if (method == "DisableUnitFiles" && u->unitFileState != "masked")
      u->unitFileState = "disabled";
    if (method == "MaskUnitFiles") u->unitFileState = "masked";
    if (method == "UnmaskUnitFiles" && u->unitFileState == "masked") u->unitFileState = "disabled";
  }
  // EnableUnitFiles answers a true flag and an empty change list. The other three answer only an
  // empty change list.
  if (method == "EnableUnitFiles") return sd_bus_reply_method_return(m, "ba(sss)", 1, 0u);
  return sd_bus_reply_method_return(m, "a(sss)", 0u);
}

int Reload(sd_bus_message* m, void* userdata, sd_bus_error*) {
  FakeSystemdPeer* peer = PeerOf(userdata);
  std::lock_guard lock(peer->mutex);
  peer->calls.push_back("Reload");
  return sd_bus_reply_method_return(m, "");
}

// Getter for the constant Version property. The backend reads it in Open to check that a manager
// answers.
int Version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "252 (fake)");
}

// Each entry's input and output signatures must agree with what its handler reads and appends.
const sd_bus_vtable kManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "s", Version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("ListUnitsByPatterns", "asas", "a(ssssssouso)", ListUnits, 0),
    SD_BUS_METHOD("ListUnitFilesByPatterns", "asas", "a(ss)", ListUnitFiles, 0),
    SD_BUS_METHOD("LoadUnit", "s", "o", LoadUnit, 0),
    SD_BUS_METHOD("StartUnit", "ss", "o", Control, 0),
    SD_BUS_METHOD("StopUnit", "ss", "o", Control, 0),
    SD_BUS_METHOD("FreezeUnit", "s", "", Control, 0),
    SD_BUS_METHOD("ThawUnit", "s", "", Control, 0),
    SD_BUS_METHOD("EnableUnitFiles", "asbb", "ba(sss)", UnitFiles, 0),
    SD_BUS_METHOD("DisableUnitFiles", "asb", "a(sss)", UnitFiles, 0),
    SD_BUS_METHOD("MaskUnitFiles", "asbb", "a(sss)", UnitFiles, 0),
    SD_BUS_METHOD("UnmaskUnitFiles", "asb", "a(sss)", UnitFiles, 0),
    SD_BUS_METHOD("Reload", "", "", Reload, 0),
    SD_BUS_VTABLE_END};

// ---- Unit and Service properties of /org/freedesktop/systemd1/unit/<name>

int FindUnit(sd_bus*, const char* path, const char*, void* userdata, void** found,
             sd_bus_error*) {
  // Fallback lookup for any path under kUnitPrefix. Answering 0 for an unknown unit makes the
  // object absent on the bus. For a known unit, userdata (the peer) is passed on to UnitProperty.
  FakeSystemdPeer* peer = PeerOf(userdata);
  std::lock_guard lock(peer->mutex);
  if (!peer->Find(UnitName(path))) return 0;
  *found = userdata;
  return 1;
}

// Builds a null-terminated char* array that points into the strings of values, so values must
// outlive the append.
int AppendStrv(sd_bus_message* reply, const std::vector<std::string>& values) {
  std::vector<char*> strv;
  for (const std::string& v : values) strv.push_back(const_cast<char*>(v.c_str()));
  strv.push_back(nullptr);
  return sd_bus_message_append_strv(reply, strv.data());
}

// An empty program gives an empty array, which the backend reads as having no ExecStart. Otherwise
// it appends one record: the program, argv {program, "--service"}, and zeros for every remaining
// field.
int AppendExecStart(sd_bus_message* reply, const std::string& program) {
  sd_bus_message_open_container(reply, 'a', "(sasbttttuii)");
  if (!program.empty()) {
    sd_bus_message_open_container(reply, 'r', "sasbttttuii");
    sd_bus_message_append(reply, "s", program.c_str());
    AppendStrv(reply, {program, "--service"});
    sd_bus_message_append(reply, "bttttuii", 0, uint64_t{0}, uint64_t{0}, uint64_t{0},
                          uint64_t{0}, 0u, 0, 0);
    sd_bus_message_close_container(reply);
  }
  return sd_bus_message_close_container(reply);
}

int UnitProperty(sd_bus*, const char* path, const char*, const char* property,
                 sd_bus_message* reply, void* userdata, sd_bus_error* error) {
  // Serves every Unit and Service property from the unit found by the path. Both vtables share
  // this getter, so Service properties are answered here too.
  FakeSystemdPeer* peer = PeerOf(userdata);
  std::lock_guard lock(peer->mutex);
  const PeerUnit* u = peer->Find(UnitName(path));
  if (!u) return NoSuchUnit(error, path);
  const std::string p = property;
  if (p == "ActiveState") return sd_bus_message_append(reply, "s", u->activeState.c_str());
  if (p == "SubState")
    return sd_bus_message_append(reply, "s", u->activeState == "active" ? "running" : "dead");
  if (p == "FreezerState") return sd_bus_message_append(reply, "s", u->freezerState.c_str());
  // Both capabilities are reported as true whatever the unit's state.
  if (p == "CanStop" || p == "CanFreeze") return sd_bus_message_append(reply, "b", 1);
  if (p == "Description") return sd_bus_message_append(reply, "s", u->description.c_str());
  if (p == "UnitFileState") return sd_bus_message_append(reply, "s", u->unitFileState.c_str());
  if (p == "RequiredBy") return AppendStrv(reply, u->requiredBy);
  if (p == "WantedBy") return AppendStrv(reply, u->wantedBy);
  if (p == "StandardInput") return sd_bus_message_append(reply, "s", u->standardInput.c_str());
  if (p == "ExecStart") return AppendExecStart(reply, u->execStart);
  return sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_PROPERTY, property);
}

// A GetAll on the Unit interface calls UnitProperty once per entry here. That is how the backend's
// ReadStatus gets all its status fields in a single reply.
const sd_bus_vtable kUnitVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ActiveState", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("SubState", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("FreezerState", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("CanStop", "b", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("CanFreeze", "b", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("Description", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("UnitFileState", "s", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("RequiredBy", "as", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("WantedBy", "as", UnitProperty, 0, 0),
    SD_BUS_VTABLE_END};

// A second interface at the same fallback paths, holding the properties the backend reads through
// the Service interface.
const sd_bus_vtable kServiceVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ExecStart", "a(sasbttttuii)", UnitProperty, 0, 0),
    SD_BUS_PROPERTY("StandardInput", "s", UnitProperty, 0, 0),
    SD_BUS_VTABLE_END};

}  // namespace

FakeSystemdPeer::FakeSystemdPeer(std::vector<PeerUnit> list) : units(std::move(list)) {
  // The daemon comes first because the address below names its socket.
  StartDaemon();
  const std::string address = "unix:path=" + dir_ + "/bus";
  // A failing step releases whatever is already set up, then throws. This is needed because the
  // destructor never runs when a constructor throws.
  auto check = [this](int r, const char* what) {
    if (r < 0) {
      Release();
      throw std::runtime_error(std::string(what) + ": " + std::strerror(-r));
    }
  };
  check(sd_bus_new(&bus_), "sd_bus_new");
  check(sd_bus_set_address(bus_, address.c_str()), "sd_bus_set_address");
  // Making the connection a bus client makes it perform the Hello handshake with the daemon, which
  // is needed before it can own a name.
  check(sd_bus_set_bus_client(bus_, 1), "sd_bus_set_bus_client");
  check(sd_bus_start(bus_), "sd_bus_start");
  check(sd_bus_add_object_vtable(bus_, &slots_[0], "/org/freedesktop/systemd1",
                                 "org.freedesktop.systemd1.Manager", kManagerVtable, this),
        "manager vtable");
  // Fallback vtables cover every path under the prefix, so units need no per-object registration,
  // and FindUnit decides per call which paths exist.
  check(sd_bus_add_fallback_vtable(bus_, &slots_[1], kUnitPrefix, "org.freedesktop.systemd1.Unit",
                                   kUnitVtable, FindUnit, this),
        "unit vtable");
  check(sd_bus_add_fallback_vtable(bus_, &slots_[2], kUnitPrefix,
                                   "org.freedesktop.systemd1.Service", kServiceVtable, FindUnit,
                                   this),
        "service vtable");
  // Owning this well-known name lets the backend reach this connection as its destination.
  check(sd_bus_request_name(bus_, "org.freedesktop.systemd1", 0), "sd_bus_request_name");
  // The previous value is kept so Release can restore it, or unset the variable if there was none.
  const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  hadAddress_ = previous != nullptr;
  if (previous) previousAddress_ = previous;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  addressSet_ = true;
  // Serving starts last, once everything the handlers touch exists.
  thread_ = std::thread([this] { Serve(); });
}

FakeSystemdPeer::~FakeSystemdPeer() {
  Release();
}

// The steps run in order: stop and join the serving thread before freeing the slots and the bus it
// uses, then restore the environment, then stop the daemon and remove its directory. Each step
// resets its member, so repeated calls, or calls on a partly built peer, do nothing more.
void FakeSystemdPeer::Release() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (sd_bus_slot*& slot : slots_) slot = sd_bus_slot_unref(slot);
  bus_ = sd_bus_flush_close_unref(bus_);
  // std::exchange clears addressSet_, so the environment is restored at most once.
  if (std::exchange(addressSet_, false)) {
    if (hadAddress_)
      setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else
      unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  if (daemon_ > 0) {
    // waitpid after SIGTERM reaps the child, so no zombie process is left behind.
    kill(daemon_, SIGTERM);
    waitpid(daemon_, nullptr, 0);
    daemon_ = -1;
  }
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
  dir_.clear();
}

void FakeSystemdPeer::StartDaemon() {
  // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
  char model[] = "/tmp/jovbus.XXXXXX";
  if (!mkdtemp(model)) throw std::runtime_error("mkdtemp failed");
  dir_ = model;
  const std::string address = "--address=unix:path=" + dir_ + "/bus";
  const std::string log = dir_ + "/daemon.log";
  // --nofork keeps the daemon as the spawned child itself, so daemon_ is the pid that Release
  // signals and waits for.
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--nopidfile", address.c_str(),
                        nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The daemon's stdout goes to daemon.log in the temporary directory, and stderr is duplicated
  // onto it.
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  // posix_spawnp searches PATH for dbus-daemon and returns an error number instead of setting
  // errno.
  int rc = posix_spawnp(&daemon_, argv[0], &files, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) {
    daemon_ = -1;
    Release();
    throw std::runtime_error("dbus-daemon could not be started: " + std::string(strerror(rc)));
  }
  // Polls every 20 ms, for up to 10 s, until the socket file exists, because connecting earlier
  // would fail.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(dir_ + "/bus") && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!fs::exists(dir_ + "/bus")) {
    Release();
    throw std::runtime_error("dbus-daemon did not listen");
  }
}

void FakeSystemdPeer::Serve() {
  // sd_bus_process handles one message per call. A positive result means more may be pending, so
  // the loop runs again at once. A result of 0 means idle, so it waits up to 50 ms (the argument
  // is in microseconds), which bounds how long Release waits for stop_ to be seen. A negative
  // result ends the thread.
  while (!stop_) {
    int r = sd_bus_process(bus_, nullptr);
    if (r < 0) return;
    if (r == 0) sd_bus_wait(bus_, 50'000);
  }
}

// Takes no lock, so callers must hold mutex. The returned pointer points into units and stays
// valid only while the vector keeps its storage.
PeerUnit* FakeSystemdPeer::Find(const std::string& name) {
  for (PeerUnit& u : units)
    if (u.name == name) return &u;
  return nullptr;
}

// Returns a copy made under the lock, so the test never reads calls while a handler is appending.
std::vector<std::string> FakeSystemdPeer::Calls() {
  std::lock_guard lock(mutex);
  return calls;
}

// Returns a copy made under the lock and throws for an unknown name.
PeerUnit FakeSystemdPeer::Unit(const std::string& name) {
  std::lock_guard lock(mutex);
  PeerUnit* u = Find(name);
  if (!u) throw std::runtime_error("no unit " + name);
  return *u;
}

// Only one unit can be refused at a time: a new name replaces the previous one.
void FakeSystemdPeer::RefuseUnitFiles(const std::string& name) {
  std::lock_guard lock(mutex);
  refused = name;
}
