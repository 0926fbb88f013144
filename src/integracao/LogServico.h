#pragma once
// The service's one log writer, its memory report and the exception dumps. Every line of
// the process (service, worker, connectors, shared functions) goes through LogServico:
// to the daily log "Log/JovECommerce_YYMMDD.log" under the program's folder (read at
// every call, so --home takes effect) and, the same line, to standard error (the journal
// under systemd). When the log cannot be written, standard error says so with the path.
// Tests install a writer of their own to capture the lines instead.
#include <functional>
#include <string>
#include <string_view>

namespace integracao {

using ServiceLogWriter = std::function<void(const std::string& mensagem, const std::string& tipo)>;

// nullptr restores the daily-log writer.
void SetServiceLogWriter(ServiceLogWriter writer);

// Tipo: "I" information, "E" error. Never fails the caller; a line that cannot be written
// to the file is lost there (standard error still has it).
void LogServico(const std::string& Mensagem, const std::string& Tipo);

// A store's reply as a log line quotes it: whole up to kTrechoResposta bytes, else its
// first kTrechoResposta characters (never a split one) and its size, "<start> [...
// resposta de N bytes]". The whole reply belongs in the exception dump.
inline constexpr int kTrechoResposta = 2048;
std::string TrechoResposta(std::string_view resposta);
// The same for a reply of `tamanho` bytes of which `inicio` is the start.
std::string TrechoResposta(std::string_view inicio, std::size_t tamanho);
// A reply that may carry a credential, named without a word of it: "HTTP <status>, <n> bytes".
std::string ResumoResposta(int status, std::size_t tamanho);

// The characters of an event's text LOG_INTEGRACAO keeps (its DESCRICAO column).
inline constexpr int kDescricaoEvento = 250;

// Logs the available memory of the machine and the memory used by the program.
void CalculosMemoria(const std::string& psLabel);
// Logs the trim and gives free heap memory back to the system.
void TrimAppMemorySize();
// "<label> Disponível : <MiB> MB,  Programa : <KiB>"
std::string MemoryLine(const std::string& label, long long availableMiB, long long programKiB);

// The line as standard error shows it: the log line without its line end, with the
// journal's priority prefix when standard error is the journal.
std::string LinhaErroPadrao(const std::string& linha, const std::string& tipo, bool journal);

// Saves a failed HTTP exchange to "Log/Excecao/<nome>_YYMMDD_HHMMSS.log". The method is
// shown only when it is POST, PUT, GET or DELETE. Secrets in the URL, body and reply are
// masked. Never raises; a failure is logged.
void SalvaExcecao(const std::string& nome, const std::string& corpo, const std::string& url,
                  const std::string& metodo, const std::string& excecao);

// The text of an exception dump: address, method, body and reply or exception text, with
// secrets masked.
std::string TextoExcecao(const std::string& corpo, const std::string& url,
                         const std::string& metodo, const std::string& excecao);

// A caller's text reduced to safe file-name characters (no path can leave the folder).
std::string NomeArquivoSeguro(const std::string& nome);

}  // namespace integracao
