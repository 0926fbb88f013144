#include "rtl/ProcessoFilho.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace rtl {

namespace {

using Relogio = std::chrono::steady_clock;

// How often the parent looks for a stop while the child works.
constexpr int kIntervaloMs = 100;

void Limita(int recurso, std::size_t valor) {
  if (valor == 0) return;
  const rlimit limite{static_cast<rlim_t>(valor), static_cast<rlim_t>(valor)};
  setrlimit(recurso, &limite);
}

// A stop signal ends the child whatever the parent blocked or handled; so does the parent's
// death.
void SinaisPadrao() {
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM}) signal(s, SIG_DFL);
  sigset_t nenhum;
  sigemptyset(&nenhum);
  sigprocmask(SIG_SETMASK, &nenhum, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// True when SIGTERM or SIGINT waits, blocked, for the program to take it.
bool ParadaPendente() {
  sigset_t pendentes;
  if (sigpending(&pendentes) != 0) return false;
  return sigismember(&pendentes, SIGTERM) == 1 || sigismember(&pendentes, SIGINT) == 1;
}

void EscreveTudo(int fd, const std::string& texto) {
  for (std::size_t feito = 0; feito < texto.size();) {
    const ssize_t n = ::write(fd, texto.data() + feito, texto.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    feito += static_cast<std::size_t>(n);
  }
}

// Milliseconds to wait for the child's next bytes; negative once `prazo` passed.
int Espera(const Relogio::time_point* prazo) {
  if (!prazo) return kIntervaloMs;
  const auto resta =
      std::chrono::duration_cast<std::chrono::milliseconds>(*prazo - Relogio::now()).count();
  return resta <= 0 ? -1 : static_cast<int>(std::min<long long>(resta, kIntervaloMs));
}

// What the child writes, up to one byte past `maximo`, until it closes the pipe, the
// wall-clock bound passes or a stop is pending (saida's flags tell which).
void LeTudo(int fd, const LimitesFilho& limites, SaidaFilho& saida) {
  const Relogio::time_point prazo = Relogio::now() + std::chrono::seconds(limites.segundos);
  char bloco[1 << 16];
  while (saida.texto.size() <= limites.maximoSaida) {
    saida.interrompido = ParadaPendente();
    const int espera = Espera(limites.segundos ? &prazo : nullptr);
    saida.tempoEsgotado = espera < 0;
    if (saida.interrompido || saida.tempoEsgotado) return;
    pollfd p{fd, POLLIN, 0};
    const int prontos = poll(&p, 1, espera);
    if (prontos < 0 && errno != EINTR) return;
    if (prontos <= 0) continue;
    const ssize_t n = ::read(fd, bloco, sizeof bloco);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    saida.texto.append(bloco, static_cast<std::size_t>(n));
  }
  saida.texto.resize(limites.maximoSaida + 1);
}

[[noreturn]] void Filho(const std::function<std::string()>& trabalho, const LimitesFilho& limites,
                        int fd) {
  SinaisPadrao();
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
  if (pid > 0) LeTudo(tubo[0], limites, saida);
  close(tubo[0]);
  if (pid < 0) return saida;
  saida.iniciado = true;
  if (saida.tempoEsgotado || saida.interrompido) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) saida.sinal = WTERMSIG(status);
  if (WIFEXITED(status)) saida.codigo = WEXITSTATUS(status);
  return saida;
}

}  // namespace rtl
