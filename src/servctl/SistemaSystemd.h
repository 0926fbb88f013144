#pragma once
// The helper's system: unit files under systemd's folders and systemctl run directly
// (posix_spawn with an argument vector and a fixed environment).
#include <string>
#include <vector>

#include "servctl/ControleServico.h"

namespace servctl {

class SistemaSystemd : public Sistema {
 public:
  // local: the administrator's unit folder, searched first and the only one written;
  // outras: the further folders searched; systemctl: the program's absolute path.
  SistemaSystemd(std::string local, std::vector<std::string> outras, std::string systemctl);
  // /etc/systemd/system, then /run, /usr/local/lib, /usr/lib and /lib; systemctl in /usr/bin
  // or /bin.
  static SistemaSystemd DaMaquina();

  int Systemctl(const std::vector<std::string>& argumentos) override;
  std::optional<std::string> LeUnidade(const std::string& unidade) override;
  std::optional<std::string> LeUnidadeLocal(const std::string& unidade) override;
  bool GravaUnidade(const std::string& unidade, const std::string& texto) override;
  bool RemoveUnidade(const std::string& unidade) override;
  std::string ProgramaInseguro(const std::string& programa) override;

 private:
  std::string local_;
  std::vector<std::string> outras_;
  std::string systemctl_;
};

}  // namespace servctl
