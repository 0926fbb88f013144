// The sd-bus backend against a real D-Bus daemon, with a small systemd manager on it.
#include "servico/SdBusServiceBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "servico/FakeSystemdPeer.h"
#include "servico/TServiceManager.h"

namespace {

// Four peer units, each covering one listing case. jovsync is enabled and names jovsync-relatorio
// in both RequiredBy and WantedBy. relatorio is active, static and reads from a tty. instalado has
// an empty load state, so it is installed but not loaded and must still be listed. ausente is
// not-found and must be left out.
std::vector<PeerUnit> Units() {
  PeerUnit jovsync;
  jovsync.name = "jovsync.service";
  jovsync.description = "Loja Centro";
  jovsync.execStart = "/opt/jov/jovsync";
  jovsync.unitFileState = "enabled";
  jovsync.requiredBy = {"jovsync-relatorio.service"};
  jovsync.wantedBy = {"multi-user.target", "jovsync-relatorio.service"};
  PeerUnit relatorio;
  relatorio.name = "jovsync-relatorio.service";
  relatorio.description = "Relatório da loja";
  relatorio.activeState = "active";
  relatorio.execStart = "/opt/jov/relatorio";
  relatorio.standardInput = "tty";
  relatorio.unitFileState = "static";
  PeerUnit instalado;  // a unit file systemd has not loaded
  instalado.name = "jovsync-copia.service";
  instalado.description = "Cópia";
  instalado.loadState = "";
  instalado.execStart = "/opt/jov2/jovsync";
  PeerUnit ausente;  // only referenced by another unit
  ausente.name = "sumido.service";
  ausente.loadState = "not-found";
  return {jovsync, relatorio, instalado, ausente};
}

// Members are built in declaration order, so the peer is up before the manager is built, and the
// manager is destroyed before the peer.
class SystemdBusTest : public ::testing::Test {
 protected:
  FakeSystemdPeer peer{Units()};
  TServiceManager manager{MakeSystemdBackend()};
};

TEST_F(SystemdBusTest, ListsInstalledServicesAndReadsTheirConfiguration) {
  manager.SetActive(true);
  // Three of the four peer units: the not-found one is not a service the manager lists.
  ASSERT_EQ(manager.ServiceCount(), 3);
  EXPECT_EQ(manager.GetService(0).ServiceName(), "jovsync.service");
  EXPECT_EQ(manager.GetService(2).ServiceName(), "jovsync-copia.service");
  EXPECT_EQ(manager.GetService(2).DisplayName(), "Cópia");
  EXPECT_THROW(manager.GetServiceByName("sumido"), rtl::Exception);

  // The match is on the program of the first ExecStart line, compared exactly.
  TServiceInfo& svc = manager.GetBinaryPathByName("/opt/jov2/jovsync");
  EXPECT_EQ(svc.ServiceName(), "jovsync-copia.service");
  // Name lookup ignores case and also tries the name with ".service" appended, so "JOVSYNC" finds
  // jovsync.service.
  TServiceInfo& jovsync = manager.GetServiceByName("JOVSYNC");
  EXPECT_EQ(jovsync.State(), TServiceState::ssStopped);
  // enabled maps to ssAutomatic and static to ssManual; a standardInput starting with "tty" makes
  // the service interactive.
  EXPECT_EQ(jovsync.StartType(), TServiceStartup::ssAutomatic);
  EXPECT_FALSE(jovsync.Interactive());
  TServiceInfo& relatorio = manager.GetServiceByName("jovsync-relatorio");
  EXPECT_EQ(relatorio.State(), TServiceState::ssRunning);
  EXPECT_EQ(relatorio.StartType(), TServiceStartup::ssManual);
  EXPECT_TRUE(relatorio.Interactive());

  // RequiredBy and WantedBy, once each, and only what the list holds.
  ASSERT_EQ(jovsync.DependentCount(), 1);
  // The dependent is the very object the manager lookup returned, compared by address.
  // multi-user.target is dropped because it is not a listed service.
  EXPECT_EQ(&jovsync.Dependent(0), &relatorio);
  EXPECT_THROW(jovsync.Dependent(1), rtl::Exception);
  EXPECT_EQ(relatorio.DependentCount(), 0);
}

// Each control sends exactly one Manager call, in order. Filtering on the unit-name suffix leaves
// out the property reads that happen while waiting.
TEST_F(SystemdBusTest, ControlsReachTheManager) {
  manager.SetActive(true);
  TServiceInfo& svc = manager.GetServiceByName("jovsync");
  svc.ServiceStart(true);
  EXPECT_EQ(peer.Unit("jovsync.service").activeState, "active");
  svc.ServicePause(true);
  EXPECT_EQ(svc.State(), TServiceState::ssPaused);
  svc.ServiceContinue(true);
  svc.ServiceStop(true);
  EXPECT_EQ(svc.State(), TServiceState::ssStopped);
  std::vector<std::string> controls;
  for (const std::string& c : peer.Calls())
    if (c.ends_with(" jovsync.service")) controls.push_back(c);
  EXPECT_EQ(controls, (std::vector<std::string>{"StartUnit jovsync.service",
                                                "FreezeUnit jovsync.service",
                                                "ThawUnit jovsync.service",
                                                "StopUnit jovsync.service"}));
}

TEST_F(SystemdBusTest, StartTypeEnablesDisablesOrMasksTheUnitFileAndReloads) {
  // This must come before SetActive, because the setter throws while the manager is active.
  manager.SetAllowLocking(true);
  manager.SetActive(true);
  TServiceInfo& svc = manager.GetServiceByName("jovsync");
  // Live, so StartType rereads the unit file state from the peer after each change.
  svc.SetLive(true);
  auto unitFileCalls = [this] {
    std::vector<std::string> out;
    for (const std::string& c : peer.Calls())
      if (c.find("UnitFiles ") != std::string::npos || c == "Reload") out.push_back(c);
    return out;
  };

  svc.SetStartType(TServiceStartup::ssDisabled);
  EXPECT_EQ(peer.Unit("jovsync.service").unitFileState, "masked");
  EXPECT_EQ(svc.StartType(), TServiceStartup::ssDisabled);
  svc.SetStartType(TServiceStartup::ssAutomatic);
  EXPECT_EQ(svc.StartType(), TServiceStartup::ssAutomatic);
  svc.SetStartType(TServiceStartup::ssManual);
  EXPECT_EQ(peer.Unit("jovsync.service").unitFileState, "disabled");
  // Going from enabled to masked takes Disable then Mask; leaving masked takes Unmask first. Each
  // SetStartType ends in one Reload, which comes from Unlock.
  EXPECT_EQ(unitFileCalls(), (std::vector<std::string>{
                                 "DisableUnitFiles jovsync.service",
                                 "MaskUnitFiles jovsync.service",
                                 "Reload",
                                 "UnmaskUnitFiles jovsync.service",
                                 "EnableUnitFiles jovsync.service",
                                 "Reload",
                                 "UnmaskUnitFiles jovsync.service",
                                 "DisableUnitFiles jovsync.service",
                                 "Reload",
                             }));

  // The manager's refusal names the call and carries its message.
  peer.RefuseUnitFiles("jovsync.service");
  try {
    svc.SetStartType(TServiceStartup::ssAutomatic);
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "UnmaskUnitFiles jovsync.service: Access denied");
  }
  // The release, with its Reload, still runs when the change fails, and the manager is not left
  // locked.
  EXPECT_EQ(unitFileCalls().back(), "Reload");
  EXPECT_FALSE(manager.Locked());
}

}  // namespace

// Another machine's manager over ssh: a stand-in `ssh` first on PATH bridges to the test
// bus with systemd-stdio-bridge, as the real one runs it on the other machine.
TEST_F(SystemdBusTest, AnotherMachinesManagerIsReachedOverSsh) {
  char modelo[] = "/tmp/jovssh.XXXXXX";
  // mkdtemp fills in the XXXXXX in place and creates the directory, so modelo then holds its path.
  ASSERT_NE(mkdtemp(modelo), nullptr);
  const std::string dir = modelo;
  const std::string argv = dir + "/argv";
  rtl::WriteFileAtomic(dir + "/ssh",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + argv +
                           "\nexec systemd-stdio-bridge -p \"$DBUS_SYSTEM_BUS_ADDRESS\"\n",
                       0755);
  const char* path = std::getenv("PATH");
  const std::string antes = path ? path : "";
  setenv("PATH", (dir + ":" + antes).c_str(), 1);
  // The destructor restores PATH and removes the directory even when an ASSERT returns from the
  // test early.
  struct Restaura {
    std::string path, dir;
    ~Restaura() {
      setenv("PATH", path.c_str(), 1);
      std::filesystem::remove_all(dir);
    }
  } restaura{antes, dir};

  // In "user@host:port", the port becomes -p 2222, the user@host comes after "--", and
  // systemd-stdio-bridge is the remote command.
  manager.SetMachineName("jov@loja-centro:2222");
  manager.SetActive(true);
  TServiceInfo& svc = manager.GetServiceByName("jovsync");
  EXPECT_EQ(svc.BinaryPath(), "/opt/jov/jovsync");
  svc.ServiceStart(true);
  EXPECT_EQ(peer.Unit("jovsync.service").activeState, "active");
  std::string args;
  ASSERT_TRUE(rtl::ReadFileText(argv, args));
  EXPECT_EQ(args, "-xT\n-p\n2222\n--\njov@loja-centro\nsystemd-stdio-bridge\n");
  // Deactivation is required first, because the machine name cannot change while active.
  manager.SetActive(false);

  // Nothing an ssh command line could take for an option or a second word.
  for (const char* nome : {"-oProxyCommand=x", "-x@loja", "loja centro", "loja;x", "@loja"}) {
    SCOPED_TRACE(nome);
    manager.SetMachineName(nome);
    EXPECT_THROW(manager.SetActive(true), rtl::Exception);
  }
  // The refusal quotes the name on one line, its control characters written out.
  manager.SetMachineName("loja\ncentro\x1b[2J");
  try {
    manager.SetActive(true);
    ADD_FAILURE() << "accepted";
  } catch (const rtl::Exception& e) {
    // rfind with position 0 succeeds only at the start, so this checks that the message begins
    // with the escaped name.
    EXPECT_EQ(std::string(e.what()).rfind("Invalid machine name \"loja\\ncentro\\x1b[2J\": ", 0),
              0u)
        << e.what();
  }
}
