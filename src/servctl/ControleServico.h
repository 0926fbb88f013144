#pragma once
// The privileged steps of the configurator's service control, run by the helper program
// jovsync-servctl under pkexec: install and remove a jovsync unit, start and stop it, and
// keep its daily restart (a timer and a one-shot service). Every name is checked against a
// strict pattern; systemctl is run with an argument vector, never through a shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace servctl {

// Exit statuses of the helper (pkexec itself answers 126 and 127).
enum Saida : int {
  kOk = 0,
  kUso = 64,        // wrong arguments or a name outside its pattern
  kRecusado = 65,   // the unit is not one this helper may change
  kSystemctl = 70,  // systemctl failed
  kArquivo = 74,    // a unit file could not be written or removed
};

// A service name: a letter or digit, then letters, digits, "_" and "-"; 64 at most; not
// ending in "-reinicio" (the names of the daily restart's units).
bool NomeServicoValido(std::string_view nome);
// A display name: 1 to 100 bytes of well-formed UTF-8, no control character, no backslash.
bool NomeExibicaoValido(std::string_view nome);
// An absolute path of letters, digits and "_.+-/", without "." or ".." parts.
bool CaminhoValido(std::string_view caminho);
// "HH:MM", 00:00 to 23:59.
bool HoraValida(std::string_view hora);
// Why the program at `caminho` may not run as a service: empty when it is a regular file
// and it and every folder up to /, along the path as given and as resolved, belong to
// root and are not writable by group or others.
std::string ProgramaInseguro(const std::string& caminho);

struct Servico {
  std::string nome;      // without ".service"
  std::string exibicao;  // Description=
  std::string programa;  // the jovsync program
  std::string pasta;     // its --home folder
};

// The first line of every file the helper writes; only such files are removed by it.
inline constexpr std::string_view kMarca = "# Written by jovsync-servctl";

// The service's unit: the packaged unit with this service's description, program and folder.
std::string TextoUnidade(const Servico& servico);
// The daily restart of `nome`.service: a timer at `hora` and the one-shot service it runs.
std::string TextoTimerReinicio(const std::string& nome, const std::string& hora);
std::string TextoServicoReinicio(const std::string& nome);

// What the helper needs of the system; tests fake it.
class Sistema {
 public:
  virtual ~Sistema() = default;
  // Runs systemctl with these arguments; its exit status.
  virtual int Systemctl(const std::vector<std::string>& argumentos) = 0;
  // The text of a unit file from any unit folder, the administrator's first.
  virtual std::optional<std::string> LeUnidade(const std::string& unidade) = 0;
  // The text of a unit file in the administrator's folder (/etc/systemd/system) only.
  virtual std::optional<std::string> LeUnidadeLocal(const std::string& unidade) = 0;
  // Writes or removes a unit file in the administrator's folder; false on failure.
  virtual bool GravaUnidade(const std::string& unidade, const std::string& texto) = 0;
  virtual bool RemoveUnidade(const std::string& unidade) = 0;
  // Why a program may not run as a service (ProgramaInseguro on the real system).
  virtual std::string ProgramaInseguro(const std::string& programa) = 0;
};

struct Resultado {
  int status = kOk;
  std::string mensagem;  // for standard error; empty on success
};

// Runs one command: argumentos are the helper's arguments after its own name.
//   instalar NOME EXIBICAO PROGRAMA PASTA    desinstalar NOME
//   iniciar NOME    parar NOME
//   agenda-criar NOME HH:MM    agenda-hora NOME HH:MM    agenda-excluir NOME
//   agenda-ativar NOME    agenda-desativar NOME
Resultado Executa(const std::vector<std::string>& argumentos, Sistema& sistema);

}  // namespace servctl
