/*
 * Implements the helper's system on a real machine. Unit files are read from the local folder
 * first and then from each further folder, and they are written and removed only in the local one.
 * systemctl is started directly with posix_spawn and its exit status is returned. The constructor
 * gives every folder a trailing delimiter, so each lookup is a plain join of folder and unit name.
 */
#include "servctl/SistemaSystemd.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/Files.h"

namespace servctl {
namespace {

std::optional<std::string> Le(const std::string& caminho) {
  std::string texto;
  // An absent file and a failed read both give an empty optional, so callers cannot tell them
  // apart.
  if (access(caminho.c_str(), F_OK) != 0 || !rtl::ReadFileText(caminho, texto)) return {};
  return texto;
}

}  // namespace

SistemaSystemd::SistemaSystemd(std::string local, std::vector<std::string> outras,
                               std::string systemctl)
    : local_(rtl::IncludeTrailingPathDelimiter(std::move(local))),
      outras_(std::move(outras)),
      systemctl_(std::move(systemctl)) {
  for (std::string& pasta : outras_) pasta = rtl::IncludeTrailingPathDelimiter(pasta);
}

SistemaSystemd SistemaSystemd::DaMaquina() {
  // Uses /usr/bin when it is executable and otherwise takes /bin unchecked; a missing program then
  // shows up as 127 from Systemctl.
  const std::string systemctl =
      access("/usr/bin/systemctl", X_OK) == 0 ? "/usr/bin/systemctl" : "/bin/systemctl";
  return SistemaSystemd("/etc/systemd/system",
                        {"/run/systemd/system", "/usr/local/lib/systemd/system",
                         "/usr/lib/systemd/system", "/lib/systemd/system"},
                        systemctl);
}

int SistemaSystemd::Systemctl(const std::vector<std::string>& argumentos) {
  std::vector<std::string> textos{systemctl_};
  textos.insert(textos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  // argv points into textos, so textos must outlive the spawn. No shell is involved, so each
  // argument arrives as one word exactly as given.
  for (std::string& t : textos) argv.push_back(t.data());
  argv.push_back(nullptr);
  // The child gets only these two variables and none of the caller's environment. The arrays are
  // writable because posix_spawn takes char* const[].
  char caminho[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char idioma[] = "LANG=C.UTF-8";
  char* ambiente[] = {caminho, idioma, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, systemctl_.c_str(), nullptr, nullptr, argv.data(), ambiente) != 0)
    return 127;
  int status = 0;
  // A wait interrupted by a signal is retried; any other wait failure gives 127.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by a signal gives 128 plus its number, e.g. SIGKILL (9) gives 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::optional<std::string> SistemaSystemd::LeUnidade(const std::string& unidade) {
  // The local copy shadows all others; further folders are tried in the order given and the first
  // readable copy wins.
  if (auto texto = LeUnidadeLocal(unidade)) return texto;
  for (const std::string& pasta : outras_)
    if (auto texto = Le(pasta + unidade)) return texto;
  return {};
}

std::optional<std::string> SistemaSystemd::LeUnidadeLocal(const std::string& unidade) {
  return Le(local_ + unidade);
}

bool SistemaSystemd::GravaUnidade(const std::string& unidade, const std::string& texto) {
  return rtl::WriteFileAtomic(local_ + unidade, texto, 0644);
}

bool SistemaSystemd::RemoveUnidade(const std::string& unidade) {
  // A unit already absent counts as removed, so removing twice succeeds.
  return unlink((local_ + unidade).c_str()) == 0 || errno == ENOENT;
}

std::string SistemaSystemd::ProgramaInseguro(const std::string& programa) {
  // Qualified so it calls the namespace function and does not recurse into this member.
  return servctl::ProgramaInseguro(programa);
}

}  // namespace servctl
