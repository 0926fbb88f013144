/*
 * Drives the TTECommerce worker through settings reading, cycle timing, its pause and stop gate,
 * and its error paths, using a fake clock and a settings folder from ServiceTestHome. The fixture
 * points the library clock at now_, so the interval between cycles passes only when a test calls
 * Advance. Each worker is built with a factory that records the platform number asked for and
 * hands out ProbeConnector objects. Each connector runs three steps, appending each to the shared
 * Probe trail and calling the worker's pause check before it, so tests can pause mid-pass or throw
 * from a step. Results are read back from the worker's log lines and the Probe counters.
 */
#include "servico/TTECommerce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "fakes/FakePlatformServer.h"
#include "integracao/untBuscaCEP.h"
#include "servico/ServiceTestHome.h"

using namespace std::chrono_literals;

namespace {

// What the worker did with the connectors it was given.
struct Probe {
  // asked starts at -100, a number outside every platform value the worker accepts (0 to 22 and
  // -1), so a test can tell the factory was never called; created and destroyed let tests check
  // that each connector made is also released.
  std::atomic<int> asked{-100}, created{0}, destroyed{0}, passes{0};
  // Called from the worker's thread after each step is recorded; tests use it to pause the gate or
  // throw mid-pass.
  std::function<void(const std::string& step)> onStep;
  // Guards trail, which the worker thread appends to while the test thread reads it through Trail.
  std::mutex mutex;
  std::string trail;
  std::string Trail() {
    std::lock_guard lock(mutex);
    return trail;
  }
};

class ProbeConnector : public TConector {
 public:
  explicit ProbeConnector(Probe& probe) : probe_(probe) { ++probe_.created; }
  ~ProbeConnector() override { ++probe_.destroyed; }

  // Three steps with the pause check before each, as a pass runs them.
  bool Executa() override {
    // If a step throws through onStep, the loop is left before passes is incremented, so passes
    // counts only passes that ran all three steps.
    for (const char* step : {"C", "B", "L"}) {
      if (pauseCheck_) pauseCheck_();
      Step(step);
    }
    ++probe_.passes;
    return true;
  }
  // The worker hands in its gate check here; it blocks while the gate is paused, which is how a
  // pause lands between steps rather than inside one.
  void SetPauseCheck(std::function<void()> check) override { pauseCheck_ = std::move(check); }
  // The stop check is dropped: this connector never polls for a stop inside a pass.
  void SetStopCheck(std::function<bool()>) override {}

 private:
  std::function<void()> pauseCheck_;
  bool Step(const char* step) {
    {
      std::lock_guard lock(probe_.mutex);
      // Recorded before onStep runs, so a pause or a throw raised by the callback still leaves
      // this step in the trail.
      probe_.trail += step;
    }
    if (probe_.onStep) probe_.onStep(step);
    return true;
  }
  Probe& probe_;
};

// Values go in as raw text so tests can write empty, negative or non-numeric Opcao and Tempo;
// lines end in CRLF.
std::string Settings(const std::string& opcao, const std::string& tempo) {
  return "[Opcao]\r\nOpcao=" + opcao + "\r\n[Site]\r\nTempo=" + tempo + "\r\n";
}

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The worker reads time through this clock, so cycle intervals move only with Advance.
    rtl::SetClock([this] { return now_.load(); });
  }
  void TearDown() override {
    // The worker is destroyed before the clock is reset, so its thread stops before the lambda it
    // reads goes away.
    worker.reset();
    rtl::SetClock(nullptr);
  }
  // Any previous worker is destroyed before the settings change under it; the first timing value
  // is the start delay, 0 here so the first cycle begins at once.
  void Start(const std::string& settings, WorkerTiming timing = {0ms, 5ms}) {
    worker.reset();
    home.WriteSettings(settings);
    worker = std::make_unique<TTECommerce>(
        [this](int opcao) {
          probe.asked = opcao;
          return std::make_unique<ProbeConnector>(probe);
        },
        timing);
    worker->Resume();
  }
  // The clock counts days, so seconds are divided by 86400: Advance(60s) adds 60/86400, about
  // 0.000694 of a day.
  void Advance(std::chrono::seconds s) { now_ = now_.load() + s.count() / 86400.0; }
  // Counts exact matches, level prefix included, such as "I|Fim do Processo".
  int Count(const std::string& message) {
    auto m = home.LogMessages();
    return static_cast<int>(std::count(m.begin(), m.end(), message));
  }

  ServiceTestHome home;
  Probe probe;
  // Fixed start at 10:00:00 so log lines carry a known time stamp.
  std::atomic<double> now_{rtl::EncodeDate(2026, 3, 7) + rtl::EncodeTime(10, 0, 0, 0)};
  std::unique_ptr<TTECommerce> worker;
};

}  // namespace

TEST_F(WorkerTest, ReadsPlatformAndIntervalWithTheirDefaults) {
  struct Case {
    const char* settings;  // nullptr: no file
    int opcao, minuto;
    std::vector<std::string> logged;  // "arquivo INI" stands for the settings file's path
  };
  const std::string ini = home.Path() + "/JovECommerce.INI";
  // Empty values fall back to 0 and 1 silently. [OPCAO] with opcao=thirteen gives 22, not the
  // default 0, so section and key names match whatever their case, and a non-numeric platform
  // becomes 22 with nothing logged here. A non-numeric Tempo logs the bad value and then the floor
  // line; a negative one logs only the floor line.
  for (const Case& c :
       {Case{nullptr, 0, 1, {}}, Case{"[Opcao]\nOpcao=13\n[Site]\nTempo=5\n", 13, 5, {}},
        Case{"[Opcao]\nOpcao=\n[Site]\nTempo=\n", 0, 1, {}},
        Case{"[OPCAO]\nopcao=thirteen\n[Site]\nTempo=2\n", 22, 2, {}},
        Case{"[Site]\nTempo=x\n",
             0,
             1,
             {"E|Valor não numérico no arquivo INI, seção [Site], chave Tempo: \"x\"",
              "I|Intervalo [Site] Tempo de \"x\" minutos inválido ou abaixo do mínimo: usado 1 "
              "minuto"}},
        Case{"[Site]\nTempo=-3\n",
             0,
             1,
             {"I|Intervalo [Site] Tempo de \"-3\" minutos inválido ou abaixo do mínimo: usado 1 "
              "minuto"}},
        Case{"[Opcao]\nOpcao=-1\n", -1, 1, {}}}) {
    std::filesystem::remove(ini);
    // Log folder cleared so LogMessages shows only this case's lines.
    std::filesystem::remove_all(home.Path() + "/Log");
    if (c.settings) home.WriteSettings(c.settings);
    TTECommerce w;
    w.LeConfiguracao();
    const char* what = c.settings ? c.settings : "no file";
    EXPECT_EQ(w.Opcao(), c.opcao) << what;
    EXPECT_EQ(w.Minuto(), c.minuto) << what;
    std::vector<std::string> esperado;
    for (const std::string& l : c.logged)
      esperado.push_back(rtl::StringReplace(l, "arquivo INI", "arquivo " + ini));
    EXPECT_EQ(home.LogMessages(), esperado) << what;
  }
  // A settings path that cannot be read as a file.
  std::filesystem::remove(ini);
  // A folder at the settings path makes the read fail, yet LeConfiguracao returns and keeps both
  // defaults.
  std::filesystem::create_directory(ini);
  TTECommerce w;
  w.LeConfiguracao();
  EXPECT_EQ(w.Opcao(), 0);
  EXPECT_EQ(w.Minuto(), 1);
}

// Tempo 0 or below would run passes back to back: a full core and a flood of log lines.
TEST_F(WorkerTest, IntervalBelowOneMinuteRunsOneCyclePerMinuteAndIsLoggedOnce) {
  for (const char* tempo : {"0", "-5", "zero"}) {
    probe.passes = 0;
    std::filesystem::remove_all(home.Path() + "/Log");
    // Opcao 0 makes each cycle create a connector, so passes counts cycles.
    Start(Settings("0", tempo));  // the clock stands still
    ASSERT_TRUE(WaitUntil([&] { return probe.passes == 1; })) << tempo;
    // Real time passes but the fake clock does not, so a second pass here would mean the floor was
    // not applied.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(probe.passes, 1) << tempo;
    // One minute on the fake clock, the floored interval, lets exactly one more cycle start.
    Advance(60s);
    EXPECT_TRUE(WaitUntil([&] { return probe.passes == 2; })) << tempo;
    int floorLines = 0;
    for (const std::string& m : home.LogMessages())
      floorLines += m.find("abaixo do mínimo: usado 1 minuto") != std::string::npos;
    EXPECT_EQ(floorLines, 1) << tempo;
  }
}

// Settings that allow no pass (no file, a platform number that is no number or out of
// range) name the file or key at fault, run no platform (not platform 0) and end the worker
// once instead of leaving it idle.
TEST_F(WorkerTest, SettingsThatAllowNoPassAreOneErrorAndEndTheWorker) {
  const std::string ini = home.Path() + "/JovECommerce.INI";
  const std::string faixa =
      ": use de 0 a 21 (uma plataforma), 22 (nenhuma plataforma) ou -1 (nenhuma passagem)";
  struct Case {
    const char* opcao;  // nullptr: no settings file
    std::string erro;
  };
  // Non-numeric, too high and below -1 platform values yield an error naming the key; 22, -1 and 0
  // yield no error and stop after that check.
  for (const Case& c :
       {Case{nullptr, "Não encontrou o arquivo INI " + ini},
        Case{"99", "Nenhuma passagem: [Opcao] Opcao=\"99\" inválido no arquivo " + ini + faixa},
        Case{"-2", "Nenhuma passagem: [Opcao] Opcao=\"-2\" inválido no arquivo " + ini + faixa},
        Case{"thirteen",
             "Nenhuma passagem: [Opcao] Opcao=\"thirteen\" inválido no arquivo " + ini + faixa},
        Case{"22", ""}, Case{"-1", ""}, Case{"0", ""}}) {
    const std::string what = c.opcao ? c.opcao : "no file";
    worker.reset();
    std::filesystem::remove(ini);
    std::filesystem::remove_all(home.Path() + "/Log");
    if (c.opcao) home.WriteSettings(Settings(c.opcao, "1"));
    TTECommerce w;
    w.LeConfiguracao();
    EXPECT_EQ(w.ErroConfiguracao(), c.erro) << what;
    if (c.erro.empty()) continue;
    // A direct cycle with these settings reports failure.
    EXPECT_EQ(w.RunCycle(), CycleResult::Failed) << what;

    // Counts calls of the configuration-failure callback, which must fire exactly once.
    std::atomic<int> avisos{0};
    worker = std::make_unique<TTECommerce>(
        [this](int opcao) {
          probe.asked = opcao;
          return std::make_unique<ProbeConnector>(probe);
        },
        WorkerTiming{0ms, 5ms});
    worker->SetAoFalharConfiguracao([&] { ++avisos; });
    // Drops lines the synchronous read above may have logged, so the counts below see only the
    // worker's.
    std::filesystem::remove_all(home.Path() + "/Log");
    worker->Resume();
    // The worker ends on its own; no Terminate is sent.
    EXPECT_TRUE(WaitUntil([&] { return worker->Finished(); })) << what;
    EXPECT_EQ(avisos, 1) << what;
    ASSERT_FALSE(home.LogMessages().empty()) << what;
    EXPECT_EQ(home.LogMessages().front(), "E|" + c.erro) << what;
    EXPECT_EQ(Count("E|" + c.erro), 1) << what;
    EXPECT_EQ(Count("I|Inicia Processo"), 0) << what;
  }
  // Checked across every case, including the worker runs.
  EXPECT_EQ(probe.asked, -100);  // the factory was never asked
}

TEST_F(WorkerTest, CycleLogsItsLinesInOrderThenWaitsAndStopsDuringTheWait) {
  Start(Settings("22", "1"));
  // Platform 22 with a one-minute interval gives one cycle, then a wait that the fake clock never
  // ends.
  ASSERT_TRUE(WaitUntil([&] { return home.LogLines().size() >= 6; }));
  // Grace time for any seventh line to appear before the count.
  std::this_thread::sleep_for(50ms);
  std::vector<std::string> lines = home.LogLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "10:00:00|I|Inicia Processo|");
  EXPECT_TRUE(lines[1].starts_with("10:00:00|I|Inicio Disponível : ")) << lines[1];
  // The line names the settings file and the ERP settings file looked for in the parent of home;
  // none exists here.
  EXPECT_EQ(lines[2],
            "10:00:00|I|Plataforma 22 (nenhuma) sem conector: nada é trocado; "
            "configurações " +
                home.Path() + "/JovECommerce.INI; ERP: não encontrou " +
                rtl::ParentFolder(home.Path()) + "Jov.INI|");
  EXPECT_EQ(lines[3], "10:00:00|I|Fim do Processo|");
  EXPECT_EQ(lines[4], "10:00:00|I|Executado Redutor de Memória|");
  EXPECT_TRUE(lines[5].starts_with("10:00:00|I|Fim Disponível : ")) << lines[5];
  EXPECT_NE(lines[5].find(" MB,  Programa : "), std::string::npos);
  EXPECT_TRUE(lines[5].ends_with("|"));

  // A stop during the wait must end the worker without another line.
  worker->Terminate();
  EXPECT_TRUE(WaitUntil([&] { return worker->Finished(); }));
  EXPECT_EQ(home.LogLines().size(), 6u);
  EXPECT_EQ(probe.created, 0);  // 22 has no connector
}

TEST_F(WorkerTest, NoPlatformOnlyLogs) {
  Start(Settings("22", "1"));
  EXPECT_TRUE(WaitUntil([&] { return Count("I|Fim do Processo") >= 1; }));
  Advance(60s);
  EXPECT_TRUE(WaitUntil([&] { return Count("I|Fim do Processo") >= 2; }));
  EXPECT_EQ(probe.asked, -100);  // the factory was never asked
}

TEST_F(WorkerTest, MinusOneEndsTheWorkerWithoutACycle) {
  Start(Settings("-1", "1"));
  EXPECT_TRUE(WaitUntil([&] { return worker->Finished(); }));
  EXPECT_EQ(probe.asked, -100);
  // Unlike the settings errors, -1 ends the worker without writing any line.
  EXPECT_TRUE(home.LogLines().empty());
}

TEST_F(WorkerTest, StopDuringTheStartDelayRunsNoCycle) {
  // With a 60-second start delay, the stop must cut the delay short before any connector is made.
  Start(Settings("0", "0"), {60s, 5ms});
  worker->Terminate();
  EXPECT_TRUE(WaitUntil([&] { return worker->Finished(); }));
  EXPECT_EQ(probe.created, 0);
}

TEST_F(WorkerTest, NextCycleStartsWhenTheIntervalFromTheLastStartHasPassed) {
  Start(Settings("7", "1"));
  ASSERT_TRUE(WaitUntil([&] { return probe.passes == 1; }));
  EXPECT_EQ(probe.asked, 7);
  // 59 seconds after the first cycle's start is still short of the interval.
  Advance(59s);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(probe.passes, 1);
  // At 60 seconds from that start the next cycle may begin.
  Advance(1s);
  EXPECT_TRUE(WaitUntil([&] { return probe.passes == 2; }));
  EXPECT_EQ(probe.destroyed, probe.created.load());
}

TEST_F(WorkerTest, PauseInTheWaitHoldsTheNextCycleUntilContinue) {
  Start(Settings("0", "1"));
  ASSERT_TRUE(WaitUntil([&] { return probe.passes == 1; }));
  // Pause while the worker waits out its interval.
  worker->Gate().Pause();
  // Two intervals pass on the clock while paused; no cycle may start before Continue.
  Advance(120s);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(probe.passes, 1);
  worker->Gate().Continue();
  EXPECT_TRUE(WaitUntil([&] { return probe.passes == 2; }));
}

TEST_F(WorkerTest, PauseDuringAPassHoldsAtTheNextStepAndStopStillEndsTheWorker) {
  probe.onStep = [&](const std::string& step) {
    // Pauses only during the first connector's first step, so later passes run freely.
    if (step == "C" && probe.created == 1) worker->Gate().Pause();
  };
  Start(Settings("0", "1"));
  ASSERT_TRUE(WaitUntil([&] { return worker->Gate().Paused(); }));
  std::this_thread::sleep_for(100ms);
  // Step C finished and was recorded; the pause check before B holds the worker thread.
  EXPECT_EQ(probe.Trail(), "C");  // the step ran to its end, the next one waits
  worker->Gate().Continue();
  ASSERT_TRUE(WaitUntil([&] { return probe.passes == 1; }));
  EXPECT_EQ(probe.Trail(), "CBL");

  // A stop while paused must still end the worker; the gate does not hold back a stop.
  worker->Gate().Pause();
  worker->Terminate();
  EXPECT_TRUE(WaitUntil([&] { return worker->Finished(); }));
}

TEST_F(WorkerTest, ExceptionInAPassIsLoggedAndTheWorkerGoesOn) {
  probe.onStep = [](const std::string& step) {
    // Every pass throws at its second step, so no pass reaches its end.
    if (step == "B") throw std::runtime_error("falha de rede");
  };
  Start(Settings("0", "1"));
  for (int cycle = 1; cycle <= 3; ++cycle) {
    ASSERT_TRUE(WaitUntil([&] { return probe.created >= cycle; }));
    // Each advance lets one more cycle start.
    Advance(60s);
  }
  worker.reset();
  // Connectors are released even when their pass throws.
  EXPECT_EQ(probe.destroyed, probe.created.load());
  EXPECT_EQ(probe.passes, 0);
  std::vector<std::string> m = home.LogMessages();
  auto error = std::find(m.begin(), m.end(), "E|Erro no Processo: falha de rede");
  ASSERT_NE(error, m.end());
  // The error line sits between the platform line and the end line, so a cycle still logs its end
  // after an exception.
  EXPECT_TRUE((error - 1)->starts_with("I|Plataforma 0 (Flexy); configurações ")) << *(error - 1);
  EXPECT_EQ(*(error + 1), "I|Fim do Processo");
  EXPECT_GE(Count("E|Erro no Processo: falha de rede"), 2);
}

// The postal-code service is the settings' at every cycle: another address, or none.
TEST_F(WorkerTest, PostalCodeLookupFollowsTheSettingsOfTheCycle) {
  fakes::FakePlatformServer viaCep;
  // The route pattern answers any postal code with a state and an IBGE code.
  viaCep.On("GET", "/ws/{cep}/json/", {200, R"({"uf":"SP","ibge":"3550308"})"});
  TTECommerce w;
  std::string uf, ibge;
  // ConsultaCEP points the lookup at the fake server when the cycle reads its settings.
  home.WriteSettings(Settings("22", "1") + "[Outros]\r\nConsultaCEP=" + viaCep.BaseUrl() + "\r\n");
  w.RunCycle();
  integracao::BuscaCEP("01001000", uf, "", ibge, 0);
  EXPECT_EQ(ibge, "3550308");
  EXPECT_EQ(viaCep.RequestCount(), 1u);
  // "N" turns the lookup off at the next cycle.
  home.WriteSettings(Settings("22", "1") + "[Outros]\r\nConsultaCEP=N\r\n");
  w.RunCycle();
  integracao::BuscaCEP("01001000", uf, "", ibge, 0);
  EXPECT_EQ(ibge, "");
  // Still one request: the second lookup never reached the server.
  EXPECT_EQ(viaCep.RequestCount(), 1u);
  EXPECT_EQ(Count("I|Consulta do CEP 01001000 desligada nas configurações"), 1);
  // The address is global state; restoring the default keeps it from reaching other tests.
  integracao::SetViaCepBaseUrl(integracao::kViaCepEndereco);
}
