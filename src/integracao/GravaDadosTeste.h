#pragma once
// Test support for the writing of imported customers and orders: a connector whose
// platform is a list of rows handed to CarregaCDS, a test home with its settings and
// ERP database, and readers of what the ERP then holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ErpTeste.h"
#include "integracao/RegrasTeste_test.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Strings.h"

namespace gravateste {

// One dataset row: column name and value.
using Linha = std::vector<std::pair<std::string, data::Value>>;

struct Importacao {
  std::vector<Linha> clientes, pedidos, itens, ceps;
};

class ConectorTeste : public TProcJovECommerce {
 public:
  explicit ConectorTeste(Importacao dados) : dados_(std::move(dados)) {}
  int retornos = 0;
  bool Grava() { return GravaDados(); }
  bool Monta() { return BuscaDadosINI() && MontaClientDataSets() && CarregaCDS(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override {
    Preenche(*FCDSClientes, dados_.clientes);
    Preenche(*FCDSPedidos, dados_.pedidos);
    Preenche(*FCDSPedItens, dados_.itens);
    Preenche(*FCDSCEPs, dados_.ceps);
    return true;
  }
  bool GravaRetorno() override {
    ++retornos;
    return true;
  }
  RegrasGravacao Regras() const override {
    return RegrasDaPlataforma(FComunicacao, FbExpMateriais);
  }

 private:
  static void Preenche(data::ClientDataSet& cds, const std::vector<Linha>& linhas) {
    if (!cds.Active()) cds.Open();
    for (const Linha& linha : linhas) {
      cds.Append();
      for (const auto& [campo, valor] : linha) cds.FieldByName(campo).SetValue(valor);
      cds.Post();
    }
  }
  Importacao dados_;
};

struct Opcoes {
  int opcao = 4;
  std::string precosSite = "S", descontoSite = "S", alteraClientes = "S";
};

// Settings with default values for the three tables.
inline std::string Configuracao(const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=" + std::to_string(o.opcao) +
         "\r\n[Site]\r\nData=01/01/2020\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\n"
         "[Importa]\r\nPrecosSite=" +
         o.precosSite + "\r\nDescontoSite=" + o.descontoSite +
         "\r\nAlteraClientes=" + o.alteraClientes +
         "\r\n[PADRAO_ENTIDADE]\r\nCODREP=001\r\nCONDICAO=7\r\n"
         "[PADRAO_PEDIDO]\r\nPGTO=9\r\n"
         "[PADRAO_PED_ITEN]\r\nQUALIDADE=2\r\n";
}

// A test's home and ERP database of one kind.
class Cenario {
 public:
  Cenario(erpteste::Tipo tipo, const std::string& nome, const Opcoes& opcoes = {})
      : home_(nome), base_(erpteste::Cria(tipo, "grava_" + nome)) {
    base_.GravaJovIni(home_.Pasta());
    home_.GravaConfiguracao(Configuracao(opcoes));
    conexao_ = base_.Conecta();
  }
  const erpteste::Home& Home() const { return home_; }
  const erpteste::BaseErp& Base() const { return base_; }
  db::TJovDatabase& Conexao() { return *conexao_; }

  // Runs a whole pass over `dados`.
  bool Passo(const Importacao& dados, int* retornos = nullptr) {
    ConectorTeste conector(dados);
    bool ok = conector.Executa();
    if (retornos) *retornos = conector.retornos;
    return ok;
  }

  // The rows of `sql`, every value as text, columns in the statement's order.
  std::vector<std::vector<std::string>> Linhas(const std::string& sql) {
    return erpteste::Linhas(*conexao_, sql);
  }
  int Conta(const std::string& tabelaECondicao) {
    return std::stoi(Linhas("SELECT COUNT(*) FROM " + tabelaECondicao)[0][0]);
  }
  void Executa(const std::string& sql) { erpteste::Executa(*conexao_, sql); }

 private:
  erpteste::Home home_;
  erpteste::BaseErp base_;
  std::unique_ptr<db::TJovDatabase> conexao_;
};

class PorBase : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  void SetUp() override {
    if (!erpteste::Disponivel(GetParam()))
      GTEST_SKIP() << erpteste::Nome(GetParam()) << ": no test server (JOV_TEST_* not set)";
  }
};

inline std::string NomeBase(const ::testing::TestParamInfo<erpteste::Tipo>& info) {
  return erpteste::NomeTeste(info.param);
}

}  // namespace gravateste
