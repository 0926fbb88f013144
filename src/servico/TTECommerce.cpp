#include "servico/TTECommerce.h"

#include <exception>

#include "integracao/TComunicacao.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "rtl/Strings.h"
#include "servico/ServiceLog.h"

using servico::GeraLog;

TTECommerce::TTECommerce(ConnectorFactory factory, WorkerTiming timing)
    : factory_(std::move(factory)), timing_(timing) {}

TTECommerce::~TTECommerce() {
  Terminate();
  WaitFor();
}

bool TTECommerce::Resume() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
  return thread_.joinable();
}

void TTECommerce::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TTECommerce::LeConfiguracao() {
  FiMinuto = 1;
  std::string opcao = "0";
  std::string path = rtl::ProgramFolder() + "JovECommerce.INI";
  if (rtl::FileExists(path)) {
    rtl::IniFile ini(path);
    opcao = ini.ReadString("Opcao", "Opcao", "0");
    FiMinuto = rtl::StrToIntDef(ini.ReadString("Site", "Tempo", "1"), 1);
  }
  FOpcao = rtl::StrToIntDef(opcao, 0);
}

void TTECommerce::Execute() {
  if (gate_.Sleep(timing_.startDelay)) {
    LeConfiguracao();
    if (FOpcao == -1) gate_.Terminate();
    while (!gate_.Terminated()) {
      rtl::TDateTime deadline = rtl::Now() + static_cast<double>(FiMinuto * 60LL) / 86400.0;
      RunCycle();
      WaitUntil(deadline);
      gate_.WaitWhilePaused();
    }
  }
  finished_ = true;
}

CycleResult TTECommerce::RunCycle() {
  GeraLog("Inicia Processo", "I");
  servico::CalculosMemoria("Inicio");
  CycleResult result = RunConnector();
  GeraLog("Fim do Processo", "I");
  servico::TrimAppMemorySize();
  servico::CalculosMemoria("Fim");
  return result;
}

// The connector lives for this pass only; an exception that escapes it is logged and the
// worker goes on with its next cycle.
CycleResult TTECommerce::RunConnector() {
  if (!IsConnectorNumber(FOpcao)) return CycleResult::NoConnector;
  try {
    std::unique_ptr<TConector> conector = factory_(FOpcao);
    if (!conector) return CycleResult::NoConnector;
    conector->SetPauseCheck([this] { gate_.WaitWhilePaused(); });
    if (conector->Executa()) return CycleResult::Succeeded;
    return conector->OutraExecucaoEmAndamento() ? CycleResult::Busy : CycleResult::Failed;
  } catch (const std::exception& e) {
    GeraLog(std::string("Erro no Processo: ") + e.what(), "E");
  } catch (...) {
    GeraLog("Erro no Processo: exceção desconhecida", "E");
  }
  return CycleResult::Failed;
}

void TTECommerce::WaitUntil(rtl::TDateTime deadline) {
  bool done = rtl::Now() >= deadline;
  while (!done) {
    done = gate_.Terminated();
    if (!done) {
      gate_.Sleep(timing_.tick);
      done = rtl::Now() >= deadline;
    }
  }
}
