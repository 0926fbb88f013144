// The INI reader on any file (UTF-8 or Windows-1252): every section and key read back,
// and a single-key write that must keep the file readable.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "rtl/IniFile.h"

namespace {

// In memory when the machine has /dev/shm: the writer syncs every file it writes.
std::string Arquivo() {
  static const std::string nome = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/jov-fuzz-ini-" + std::to_string(getpid()) + ".ini";
  return nome;
}

void LeTudo(const rtl::IniFile& ini) {
  for (const std::string& secao : ini.Sections()) {
    ini.SectionExists(secao);
    for (const auto& [chave, valor] : ini.ReadSectionValues(secao)) {
      ini.ReadString(secao, chave, "");
      ini.ReadInteger(secao, chave, 0);
      ini.ReadSN(secao, chave, "N");
      ini.ValueExists(secao, chave);
    }
    ini.ReadSection(secao);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Arquivo();  // the name is built before the handler that needs it is registered
  std::atexit([] { std::remove(Arquivo().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(Arquivo(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  rtl::IniFile ini(Arquivo());
  LeTudo(ini);
  if (!ini.WriteString("Site", "Data", "13/12/2026")) return 0;
  rtl::IniFile relido(Arquivo());
  if (relido.ReadString("Site", "Data", "") != "13/12/2026") __builtin_trap();
  LeTudo(relido);
  return 0;
}
