// The .xls reader (libfreexl) on any file: a readable sheet is walked (its top-left corner
// and its last cell); anything else must be an ErroPlanilha.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "ArquivoFuzz.h"
#include "jovlib/planilha/Planilha.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PreparaArquivo(".xls");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    planilha::Planilha p = planilha::LeXls(fuzz::GravaArquivo(data, size));
    for (int l = 1; l <= std::min(p.Linhas(), 64); ++l)
      for (int c = 1; c <= std::min(p.Colunas(), 64); ++c) p.At(l, c).Texto();
    p.At(p.Linhas(), p.Colunas()).Texto();
  } catch (const planilha::ErroPlanilha&) {
  }
  return 0;
}
