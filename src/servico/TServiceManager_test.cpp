/*
 * Tests for the mapping of systemd unit states and unit-file states, and for TServiceManager and
 * TServiceInfo run against FakeServiceBackend. The fixture's FakeServiceWorld is shared between
 * the test and the backend: a test seeds units before opening, changes them afterwards to tell
 * listed values from live ones, and reads `calls` to check which backend operations ran and in
 * what order. The final test uses the real systemd backend and runs only where systemd is absent.
 */
#include "servico/TServiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <systemd/sd-daemon.h>

#include "servico/FakeServiceBackend.h"

namespace {

// Each test gets a fresh world holding two units: ssh.service active and jovsync.service inactive,
// in that order, which fixes their indexes 0 and 1.
class ServiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world->units = {MakeFakeUnit("ssh.service", "OpenBSD Secure Shell", "/usr/sbin/sshd", "active"),
                    MakeFakeUnit("jovsync.service", "Loja Centro", "/opt/jov/jovsync", "inactive")};
  }
  // Opening lists the world's units at that moment, so units a test adds must be in place before
  // Open.
  TServiceManager& Open() {
    manager.SetActive(true);
    return manager;
  }
  std::shared_ptr<FakeServiceWorld> world = std::make_shared<FakeServiceWorld>();
  // `world` is declared above `manager`, so it is constructed first and can be handed to the
  // backend.
  TServiceManager manager{std::make_unique<FakeServiceBackend>(world)};
};

}  // namespace

TEST(ServiceStateOf, MapsSystemdStates) {
  using enum TServiceState;
  struct Case {
    const char* active;
    const char* freezer;
    TServiceState state;
  };
  for (const Case& c :
       {Case{"active", "running", ssRunning}, Case{"reloading", "", ssRunning},
        Case{"activating", "running", ssStartPending},
        Case{"deactivating", "running", ssStopPending}, Case{"inactive", "running", ssStopped},
        Case{"failed", "", ssStopped}, Case{"active", "frozen", ssPaused},
        Case{"active", "freezing", ssPausePending}, Case{"active", "thawing", ssContinuePending}}) {
    // A frozen, freezing or thawing freezer state decides over the active state: active/frozen is
    // ssPaused, not ssRunning.
    EXPECT_EQ(ServiceStateOf({c.active, "", c.freezer, true, true}), c.state)
        << c.active << "/" << c.freezer;
  }
  // "maintenance" is an active state outside the mapping, so it raises.
  EXPECT_THROW(ServiceStateOf({"maintenance", "", "running", true, true}), rtl::Exception);
}

TEST(ServiceStartupOf, EnabledMaskedTheRestAndUnknown) {
  EXPECT_EQ(ServiceStartupOf("enabled"), TServiceStartup::ssAutomatic);
  EXPECT_EQ(ServiceStartupOf("enabled-runtime"), TServiceStartup::ssAutomatic);
  EXPECT_EQ(ServiceStartupOf("masked"), TServiceStartup::ssDisabled);
  EXPECT_EQ(ServiceStartupOf("masked-runtime"), TServiceStartup::ssDisabled);
  EXPECT_EQ(ServiceStartupOf("disabled"), TServiceStartup::ssManual);
  EXPECT_EQ(ServiceStartupOf("static"), TServiceStartup::ssManual);
  EXPECT_EQ(ServiceStartupOf("indirect"), TServiceStartup::ssManual);
  // "enabledx" raises although "enabled-runtime" maps, so a name merely starting with "enabled" is
  // not accepted.
  for (const char* state : {"bad", "", "enabledx"}) {
    try {
      ServiceStartupOf(state);
      ADD_FAILURE() << state;
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), "Service Start Type unknown");
    }
  }
}

TEST_F(ServiceManagerTest, FindsServicesByNameInAnyCaseAndByExactProgramPath) {
  Open();
  ASSERT_EQ(manager.ServiceCount(), 2);
  // Index 1 because jovsync is the second unit seeded; the name matches despite its case.
  EXPECT_EQ(manager.GetServiceByName("JOVSYNC.service").Index(), 1);
  EXPECT_EQ(manager.GetServiceByName("jovsync").DisplayName(), "Loja Centro");
  EXPECT_EQ(manager.GetBinaryPathByName("/opt/jov/jovsync").ServiceName(), "jovsync.service");
  // Paths name files, and Linux file names are case-sensitive.
  EXPECT_THROW(manager.GetBinaryPathByName("/opt/JOV/jovsync"), rtl::Exception);
  try {
    manager.GetServiceByName("nginx");
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Service not found");
  }
  // Two services are listed, so index 2 is out of range.
  EXPECT_THROW(manager.GetService(2), rtl::Exception);
}

TEST_F(ServiceManagerTest, LiveReadsTheCurrentStateOtherwiseTheListedOne) {
  TServiceInfo& svc = Open().GetServiceByName("jovsync");
  // The world changes after listing: without Live, State still gives the listed ssStopped; after
  // SetLive it reads ssRunning.
  world->Unit("jovsync.service").entry.status.activeState = "active";
  EXPECT_EQ(svc.State(), TServiceState::ssStopped);
  svc.SetLive(true);
  EXPECT_EQ(svc.State(), TServiceState::ssRunning);
  EXPECT_EQ(svc.BinaryPath(), "/opt/jov/jovsync");
  EXPECT_EQ(svc.StartType(), TServiceStartup::ssAutomatic);
}

TEST_F(ServiceManagerTest, InactiveManagerRulesAndFailedOpen) {
  // Rebuilding the list of a manager that is not open raises.
  EXPECT_THROW(manager.RebuildServicesList(), rtl::Exception);
  Open();
  // The machine name and the locking permission cannot change while the manager is open; the name
  // stays empty.
  EXPECT_THROW(manager.SetMachineName("other"), rtl::Exception);
  EXPECT_EQ(manager.MachineName(), "");
  EXPECT_THROW(manager.SetAllowLocking(true), rtl::Exception);
  manager.SetActive(false);
  // Closing drops the listed services.
  EXPECT_EQ(manager.ServiceCount(), 0);

  world->reachable = false;
  // When the backend cannot be reached, opening raises and the manager stays inactive.
  EXPECT_THROW(manager.SetActive(true), rtl::Exception);
  EXPECT_FALSE(manager.Active());
}

TEST_F(ServiceManagerTest, PauseAndContinueFreezeAndThawTheUnit) {
  TServiceInfo& svc = Open().GetServiceByName("ssh.service");
  svc.ServicePause(true);
  EXPECT_EQ(svc.State(), TServiceState::ssPaused);
  svc.ServiceContinue(true);
  EXPECT_EQ(svc.State(), TServiceState::ssRunning);
  EXPECT_EQ(world->calls, (std::vector<std::string>{"Freeze ssh.service", "Thaw ssh.service"}));

  // canFreeze=false is only seen once Live is on; otherwise the listed status, which could freeze,
  // would still be used.
  world->Unit("ssh.service").entry.status.canFreeze = false;
  svc.SetLive(true);
  try {
    svc.ServicePause(false);
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Service cannot be paused");
  }
}

TEST_F(ServiceManagerTest, SetStateStartsThenPausesAStoppedService) {
  TServiceInfo& svc = Open().GetServiceByName("jovsync");
  // From ssStopped, SetState(ssPaused) starts the unit and then freezes it.
  svc.SetState(TServiceState::ssPaused);
  EXPECT_EQ(world->calls,
            (std::vector<std::string>{"Start jovsync.service", "Freeze jovsync.service"}));
  svc.SetState(TServiceState::ssStopped);
  EXPECT_EQ(svc.State(), TServiceState::ssStopped);
  // ssStartPending is not one of the three states SetState can reach.
  EXPECT_THROW(svc.SetState(TServiceState::ssStartPending), rtl::Exception);
  // DeleteService is declared noreturn; here it raises.
  EXPECT_THROW(manager.DeleteService(0), rtl::Exception);
}

TEST_F(ServiceManagerTest, StartTypeChangesTheUnitFileWithTheManagerLocked) {
  TServiceInfo& svc = Open().GetServiceByName("jovsync");
  // Without AllowLocking, Lock raises before any unit-file change, so no call is recorded and the
  // start type stays automatic.
  try {
    svc.SetStartType(TServiceStartup::ssDisabled);
    FAIL();
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Locking of the service manager not allowed!");
  }
  EXPECT_TRUE(world->calls.empty());
  EXPECT_EQ(svc.StartType(), TServiceStartup::ssAutomatic);

  // AllowLocking can only change while closed, so the manager is closed, allowed and reopened; the
  // list is built anew and the service is looked up again.
  manager.SetActive(false);
  manager.SetAllowLocking(true);
  TServiceInfo& again = Open().GetServiceByName("jovsync");
  again.SetStartType(TServiceStartup::ssAutomatic);  // already: nothing happens
  again.SetStartType(TServiceStartup::ssDisabled);
  again.SetStartType(TServiceStartup::ssManual);
  // ssAutomatic is skipped as unchanged; ssDisabled masks the unit file and ssManual disables it,
  // each change inside its own Lock/Unlock pair.
  EXPECT_EQ(world->calls, (std::vector<std::string>{"Lock", "UnitFile jovsync.service masked",
                                                    "Unlock", "Lock",
                                                    "UnitFile jovsync.service disabled", "Unlock"}));
  EXPECT_EQ(again.StartType(), TServiceStartup::ssManual);
  EXPECT_FALSE(manager.Locked());

  // A refused change still gives the lock back, and its own error is the one raised.
  world->calls.clear();
  // The fake now refuses unit-file changes.
  world->refuseChanges = true;
  EXPECT_THROW(again.SetStartType(TServiceStartup::ssAutomatic), rtl::Exception);
  EXPECT_EQ(world->calls.back(), "Unlock");
  EXPECT_FALSE(manager.Locked());

  // Closing the manager gives back a lock taken by hand.
  world->calls.clear();
  manager.Lock();
  manager.SetActive(false);
  EXPECT_EQ(world->calls, (std::vector<std::string>{"Lock", "Unlock"}));
}

TEST_F(ServiceManagerTest, DependentsAreTheListedServicesThatRequireOrWantIt) {
  // A third service is seeded so that two listed services depend on jovsync; multi-user.target is
  // not a listed service and is left out.
  world->units.push_back(
      MakeFakeUnit("jovsync-relatorio.service", "Relatório", "/opt/jov/relatorio", "inactive"));
  world->Unit("jovsync.service").dependents = {"multi-user.target", "jovsync-relatorio.service",
                                               "ssh.service"};
  TServiceInfo& svc = Open().GetServiceByName("jovsync");
  ASSERT_EQ(svc.DependentCount(), 2);
  // Dependents keep the order of the backend's list.
  EXPECT_EQ(svc.Dependent(0).ServiceName(), "jovsync-relatorio.service");
  EXPECT_EQ(svc.Dependent(1).DisplayName(), "OpenBSD Secure Shell");
  for (int bad : {-1, 2}) {
    try {
      svc.Dependent(bad);
      ADD_FAILURE() << bad;
    } catch (const rtl::Exception& e) {
      EXPECT_STREQ(e.what(), "Index out of bounds");
    }
  }
  // Found once.
  EXPECT_EQ(std::count(world->calls.begin(), world->calls.end(), "Dependents jovsync.service"), 1);
  // ssh.service has no dependents in the world.
  EXPECT_EQ(manager.GetService(0).DependentCount(), 0);
}

TEST_F(ServiceManagerTest, InteractiveWhenTheServiceReadsATerminal) {
  // "tty-force" counts as reading from a terminal.
  world->Unit("ssh.service").config.standardInput = "tty-force";
  Open();
  EXPECT_TRUE(manager.GetServiceByName("ssh").Interactive());
  EXPECT_FALSE(manager.GetServiceByName("jovsync").Interactive());
  EXPECT_TRUE(manager.GetServiceByName("jovsync").OwnProcess());
}

// This machine's own manager: without systemd the manager cannot be opened.
TEST(SystemdBackend, OpenFailsWithoutSystemd) {
  // sd_booted answers positive when this machine booted under systemd; opening would then succeed,
  // so the test is skipped.
  if (sd_booted() > 0) GTEST_SKIP() << "systemd runs here";
  TServiceManager manager;
  EXPECT_THROW(manager.SetActive(true), rtl::Exception);
  EXPECT_FALSE(manager.Active());
}
