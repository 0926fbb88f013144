#include "configurador/ConfiguradorTeste.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>

#include "configurador/ServicoControle.h"
#include "net/HttpClient.h"
#include "rtl/Files.h"
#include "servico/FakeServiceBackend.h"

namespace configurador::teste {

Mensagens::Mensagens(bool resposta) {
  desktop::SetExibidorMensagens(
      [this, resposta](QWidget*, const desktop::Mensagem& m, bool pergunta) {
        Lista.push_back(m);
        return pergunta ? resposta : true;
      });
}

Mensagens::~Mensagens() {
  desktop::SetExibidorMensagens({});
}

Ambiente::Ambiente(const std::string& nome, bool comErp, erpteste::Tipo tipo) : home(nome) {
  if (comErp) {
    erp = std::make_unique<erpteste::BaseErp>(erpteste::Cria(tipo, nome));
    erp->GravaJovIni(home.Pasta());
  }
}

void Ambiente::GravaINI(const std::string& bytes) const {
  rtl::WriteFileAtomic(ArquivoINI(), bytes, 0644);
}

std::string Ambiente::LeINI() const {
  std::string texto;
  rtl::ReadFileText(ArquivoINI(), texto);
  return texto;
}

}  // namespace configurador::teste

// The application lives on main's stack, so it ends before the program's statics.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  // Windows never reach the machine's systemd or pkexec: an empty service manager, and a
  // helper that does nothing and succeeds, unless a test sets its own.
  configurador::FabricaPadrao() = [] {
    return std::make_unique<FakeServiceBackend>(std::make_shared<FakeServiceWorld>());
  };
  configurador::ExecutorPadrao() = [](const std::vector<std::string>&) {
    return configurador::ResultadoAjudante{};
  };
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
