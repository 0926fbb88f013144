#include "integracao/LogServico.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace integracao {

namespace {

std::mutex writerMutex;
ServiceLogWriter installedWriter;

}  // namespace

void SetServiceLogWriter(ServiceLogWriter writer) {
  std::lock_guard lock(writerMutex);
  installedWriter = std::move(writer);
}

void LogServico(const std::string& Mensagem, const std::string& Tipo) {
  ServiceLogWriter writer;
  {
    std::lock_guard lock(writerMutex);
    writer = installedWriter;
  }
  if (writer)
    writer(Mensagem, Tipo);
  else
    std::clog << Tipo << '|' << Mensagem << '\n';
}

}  // namespace integracao
