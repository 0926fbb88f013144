#pragma once
// The service's daily log and the exception dumps, for code without a connector object.
// Lines go to the daily log under the program's folder unless a writer is installed
// (tests capture lines that way).
#include <functional>
#include <string>

namespace integracao {

using ServiceLogWriter = std::function<void(const std::string& mensagem, const std::string& tipo)>;

// nullptr restores the daily-log writer.
void SetServiceLogWriter(ServiceLogWriter writer);

// Tipo: "I" information, "E" error.
void LogServico(const std::string& Mensagem, const std::string& Tipo);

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
