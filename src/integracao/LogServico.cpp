#include "integracao/LogServico.h"

#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "net/SecretMask.h"
#include "rtl/DailyLog.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace integracao {

namespace {

std::mutex writerMutex;
ServiceLogWriter installedWriter;

std::string MetodoExibido(const std::string& metodo) {
  std::string m = rtl::UpperCase(metodo);
  return (m == "POST" || m == "PUT" || m == "GET" || m == "DELETE") ? m : "";
}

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
    rtl::DailyLog(rtl::ProgramFolder() + "Log/").Write(Mensagem, Tipo);
}

std::string NomeArquivoSeguro(const std::string& nome) {
  std::string out;
  for (char32_t c : rtl::ToU32(nome)) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == ' ' || c == '.' || (c >= 0xC0 && c <= 0xFF);
    out += ok ? rtl::FromCodePoint(c) : "_";
  }
  // No name of dots only, and no hidden file.
  if (!out.empty() && out[0] == '.') out[0] = '_';
  return out.empty() ? "_" : out;
}

std::string TextoExcecao(const std::string& corpo, const std::string& url,
                         const std::string& metodo, const std::string& excecao) {
  const std::string traco(20, '-');
  return "URL: " + net::MaskUrl(url) + "\r\n" + "Método: " + MetodoExibido(metodo) + "\r\n\r\n" +
         traco + " BODY " + traco + "\r\n" + net::MaskSecrets(corpo) + "\r\n" +
         std::string(40, '-') + "\r\n\r\n" + traco + " EXCECAO " + traco + "\r\n" +
         net::MaskSecrets(excecao) + "\r\n" + std::string(40, '-') + "\r\n";
}

void SalvaExcecao(const std::string& nome, const std::string& corpo, const std::string& url,
                  const std::string& metodo, const std::string& excecao) {
  try {
    std::string pasta = rtl::ProgramFolder() + "Log/Excecao/";
    if (!rtl::ForceDirectories(pasta)) return;
    rtl::TDateTime agora = rtl::Now();
    std::string arquivo = pasta + NomeArquivoSeguro(nome) + "_" +
                          rtl::FormatDateTime("yymmdd", agora) + "_" +
                          rtl::FormatDateTime("hhnnss", agora) + ".log";
    if (!rtl::WriteFileAtomic(arquivo, TextoExcecao(corpo, url, metodo, excecao), 0600))
      throw std::runtime_error("não foi possível gravar " + arquivo);
  } catch (const std::exception& e) {
    LogServico(std::string("Não foi possível gerar o arquivo body. Exceção ") + e.what(), "E");
  }
}

}  // namespace integracao
