#pragma once
// The service's log writer, memory report and memory trim, reachable from anywhere in
// the process (the worker, connectors, the service object). Lines go to the daily log
// "Log/JovECommerce_YYMMDD.log" under the program's folder (rtl::ProgramFolder(), read at
// every call so that --home takes effect). Writing never fails the caller: a line that
// cannot be written is lost.
#include <string>

namespace servico {

// psTipo: "I" information or "E" error.
void GeraLog(const std::string& psMensagem, const std::string& psTipo);
// Logs the available memory of the machine and the memory used by the program.
void CalculosMemoria(const std::string& psLabel);
// Logs the trim and gives free heap memory back to the system.
void TrimAppMemorySize();

// "<label> Disponível : <MiB> MB,  Programa : <KiB>"
std::string MemoryLine(const std::string& label, long long availableMiB, long long programKiB);

}  // namespace servico
