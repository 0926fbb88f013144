/*
 * Writes log lines to the daily file under the program folder's Log/ and reports memory figures
 * through those lines. Any failure while writing is swallowed.
 */
#include "servico/ServiceLog.h"

#include <exception>

#include "rtl/DailyLog.h"
#include "rtl/Files.h"
#include "servico/MemoryStatus.h"

namespace servico {

void GeraLog(const std::string& psMensagem, const std::string& psTipo) {
  try {
    rtl::DailyLog(rtl::ProgramFolder() + "Log/").Write(psMensagem, psTipo);
  } catch (...) {
    // The line is lost; logging never fails its caller.
  }
}

// The ", " after MB and the leading space of " Programa" give two spaces: ("Inicio", 1532, 20480)
// becomes "Inicio Disponível : 1532 MB,  Programa : 20480".
std::string MemoryLine(const std::string& label, long long availableMiB, long long programKiB) {
  return label + " Disponível : " + std::to_string(availableMiB) + " MB, " +
         " Programa : " + std::to_string(programKiB);
}

void CalculosMemoria(const std::string& psLabel) {
  GeraLog(MemoryLine(psLabel, AvailableMemoryMiB(), ProgramMemoryKiB()), "I");
}

// The log line is written before the trim. A trim failure is logged as an "E" line instead of
// reaching the caller.
void TrimAppMemorySize() {
  try {
    GeraLog("Executado Redutor de Memória", "I");
    TrimProcessMemory();
  } catch (const std::exception& e) {
    GeraLog(std::string("Erro no Redutor de Memória: ") + e.what(), "E");
  }
}

}  // namespace servico
