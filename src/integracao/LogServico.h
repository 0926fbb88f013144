#pragma once
// The service's log line for code that has no connector at hand. The service object
// installs its daily-log writer at start; until it does, lines go to standard error.
#include <functional>
#include <string>

namespace integracao {

using ServiceLogWriter = std::function<void(const std::string& mensagem, const std::string& tipo)>;

// nullptr restores the standard-error writer.
void SetServiceLogWriter(ServiceLogWriter writer);

// Tipo: "I" information, "E" error.
void LogServico(const std::string& Mensagem, const std::string& Tipo);

}  // namespace integracao
