#pragma once
// Work run in a child process of its own, with bounded memory, processor and wall-clock
// time: its crash, exhaustion or hang ends the child, never the program.
#include <cstddef>
#include <functional>
#include <string>

namespace rtl {

struct LimitesFilho {
  std::size_t memoria = 0;                      // address space in bytes; 0: the parent's
  unsigned processador = 0;                     // seconds of processor time; 0: the parent's
  unsigned segundos = 0;                        // seconds of wall-clock time; 0: no bound
  std::size_t maximoSaida = std::string::npos;  // bytes of the answer read back
};

struct SaidaFilho {
  std::string texto;  // the work's answer, up to maximoSaida + 1 bytes
  bool iniciado = false;
  bool tempoEsgotado = false;  // killed past LimitesFilho::segundos
  bool interrompido = false;   // killed because the program was asked to stop
  int sinal = 0;               // the signal that ended the child; 0 when none did
  int codigo = -1;             // its exit code when it exited
  bool Concluido() const { return iniciado && sinal == 0 && codigo == 0; }
};

// Runs `trabalho` in a forked child under `limites` and gives back what it answered. An
// exception that escapes the work ends the child with code 1. The child takes SIGTERM,
// SIGINT and SIGHUP with their default action, whatever the parent blocks, and dies with
// the parent; the parent kills it once the wall-clock bound passes, or when SIGTERM or
// SIGINT is pending on the parent (blocked, for a loop that waits for them to take).
SaidaFilho ExecutaEmFilho(const std::function<std::string()>& trabalho,
                          const LimitesFilho& limites);

}  // namespace rtl
