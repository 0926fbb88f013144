/*
 * Writes the service's log lines. LogServico masks secrets and makes the line valid UTF-8, then
 * either hands it to a writer set by SetServiceLogWriter or appends it to the daily log under the
 * program's Log folder and copies it to standard error. That copy gets a syslog priority prefix
 * when standard error is the systemd journal. A daily-log failure is reported to standard error
 * once per distinct message. The other functions format reply excerpts, memory lines and exception
 * files under Log/Excecao, with URLs, bodies and exception text masked.
 */
#include "integracao/LogServico.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "net/SecretMask.h"
#include "rtl/DailyLog.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/MemoryStatus.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

std::mutex writerMutex;
// Guarded by writerMutex; while empty, lines go to the daily log and standard error.
ServiceLogWriter installedWriter;

// Whether standard error is the journal's stream (systemd sets JOURNAL_STREAM to its
// "device:inode").
bool ErroPadraoNoJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  struct stat st {};
  if (!stream || fstat(STDERR_FILENO, &st) != 0) return false;
  // Compares JOURNAL_STREAM with standard error's device and inode: "8:1234" matches st_dev 8 and
  // st_ino 1234.
  return std::string(stream) == std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

void EscreveErroPadrao(const std::string& texto) {
  // One write per line: lines of two threads never mix.
  ssize_t escrito = ::write(STDERR_FILENO, texto.data(), texto.size());
  (void)escrito;
}

// Says once, until the log works again, that the daily log cannot be written.
void AvisaFalhaDoLog(const std::string& falha) {
  static std::mutex mutex;
  static std::string ultima;
  std::lock_guard lock(mutex);
  // An empty falha after a failure resets ultima, so the sequence "x", "x", "", "x" is reported
  // twice.
  if (falha == ultima) return;
  ultima = falha;
  if (!falha.empty()) EscreveErroPadrao("jovsync: " + falha + "\n");
}

std::string MetodoExibido(const std::string& metodo) {
  std::string m = rtl::UpperCase(metodo);
  // Any other method is shown empty.
  return (m == "POST" || m == "PUT" || m == "GET" || m == "DELETE") ? m : "";
}

}  // namespace

void SetServiceLogWriter(ServiceLogWriter writer) {
  std::lock_guard lock(writerMutex);
  installedWriter = std::move(writer);
}

void LogServico(const std::string& Texto, const std::string& Tipo) {
  // Whatever a caller or a store's reply put in the line, no credential leaves in clear:
  // secrets are masked before the line goes anywhere, the installed writer included.
  // The journal keeps a line that is not UTF-8 as unreadable binary data.
  const std::string Mensagem = rtl::ValidUtf8(net::MaskSecrets(Texto));
  // The writer is copied under the lock and called after the lock is released, so a writer that
  // logs or installs another writer does not block on writerMutex.
  ServiceLogWriter writer;
  {
    std::lock_guard lock(writerMutex);
    writer = installedWriter;
  }
  if (writer) {
    writer(Mensagem, Tipo);
    return;
  }
  std::string falha;
  try {
    rtl::DailyLog(rtl::ProgramFolder() + "Log/").Write(Mensagem, Tipo, &falha);
    // Checked only on the first call, since the static is set once.
    static const bool journal = ErroPadraoNoJournal();
    EscreveErroPadrao(
        LinhaErroPadrao(rtl::DailyLog::FormatLine(rtl::Now(), Mensagem, Tipo), Tipo, journal));
  } catch (...) {
    // Logging never fails its caller.
  }
  // Also reached on success, where an empty falha resets the warning so the next failure is
  // reported again.
  AvisaFalhaDoLog(falha);
}

std::string LinhaErroPadrao(const std::string& linha, const std::string& tipo, bool journal) {
  // Trailing line breaks are removed so each line ends in exactly one "\n"; in the journal, type
  // "E" gets priority 3 and any other type gets 6.
  std::string texto = linha;
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  // syslog priorities: 3 error, 6 information.
  if (journal) texto = (tipo == "E" ? "<3>" : "<6>") + texto;
  return texto + "\n";
}

std::string TrechoResposta(std::string_view resposta) {
  return TrechoResposta(resposta, resposta.size());
}

std::string TrechoResposta(std::string_view inicio, std::size_t tamanho) {
  // Text at most kTrechoResposta bytes long is kept whole; longer text is cut on a character and
  // notes the full size, which the second argument may give when only the start of a reply is at
  // hand.
  if (tamanho <= kTrechoResposta) return rtl::ValidUtf8(std::string(inicio));
  return rtl::ValidUtf8Left(inicio, kTrechoResposta) + " [... resposta de " +
         std::to_string(tamanho) + " bytes]";
}

std::string ResumoResposta(int status, std::size_t tamanho) {
  return "HTTP " + std::to_string(status) + ", " + std::to_string(tamanho) + " bytes";
}

std::string MemoryLine(const std::string& label, long long availableMiB, long long programKiB) {
  return label + " Disponível : " + std::to_string(availableMiB) + " MB, " +
         " Programa : " + std::to_string(programKiB);
}

void CalculosMemoria(const std::string& psLabel) {
  LogServico(MemoryLine(psLabel, rtl::AvailableMemoryMiB(), rtl::ProgramMemoryKiB()), "I");
}

void TrimAppMemorySize() {
  try {
    LogServico("Executado Redutor de Memória", "I");
    // An error while trimming is logged rather than passed to the caller.
    rtl::TrimProcessMemory();
  } catch (const std::exception& e) {
    LogServico(std::string("Erro no Redutor de Memória: ") + e.what(), "E");
  }
}

std::string NomeArquivoSeguro(const std::string& nome) {
  std::string out;
  for (char32_t c : rtl::ToU32(nome)) {
    // Only ASCII letters and digits, "-", "_", space, "." and code points U+00C0 to U+00FF are
    // kept; anything else, "/" included, becomes "_", so no path separator survives.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == ' ' || c == '.' || (c >= 0xC0 && c <= 0xFF);
    out += ok ? rtl::FromCodePoint(c) : "_";
  }
  // No name of dots only, and no hidden file.
  if (!out.empty() && out[0] == '.') out[0] = '_';
  // Examples: "..x" becomes "_.x", and "" becomes "_".
  return out.empty() ? "_" : out;
}

std::string TextoExcecao(const std::string& corpo, const std::string& url,
                         const std::string& metodo, const std::string& excecao) {
  const std::string traco(20, '-');
  // The URL goes through MaskUrl, the body and exception text through MaskSecrets, and the method
  // is shown only when it is one of four known verbs.
  return "URL: " + net::MaskUrl(url) + "\r\n" + "Método: " + MetodoExibido(metodo) + "\r\n\r\n" +
         traco + " BODY " + traco + "\r\n" + net::MaskSecrets(corpo) + "\r\n" +
         std::string(40, '-') + "\r\n\r\n" + traco + " EXCECAO " + traco + "\r\n" +
         net::MaskSecrets(excecao) + "\r\n" + std::string(40, '-') + "\r\n";
}

void SalvaExcecao(const std::string& nome, const std::string& corpo, const std::string& url,
                  const std::string& metodo, const std::string& excecao) {
  try {
    std::string pasta = rtl::ProgramFolder() + "Log/Excecao/";
    // When the folder cannot be made, nothing is written and nothing is logged.
    if (!rtl::ForceDirectories(pasta)) return;
    rtl::TDateTime agora = rtl::Now();
    // The name "pedido/1" gives "pedido_1_" followed by the date as yymmdd, "_", the time as
    // hhnnss, and ".log".
    std::string arquivo = pasta + NomeArquivoSeguro(nome) + "_" +
                          rtl::FormatDateTime("yymmdd", agora) + "_" +
                          rtl::FormatDateTime("hhnnss", agora) + ".log";
    // The file is written atomically with mode 0600; a failed write is raised so that the catch
    // below logs it with the path.
    if (!rtl::WriteFileAtomic(arquivo, TextoExcecao(corpo, url, metodo, excecao), 0600))
      throw std::runtime_error("não foi possível gravar " + arquivo);
  } catch (const std::exception& e) {
    LogServico(std::string("Não foi possível gerar o arquivo body. Exceção ") + e.what(), "E");
  }
}

}  // namespace integracao
