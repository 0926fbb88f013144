// The .xls reader (libfreexl) on any file: a readable sheet is walked (its top-left corner
// and its last cell); anything else must be an ErroPlanilha. The reader's child process may
// die of a signal or of a sanitizer report inside libfreexl: that is the child's to contain,
// so it is counted and named in a line at exit ("xls reader children: ..."), not a failure.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "ArquivoFuzz.h"
#include "jovlib/planilha/Planilha.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define JOV_ASAN
#endif
#endif

namespace {

// Written by the child that reports, read by the parent: memory shared across the fork.
struct Relatorio {
  std::atomic<unsigned> vezes;
  char resumo[200];
};

Relatorio* compartilhado = nullptr;
pid_t fuzzer = 0;
std::map<std::string, unsigned>& Mortes() {
  static std::map<std::string, unsigned> mortes;
  return mortes;
}

#ifdef JOV_ASAN
// In the child: the report's SUMMARY line, then the child ends before libFuzzer's own
// handler would save the input as a crash of the parent.
void AoRelatorio(const char* texto) {
  if (getpid() == fuzzer) return;  // the fuzzer's own find: libFuzzer's to save
  const char* resumo = std::strstr(texto, "SUMMARY: ");
  std::string linha = resumo ? std::string(resumo, std::strcspn(resumo, "\n")) : "?";
  // Without the "(binary+0x...) (BuildId: ...)" that differ from build to build.
  for (size_t a; (a = linha.find(" (")) != std::string::npos;)
    linha.erase(a, std::min(linha.find(')', a), linha.size() - 1) - a + 1);
  std::snprintf(compartilhado->resumo, sizeof compartilhado->resumo, "%s", linha.c_str());
  compartilhado->vezes.fetch_add(1);
  _exit(99);
}
#endif

void Resume() {
  unsigned total = 0;
  std::string nomes;
  for (const auto& [causa, vezes] : Mortes()) {
    total += vezes;
    nomes += "\n  " + std::to_string(vezes) + "× " + causa;
  }
  std::fprintf(stderr, "xls reader children: %u ended by a signal or a sanitizer report%s\n", total,
               nomes.c_str());
}

// The child's end as the reader's message tells it, for one that died.
void Conta(const std::string& mensagem, unsigned relatoriosAntes) {
  if (compartilhado && compartilhado->vezes.load() != relatoriosAntes) {
    ++Mortes()[compartilhado->resumo];
    return;
  }
  const size_t sinal = mensagem.find("terminou com o sinal ");
  if (sinal != std::string::npos) ++Mortes()["signal " + mensagem.substr(sinal + 21)];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::PreparaArquivo(".xls");
  fuzzer = getpid();
  void* memoria =
      mmap(nullptr, sizeof(Relatorio), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memoria != MAP_FAILED) compartilhado = new (memoria) Relatorio{};
#ifdef JOV_ASAN
  if (compartilhado) __asan_set_error_report_callback(AoRelatorio);
#endif
  Mortes();  // built before the handler that reads it is registered, so destroyed after it
  std::atexit(Resume);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const unsigned antes = compartilhado ? compartilhado->vezes.load() : 0;
  try {
    planilha::Planilha p = planilha::LeXls(fuzz::GravaArquivo(data, size));
    for (int l = 1; l <= std::min(p.Linhas(), 64); ++l)
      for (int c = 1; c <= std::min(p.Colunas(), 64); ++c) p.At(l, c).Texto();
    p.At(p.Linhas(), p.Colunas()).Texto();
  } catch (const planilha::ErroPlanilha& e) {
    Conta(e.what(), antes);
  }
  return 0;
}
