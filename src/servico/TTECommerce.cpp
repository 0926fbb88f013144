/*
 * Runs the integration worker. Resume starts a thread whose Execute waits out the start delay on
 * the PauseGate, reads the settings once, then repeats RunCycle followed by a wait until the
 * interval's deadline. The loop ends when the gate is terminated. RunCycle brackets one connector
 * pass with log lines and a memory trim, and ties aborts of pending requests to the gate's
 * termination. The gate is shared by Terminate, the waits and the connector's pause and stop
 * checks.
 */
#include "servico/TTECommerce.h"

#include <exception>

#include "integracao/LeituraINI.h"
#include "integracao/LogServico.h"
#include "integracao/TComunicacao.h"
#include "integracao/untBuscaCEP.h"
#include "net/RequestAbort.h"
#include "rtl/DailyLog.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"
#include "servico/DescricaoPassagem.h"

using integracao::LogServico;

TTECommerce::TTECommerce(ConnectorFactory factory, WorkerTiming timing)
    : factory_(std::move(factory)), timing_(timing) {}

// Terminate comes first: the loop only ends once the gate is terminated, so joining first would
// block forever.
TTECommerce::~TTECommerce() {
  Terminate();
  WaitFor();
}

bool TTECommerce::Resume() {
  // A thread is started only once. A finished thread is still joinable until joined, so a later
  // Resume starts no new one.
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
  return thread_.joinable();
}

void TTECommerce::WaitFor() {
  // Joining from the worker thread itself would throw std::system_error, so that case is skipped.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

namespace {

constexpr const char* kOpcoesValidas =
    "use de 0 a 21 (uma plataforma), 22 (nenhuma plataforma) ou -1 (nenhuma passagem)";

}  // namespace

void TTECommerce::LeConfiguracao() {
  // Defaults are reset so that a second read keeps nothing from the first.
  FiMinuto = kMinutoMinimo;
  FOpcao = 0;
  erroConfiguracao_.clear();
  rtl::IniFile ini(rtl::ProgramFolder() + "JovECommerce.INI");
  if (!ini.Exists()) {
    erroConfiguracao_ = integracao::ErroLeituraINI(ini);
    return;
  }
  // A platform number that is no number runs no platform at all, rather than platform 0.
  const std::string opcao = rtl::Trim(ini.ReadString("Opcao", "Opcao", ""));
  // An empty Opcao keeps platform 0. "abc", or a number outside -1..cNenhum, sets cNenhum together
  // with a settings error.
  if (!opcao.empty() && (!rtl::TryStrToInt(opcao, FOpcao) || FOpcao < -1 ||
                         FOpcao > static_cast<int>(TComunicacao::cNenhum))) {
    FOpcao = static_cast<int>(TComunicacao::cNenhum);
    erroConfiguracao_ = "Nenhuma passagem: [Opcao] Opcao=\"" + opcao + "\" inválido no arquivo " +
                        ini.FileName() + ": " + kOpcoesValidas;
  }
  std::optional<int> tempo = integracao::LeInteiroINI(ini, "Site", "Tempo", kMinutoMinimo);
  // Tempo=0 is below kMinutoMinimo (1), so it is logged and FiMinuto stays 1.
  if (tempo && *tempo >= kMinutoMinimo) {
    FiMinuto = *tempo;
  } else {
    // Back-to-back passes would spin a core and flood the log.
    LogServico("Intervalo [Site] Tempo de \"" + ini.ReadString("Site", "Tempo", "") +
                   "\" minutos inválido ou abaixo do mínimo: usado " +
                   std::to_string(kMinutoMinimo) + " minuto",
               "I");
  }
}

void TTECommerce::Execute() {
  // Settings are read and cycles run only when the start-delay Sleep answers true; otherwise the
  // thread goes straight to finished.
  if (gate_.Sleep(timing_.startDelay)) {
    LeConfiguracao();
    if (!erroConfiguracao_.empty()) {
      // Settings that allow no pass: said once, and the service ends rather than idle.
      LogServico(erroConfiguracao_, "E");
      // Terminating the gate keeps the loop below from running any cycle.
      gate_.Terminate();
      if (aoFalharConfiguracao_) aoFalharConfiguracao_();
    }
    // -1 runs no pass and, unlike a settings error, logs nothing and calls no callback.
    if (FOpcao == -1) gate_.Terminate();
    while (!gate_.Terminated()) {
      // The deadline is taken before the pass, so the interval counts from its start. With
      // FiMinuto=5 it lies 300/86400 of a day ahead, and a 2-minute pass leaves 3 minutes of
      // waiting.
      rtl::TDateTime deadline = rtl::Now() + static_cast<double>(FiMinuto * 60LL) / 86400.0;
      RunCycle();
      WaitUntil(deadline);
      // A pause taken during the wait holds the loop here, between cycles.
      gate_.WaitWhilePaused();
    }
  }
  // finished_ is atomic and is set last, so Finished can be read from other threads.
  finished_ = true;
}

void TTECommerce::LeConsultaCEP() {
  rtl::IniFile ini(rtl::ProgramFolder() + "JovECommerce.INI");
  const std::string valor = rtl::Trim(ini.ReadString("Outros", "ConsultaCEP", ""));
  // Empty gives the public service, "N" gives an empty base address, and any other value is used
  // as written.
  integracao::SetViaCepBaseUrl(valor.empty()  ? integracao::kViaCepEndereco
                               : valor == "N" ? ""
                                              : valor);
}

CycleResult TTECommerce::RunCycle() {
  // A stop also ends the request a pass is waiting on, on the worker thread as on the
  // thread of a single pass (jovsync --once).
  net::RequestAbortScope abort([this] { return gate_.Terminated(); });
  // Keeps the daily log open for all the lines of this pass.
  rtl::DailyLog::KeepOpen logAberto;
  LogServico("Inicia Processo", "I");
  integracao::CalculosMemoria("Inicio");
  LeConsultaCEP();
  CycleResult result = RunConnector();
  LogServico("Fim do Processo", "I");
  integracao::TrimAppMemorySize();
  integracao::CalculosMemoria("Fim");
  return result;
}

// The connector lives for this pass only; an exception that escapes it is logged and the
// worker goes on with its next cycle.
CycleResult TTECommerce::RunConnector() {
  // Reached when RunCycle is called directly after a failed LeConfiguracao; Execute never enters
  // its loop in that case.
  if (!erroConfiguracao_.empty()) {
    LogServico(erroConfiguracao_, "E");
    return CycleResult::Failed;
  }
  try {
    // Numbers that are no connector number, such as -1, get no connector without the factory being
    // called.
    std::unique_ptr<TConector> conector = IsConnectorNumber(FOpcao) ? factory_(FOpcao) : nullptr;
    LogServico(DescricaoPassagem(FOpcao, conector != nullptr), "I");
    if (!conector) return CycleResult::NoConnector;
    conector->SetPauseCheck([this] { gate_.WaitWhilePaused(); });
    conector->SetStopCheck([this] { return gate_.Terminated(); });
    if (conector->Executa()) return CycleResult::Succeeded;
    // A failed Executa counts as Busy only when another pass held the lock.
    return conector->OutraExecucaoEmAndamento() ? CycleResult::Busy : CycleResult::Failed;
  } catch (const std::exception& e) {
    LogServico(std::string("Erro no Processo: ") + e.what(), "E");
  } catch (...) {
    LogServico("Erro no Processo: exceção desconhecida", "E");
  }
  return CycleResult::Failed;
}

void TTECommerce::WaitUntil(rtl::TDateTime deadline) {
  // A deadline already past returns at once; otherwise termination is checked before each
  // tick-long sleep, and the clock after it.
  bool done = rtl::Now() >= deadline;
  while (!done) {
    done = gate_.Terminated();
    if (!done) {
      gate_.Sleep(timing_.tick);
      done = rtl::Now() >= deadline;
    }
  }
}
