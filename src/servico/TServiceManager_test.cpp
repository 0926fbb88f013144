#include "servico/TServiceManager.h"

#include <gtest/gtest.h>
#include <systemd/sd-daemon.h>

#include "servico/FakeServiceBackend.h"

namespace {

class ServiceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world->units = {MakeFakeUnit("ssh.service", "OpenBSD Secure Shell", "/usr/sbin/sshd", "active"),
                    MakeFakeUnit("jovsync.service", "Loja Centro", "/opt/jov/jovsync", "inactive")};
  }
  TServiceManager& Open() {
    manager.SetActive(true);
    return manager;
  }
  std::shared_ptr<FakeServiceWorld> world = std::make_shared<FakeServiceWorld>();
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
    EXPECT_EQ(ServiceStateOf({c.active, "", c.freezer, true, true}), c.state)
        << c.active << "/" << c.freezer;
  }
  EXPECT_THROW(ServiceStateOf({"maintenance", "", "running", true, true}), rtl::Exception);
}

TEST(ServiceStartupOf, EnabledMaskedAndTheRest) {
  EXPECT_EQ(ServiceStartupOf("enabled"), TServiceStartup::ssAutomatic);
  EXPECT_EQ(ServiceStartupOf("enabled-runtime"), TServiceStartup::ssAutomatic);
  EXPECT_EQ(ServiceStartupOf("masked"), TServiceStartup::ssDisabled);
  EXPECT_EQ(ServiceStartupOf("disabled"), TServiceStartup::ssManual);
  EXPECT_EQ(ServiceStartupOf("static"), TServiceStartup::ssManual);
}

TEST_F(ServiceManagerTest, FindsServicesByNameInAnyCaseAndByExactProgramPath) {
  Open();
  ASSERT_EQ(manager.ServiceCount(), 2);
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
  EXPECT_THROW(manager.GetService(2), rtl::Exception);
}

TEST_F(ServiceManagerTest, LiveReadsTheCurrentStateOtherwiseTheListedOne) {
  TServiceInfo& svc = Open().GetServiceByName("jovsync");
  world->Unit("jovsync.service").entry.status.activeState = "active";
  EXPECT_EQ(svc.State(), TServiceState::ssStopped);
  svc.SetLive(true);
  EXPECT_EQ(svc.State(), TServiceState::ssRunning);
  EXPECT_EQ(svc.BinaryPath(), "/opt/jov/jovsync");
  EXPECT_EQ(svc.StartType(), TServiceStartup::ssAutomatic);
}

TEST_F(ServiceManagerTest, InactiveManagerRulesAndFailedOpen) {
  EXPECT_THROW(manager.RebuildServicesList(), rtl::Exception);
  Open();
  EXPECT_THROW(manager.SetMachineName("other"), rtl::Exception);
  EXPECT_EQ(manager.MachineName(), "");
  EXPECT_THROW(manager.SetAllowLocking(true), rtl::Exception);
  manager.SetActive(false);
  EXPECT_EQ(manager.ServiceCount(), 0);

  world->reachable = false;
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
  svc.SetState(TServiceState::ssPaused);
  EXPECT_EQ(world->calls,
            (std::vector<std::string>{"Start jovsync.service", "Freeze jovsync.service"}));
  svc.SetState(TServiceState::ssStopped);
  EXPECT_EQ(svc.State(), TServiceState::ssStopped);
  EXPECT_THROW(svc.SetState(TServiceState::ssStartPending), rtl::Exception);
  EXPECT_THROW(manager.DeleteService(0), rtl::Exception);
}

// This machine's own manager: without systemd the manager cannot be opened.
TEST(SystemdBackend, OpenFailsWithoutSystemd) {
  if (sd_booted() > 0) GTEST_SKIP() << "systemd runs here";
  TServiceManager manager;
  EXPECT_THROW(manager.SetActive(true), rtl::Exception);
  EXPECT_FALSE(manager.Active());
}
