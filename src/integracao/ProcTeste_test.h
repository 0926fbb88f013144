#pragma once
// For the base class's tests: a connector stand-in that exposes the protected members,
// a capture of the service log, and a fixture that gives every test a home with
// settings and a fresh ERP database of its own on each kind of database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "integracao/LogServico.h"
#include "integracao/RegrasTeste_test.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"

class ProcTeste : public TProcJovECommerce {
 public:
  using TProcJovECommerce::AtualizaStatusPedido;
  using TProcJovECommerce::BuscaCodigoRepresentante;
  using TProcJovECommerce::BuscaDadosINI;
  using TProcJovECommerce::BuscaHistoricoMoeda;
  using TProcJovECommerce::BuscaNomeRepresentante;
  using TProcJovECommerce::BuscaParametro;
  using TProcJovECommerce::CancelaPedido;
  using TProcJovECommerce::CarregaArqLocal;
  using TProcJovECommerce::CarregaParametros;
  using TProcJovECommerce::ConectaBase;
  using TProcJovECommerce::CriaCampo;
  using TProcJovECommerce::DadosClientes;
  using TProcJovECommerce::DadosCores;
  using TProcJovECommerce::DadosProduto;
  using TProcJovECommerce::DBLocal;
  using TProcJovECommerce::ExistePedido4;
  using TProcJovECommerce::ExistePedidoCliente;
  using TProcJovECommerce::ExisteProduto;
  using TProcJovECommerce::ExisteTransportadora;
  using TProcJovECommerce::GravaIDCategoria;
  using TProcJovECommerce::GravaIDMD5;
  using TProcJovECommerce::LiberaFinanceiro;
  using TProcJovECommerce::MontaClientDataSets;
  using TProcJovECommerce::ProximoCodigo;

  using TProcJovECommerce::FCDSCEPs;
  using TProcJovECommerce::FCDSClientes;
  using TProcJovECommerce::FCDSPedidos;
  using TProcJovECommerce::FCDSPedItens;
  using TProcJovECommerce::FCDSPedReserva;
  using TProcJovECommerce::FCDSProdAlter;
  using TProcJovECommerce::FCDSProdutos;
  using TProcJovECommerce::FComunicacao;
  using TProcJovECommerce::FConexaoJov;
  using TProcJovECommerce::FDataInicial;
  using TProcJovECommerce::FDeposito;
  using TProcJovECommerce::FEmpresa;
  using TProcJovECommerce::FLstArqLocal;
  using TProcJovECommerce::FParamPRO100;
  using TProcJovECommerce::FParamPRO70;
  using TProcJovECommerce::FParamVEN190;
  using TProcJovECommerce::FParamVEN20;
  using TProcJovECommerce::FSQLCLIInsert;
  using TProcJovECommerce::FSQLCLIUpdate;
  using TProcJovECommerce::FSQLPedInsert;
  using TProcJovECommerce::FSQLPedItInsert;
  using TProcJovECommerce::FSQLPedReservaInsert;
  using TProcJovECommerce::FSQLPedUpdate;
  using TProcJovECommerce::FTabela;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
  RegrasGravacao Regras() const override {
    return RegrasDaPlataforma(FComunicacao, FbExpMateriais);
  }
};

// Collects the service log's lines ("E: text") while it lives.
class LogCapturado {
 public:
  LogCapturado() {
    integracao::SetServiceLogWriter([this](const std::string& mensagem, const std::string& tipo) {
      std::lock_guard lock(mutex_);
      linhas_.push_back(tipo + ": " + mensagem);
    });
  }
  ~LogCapturado() { integracao::SetServiceLogWriter(nullptr); }
  std::vector<std::string> Linhas() const {
    std::lock_guard lock(mutex_);
    return linhas_;
  }
  // Lines starting with this text.
  int Conta(const std::string& inicio) const {
    auto linhas = Linhas();
    return static_cast<int>(std::count_if(linhas.begin(), linhas.end(), [&](const std::string& l) {
      return l.rfind(inicio, 0) == 0;
    }));
  }
  bool Tem(const std::string& inicio) const { return Conta(inicio) > 0; }
  std::string Todas() const {
    std::string texto;
    for (const auto& l : Linhas()) texto += l + "\n";
    return texto;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> linhas_;
};

// One fresh fixture database per test and kind, and a home whose settings point at it.
class BaseErpTeste : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  void SetUp() override {
    auto disponiveis = erpteste::Disponiveis();
    if (std::find(disponiveis.begin(), disponiveis.end(), GetParam()) == disponiveis.end())
      GTEST_SKIP() << erpteste::Nome(GetParam()) << ": no test server (JOV_TEST_* not set)";
    const std::string nome = NomeBase();
    home_ = std::make_unique<erpteste::Home>(nome);
    erp_ = erpteste::Cria(GetParam(), nome);
    erp_.GravaJovIni(home_->Pasta());
    conexao_ = erp_.Conecta();
    conexao_->TxOptions().AutoCommit = true;
    GravaConfiguracao();
  }

  // JovECommerce.INI: platform 7, price table 01, these deposits, then `extra` lines.
  void GravaConfiguracao(const std::string& depositos = "01", const std::string& extra = "") const {
    home_->GravaConfiguracao("[OPCAO]\nOpcao=7\n[Exporta]\nTabela=01\nDeposito=" + depositos +
                             "\n" + extra);
  }

  // A connector that read the settings and is connected to the test database.
  std::unique_ptr<ProcTeste> NovoProc() const {
    auto proc = std::make_unique<ProcTeste>();
    EXPECT_TRUE(proc->BuscaDadosINI());
    EXPECT_TRUE(proc->ConectaBase());
    return proc;
  }

  // Runs a statement on the checking connection (committed at once).
  void Executa(const std::string& sql) const {
    db::TJovQuery query;
    query.SetDatabase(conexao_.get());
    query.SQL().SetText(sql);
    query.ExecSQL();
  }

  // The first column of the first row as text; "<none>" without rows, "<null>" for null.
  std::string Valor(const std::string& sql) const {
    db::TJovQuery query;
    query.SetDatabase(conexao_.get());
    query.SQL().SetText(sql);
    query.Open();
    if (query.Eof()) return "<none>";
    return query.Fields(0).IsNull() ? "<null>" : query.Fields(0).AsString();
  }

  void TearDown() override {
    conexao_.reset();
    // Firebird databases are files here (the test server is local); PostgreSQL's go with
    // the private server.
    if (home_ && GetParam() != erpteste::Tipo::PostgreSQL) std::filesystem::remove(erp_.base);
  }

  bool PostgreSQL() const { return GetParam() == erpteste::Tipo::PostgreSQL; }

 private:
  // Unique per test and kind, lower case, short enough for PostgreSQL.
  static std::string NomeBase() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string completo = std::string(info->test_suite_name()) + "_" + info->name();
    std::string nome = "lk_";
    for (char c : completo) {
      char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      nome += std::isalnum(static_cast<unsigned char>(l)) ? l : '_';
    }
    // The process id keeps a rerun from meeting a database left by an earlier run.
    std::string marca = std::to_string(std::hash<std::string>{}(completo) % 1000000) + "_" +
                        std::to_string(getpid());
    return nome.substr(0, 60 - marca.size()) + "_" + marca;
  }

 protected:
  std::unique_ptr<erpteste::Home> home_;
  erpteste::BaseErp erp_{};
  std::unique_ptr<db::TJovDatabase> conexao_;
};

#define INSTANCIA_BASES(Suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(                                                           \
      Bases, Suite,                                                                   \
      ::testing::Values(erpteste::Tipo::PostgreSQL, erpteste::Tipo::FirebirdServidor, \
                        erpteste::Tipo::FirebirdEmbarcado),                           \
      [](const auto& info) { return erpteste::NomeTeste(info.param); })
