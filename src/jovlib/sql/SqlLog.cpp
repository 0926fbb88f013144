/*
 * Appends SQL log lines. GravaLogSQL reads the clock once, builds the line from Field-cleaned
 * values and the active form's name, then picks the folder and the per-day file and appends, all
 * under one mutex that also guards the form callback set by SetFormularioAtivo.
 */
#include "jovlib/sql/SqlLog.h"

#include <mutex>

#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace sql {

namespace {

std::mutex gLogMutex;
std::function<std::string()> gFormularioAtivo;

// One line of text without bars: CR LF, CR and LF become blanks, "|" becomes "ß".
std::string Field(const std::string& text) {
  // CR LF is replaced before lone CR and LF, so a Windows line break yields one blank rather than
  // two.
  std::string out = rtl::StringReplace(text, "\r\n", " ");
  out = rtl::StringReplace(rtl::StringReplace(out, "\r", " "), "\n", " ");
  return rtl::Trim(rtl::StringReplace(out, "|", "ß"));
}

std::string FormularioAtivo() {
  return gFormularioAtivo ? gFormularioAtivo() : std::string();
}

// A host name is a file name here: never a path.
std::string SafeFileName(std::string name) {
  // Only '/' is replaced: "../etc/x" becomes ".._etc_x".
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

std::string LogFolder() {
  const std::string folder = rtl::ProgramFolder() + "Log/SQL/";
  // When Log/SQL/ cannot be created, for instance because a file named Log is in the way, the
  // program folder itself is used.
  return rtl::ForceDirectories(folder) ? folder : rtl::ProgramFolder();
}

}  // namespace

std::string NomeArquivoLogSQL(const std::string& nmMaquina, rtl::TDateTime dia) {
  const std::string name = nmMaquina.empty() ? "MaqDesconhecida" : SafeFileName(nmMaquina);
  return name + "-" + rtl::FormatDateTime("yyyymmdd", dia) + ".log";
}

std::string LinhaLogSQL(const std::string& nrIP, const std::string& formulario,
                        const std::string& usuario, rtl::TDateTime agora,
                        const std::string& mensagem) {
  return "|" + Field(nrIP) + "|" + Field(formulario) + "|" + Field(usuario) + "|" +
         rtl::FormatDateTime("dd/mm/yy hh:nn:ss", agora) + "|" + Field(mensagem) + "|\r\n";
}

void GravaLogSQL(const std::string& nmMaquina, const std::string& nrIP, const std::string& usuario,
                 const std::string& mensagem) {
  std::lock_guard lock(gLogMutex);
  // One clock reading serves both the line's time and the file's day, so a line cannot carry one
  // day and land in another day's file.
  const rtl::TDateTime agora = rtl::Now();
  const std::string line = LinhaLogSQL(nrIP, FormularioAtivo(), usuario, agora, mensagem);
  const std::string path = LogFolder() + NomeArquivoLogSQL(nmMaquina, agora);
  if (!rtl::AppendFileText(path, line)) throw SqlLogError("I/O error writing " + path);
}

void SetFormularioAtivo(std::function<std::string()> nomeFormulario) {
  std::lock_guard lock(gLogMutex);
  gFormularioAtivo = std::move(nomeFormulario);
}

}  // namespace sql
