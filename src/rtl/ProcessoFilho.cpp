#include "rtl/ProcessoFilho.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace rtl {

namespace {

void Limita(int recurso, std::size_t valor) {
  if (valor == 0) return;
  const rlimit limite{static_cast<rlim_t>(valor), static_cast<rlim_t>(valor)};
  setrlimit(recurso, &limite);
}

void EscreveTudo(int fd, const std::string& texto) {
  for (std::size_t feito = 0; feito < texto.size();) {
    const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    feito += static_cast<std::size_t>(n);
  }
}

// What the child writes, up to one byte past `maximo`.
std::string LeTudo(int fd, std::size_t maximo) {
  std::string texto;
  char bloco[1 << 16];
  for (ssize_t n; texto.size() <= maximo && (n = ::read(fd, bloco, sizeof bloco)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    texto.append(bloco, static_cast<std::size_t>(n));
  }
  if (texto.size() > maximo) texto.resize(maximo + 1);
  return texto;
}

[[noreturn]] void Filho(const std::function<std::string()>& trabalho,
                        const LimitesFilho& limites, int fd) {
  Limita(RLIMIT_CPU, limites.processador);
  Limita(RLIMIT_AS, limites.memoria);
  std::string saida;
  try {
    saida = trabalho();
  } catch (...) {
    _exit(1);
  }
  EscreveTudo(fd, saida);
  _exit(0);
}

}  // namespace

SaidaFilho ExecutaEmFilho(const std::function<std::string()>& trabalho,
                          const LimitesFilho& limites) {
  SaidaFilho saida;
  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC) != 0) return saida;
  const pid_t pid = fork();
  if (pid == 0) {
    close(tubo[0]);
    Filho(trabalho, limites, tubo[1]);
  }
  close(tubo[1]);
  if (pid > 0) saida.texto = LeTudo(tubo[0], limites.maximoSaida);
  close(tubo[0]);
  if (pid < 0) return saida;
  saida.iniciado = true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) saida.sinal = WTERMSIG(status);
  if (WIFEXITED(status)) saida.codigo = WEXITSTATUS(status);
  return saida;
}

}  // namespace rtl
