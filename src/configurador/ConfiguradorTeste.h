#pragma once
// Shared pieces of the configurator's tests: the offscreen application (main), a recorder
// of the window's messages, and a window over a fresh sample ERP in a temp home.
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "configurador/TfmConfiguraEC.h"
#include "jovlib/desktop/Mensagens.h"

namespace configurador::teste {

// Records every message instead of showing it; answers questions with `resposta`.
class Mensagens {
 public:
  explicit Mensagens(bool resposta = false);
  ~Mensagens();
  std::vector<desktop::Mensagem> Lista;
  QString Ultima() const { return Lista.empty() ? QString() : Lista.back().Texto; }
};

// A temp home ("prog/" the program's folder, Jov.INI above it) over a fresh sample ERP
// (Firebird embedded unless told), with a window not yet started.
struct Ambiente {
  explicit Ambiente(const std::string& nome, bool comErp = true,
                    erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado);
  erpteste::Home home;
  std::unique_ptr<erpteste::BaseErp> erp;
  Mensagens mensagens;
  std::unique_ptr<TfmConfiguraEC> janela = std::make_unique<TfmConfiguraEC>();

  std::string ArquivoINI() const { return home.Programa() + "JovECommerce.INI"; }
  // Writes the settings file byte for byte.
  void GravaINI(const std::string& bytes) const;
  std::string LeINI() const;
  void NovaJanela() { janela = std::make_unique<TfmConfiguraEC>(); }
};

}  // namespace configurador::teste
