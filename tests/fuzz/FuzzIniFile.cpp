// The INI reader on any file (UTF-8 or Windows-1252): every section and key read back,
// and a single-key write that must keep the file readable.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ArquivoFuzz.h"
#include "rtl/IniFile.h"

namespace {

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
  fuzz::PreparaArquivo(".ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& arquivo = fuzz::GravaArquivo(data, size);
  rtl::IniFile ini(arquivo);
  LeTudo(ini);
  if (!ini.WriteString("Site", "Data", "13/12/2026")) return 0;
  rtl::IniFile relido(arquivo);
  if (relido.ReadString("Site", "Data", "") != "13/12/2026") __builtin_trap();
  LeTudo(relido);
  return 0;
}
