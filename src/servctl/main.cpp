// jovsync-servctl: the configurator's privileged steps, run through pkexec. One command
// per run; its exit status tells the result, standard error the reason of a failure.
#include <cstdio>
#include <string>
#include <vector>

#include "servctl/ControleServico.h"
#include "servctl/SistemaSystemd.h"

int main(int argc, char** argv) {
  std::vector<std::string> argumentos(argv + 1, argv + argc);
  servctl::SistemaSystemd sistema = servctl::SistemaSystemd::DaMaquina();
  servctl::Resultado r = servctl::Executa(argumentos, sistema);
  if (r.status != servctl::kOk) std::fprintf(stderr, "jovsync-servctl: %s\n", r.mensagem.c_str());
  return r.status;
}
