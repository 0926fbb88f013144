#pragma once
// Test support of the hidden tools and the product deletion: a window over a fresh sample
// ERP of one kind (skipped when that kind's server is not running), its messages recorded
// and the service log captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "configurador/ConfiguradorTeste.h"
#include "configurador/TfmConfiguraEC.h"
#include "integracao/LogServico.h"
#include "jovlib/db/JovDatabase.h"

namespace configurador::teste {

class JanelaErp : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  // `configuracao`: the settings file's text.
  // `prefixo`: the test's own; the database is named after it and the kind.
  // `comIdEcom`: with the column the service adds to PA_ITEN when it first sends products.
  void Abre(const std::string& prefixo, const std::string& configuracao, bool comIdEcom = true) {
    std::string nome = prefixo + "_" + erpteste::NomeTeste(GetParam());
    std::transform(nome.begin(), nome.end(), nome.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (!erpteste::Disponivel(GetParam()))
      GTEST_SKIP() << erpteste::Nome(GetParam()) << ": no test server";
    integracao::SetServiceLogWriter(
        [this](const std::string& m, const std::string& t) { log.push_back(t + " " + m); });
    home = std::make_unique<erpteste::Home>(nome);
    erp = std::make_unique<erpteste::BaseErp>(erpteste::Cria(GetParam(), nome));
    erp->GravaJovIni(home->Pasta());
    conexao = erp->Conecta();
    if (comIdEcom) Executa("ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)");
    home->GravaConfiguracao(configuracao);
    janela = std::make_unique<TfmConfiguraEC>();
    janela->FormCreate();
  }
  void TearDown() override {
    janela.reset();
    conexao.reset();
    integracao::SetServiceLogWriter(nullptr);
  }
  void Executa(const std::string& sql) { erpteste::Executa(*conexao, sql); }
  std::vector<std::vector<std::string>> Linhas(const std::string& sql) {
    return erpteste::Linhas(*conexao, sql);
  }

  Mensagens mensagens{true};
  std::unique_ptr<erpteste::Home> home;
  std::unique_ptr<erpteste::BaseErp> erp;
  std::unique_ptr<db::TJovDatabase> conexao;
  std::unique_ptr<TfmConfiguraEC> janela;
  std::vector<std::string> log;
};

}  // namespace configurador::teste
