#pragma once
// What the configurator's service control runs: the privileged helper jovsync-servctl
// through pkexec, and the service manager that reads the service's state. New windows take
// the defaults below; tests replace them with fakes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "servico/ServiceManagerBackend.h"

namespace configurador {

struct ResultadoAjudante {
  int status = 0;       // the helper's exit status; pkexec answers 126 or 127 when refused
  bool iniciou = true;  // false when pkexec could not be started
  std::string erro;     // the helper's standard error
};

using ExecutorAjudante =
    std::function<ResultadoAjudante(const std::vector<std::string>& argumentos)>;
using FabricaGerenciador = std::function<std::unique_ptr<ServiceManagerBackend>()>;

// Runs "pkexec <helper> argumentos..." and waits for it.
ResultadoAjudante ExecutaComPkexec(const std::vector<std::string>& argumentos);
ExecutorAjudante& ExecutorPadrao();
FabricaGerenciador& FabricaPadrao();

// The message for the person about a helper run for `acao` ("iniciar o serviço"); empty when
// the helper succeeded.
std::string FalhaAjudante(const ResultadoAjudante& r, const std::string& acao);

// The service's unit name without ".service".
std::string NomeSemSufixo(const std::string& unidade);

enum class OperacaoAgenda { Criar, Excluir, MudarHora, Ativar, Desativar };

}  // namespace configurador
