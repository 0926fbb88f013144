/*
 * Tests the service object against a fake service manager: taking its names by program path,
 * falling back to the default names, and answering controls.
 */
#include "servico/TJovServECommerce.h"

#include <gtest/gtest.h>

#include <deque>

#include "servico/FakeServiceBackend.h"
#include "servico/ServiceTestHome.h"

using namespace std::chrono_literals;

namespace {

// Every backend the setup makes shares the world object, so changing world->reachable affects
// later lookups. The connector factory returns null.
ServiceSetup SetupWith(std::shared_ptr<FakeServiceWorld> world, std::string program) {
  ServiceSetup setup;
  setup.conectores = [](int) { return nullptr; };
  setup.timing = {60s, 5ms};
  setup.serviceManager = [world] { return std::make_unique<FakeServiceBackend>(world); };
  setup.executablePath = std::move(program);
  return setup;
}

// Two jovsync copies that differ only in program path, next to an unrelated unit.
std::shared_ptr<FakeServiceWorld> TwoCopies() {
  auto world = std::make_shared<FakeServiceWorld>();
  world->units = {
      MakeFakeUnit("cron.service", "Regular background program processing", "/usr/sbin/cron",
                   "active"),
      MakeFakeUnit("jovsync-centro.service", "Loja Centro", "/opt/centro/jovsync", "active"),
      MakeFakeUnit("jovsync-praia.service", "Loja Praia", "/opt/praia/jovsync", "active")};
  return world;
}

}  // namespace

// Each copy resolves to the unit whose program path matches its own, not to the first jovsync
// unit.
TEST(TJovServECommerce, EachCopyTakesTheNamesOfTheServiceRunningItsProgram) {
  auto world = TwoCopies();
  for (const char* name : {"centro", "praia"}) {
    TJovServECommerce service(SetupWith(world, std::string("/opt/") + name + "/jovsync"));
    service.ServiceCreate();
    EXPECT_EQ(service.Name(), std::string("jovsync-") + name + ".service");
    EXPECT_EQ(service.DisplayName(), name == std::string("centro") ? "Loja Centro" : "Loja Praia");
  }
}

// An unregistered path makes the lookup throw "Service not found", and an unreachable manager
// makes Open throw; the catch keeps the defaults in both cases.
TEST(TJovServECommerce, KeepsTheDefaultNamesWhenTheLookupFails) {
  auto world = TwoCopies();
  TJovServECommerce unregistered(SetupWith(world, "/home/ana/jovsync"));
  unregistered.ServiceCreate();
  EXPECT_EQ(unregistered.Name(), "JovServECommerce");
  EXPECT_EQ(unregistered.DisplayName(), "JovServicoECommerce");

  world->reachable = false;
  TJovServECommerce noManager(SetupWith(world, "/opt/centro/jovsync"));
  noManager.ServiceCreate();
  EXPECT_EQ(noManager.Name(), "JovServECommerce");
}

TEST(TJovServECommerce, ControlHandlersAnswerAndLog) {
  ServiceTestHome home;
  TJovServECommerce service(SetupWith(TwoCopies(), "/opt/centro/jovsync"));
  EXPECT_FALSE(service.ServicePause());  // no worker yet
  EXPECT_FALSE(service.ServiceContinue());
  EXPECT_TRUE(service.ServiceStart());
  EXPECT_FALSE(service.StartThread());     // one worker at a time
  EXPECT_TRUE(service.ServiceContinue());  // nothing to continue: no change
  EXPECT_TRUE(service.ServicePause());
  EXPECT_TRUE(service.Worker()->Gate().Paused());
  EXPECT_FALSE(service.ServicePause());  // already paused
  EXPECT_TRUE(service.ServiceContinue());
  EXPECT_FALSE(service.Worker()->Gate().Paused());
  EXPECT_TRUE(service.ServiceStop());
  EXPECT_EQ(service.Worker(), nullptr);
  EXPECT_TRUE(service.ServiceStop());
  // Only four lines appear: refused or redundant pause and continue calls, and the second stop
  // with no worker, log nothing.
  EXPECT_EQ(home.LogMessages(),
            (std::vector<std::string>{
                "I|Criando Thread do E-Commerce", "I|Pausando Thread do E-Commerce",
                "I|Continuando Thread do E-Commerce", "I|Parando Thread da E-Commerce"}));
}

// Shutdown returns from ServiceExecute, so the last Pause is never read and stays in the queue.
TEST(TJovServECommerce, ServiceExecuteHandlesRequestsUntilStop) {
  ServiceTestHome home;
  TJovServECommerce service(SetupWith(TwoCopies(), "/opt/centro/jovsync"));
  ASSERT_TRUE(service.ServiceStart());
  std::deque<ServiceControl> requests{ServiceControl::Pause, ServiceControl::Continue,
                                      ServiceControl::Shutdown, ServiceControl::Pause};
  service.ServiceExecute([&] {
    ServiceControl c = requests.front();
    requests.pop_front();
    return c;
  });
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(service.Worker(), nullptr);
}
