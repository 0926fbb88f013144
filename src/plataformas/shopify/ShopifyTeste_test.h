#pragma once
// Test support for the Shopify connector: a store on 127.0.0.1 with real-looking replies,
// a test home with its settings and a fresh ERP database, the service log captured, and
// readers of what the ERP then holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "net/HttpClient.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace shopifyteste {

inline std::string Arquivo(const std::string& nome) {
  std::string texto;
  rtl::ReadFileText(std::string(JOV_SOURCE_DIR) + "/tests/fixtures/shopify/" + nome, texto);
  return texto;
}

// The connector with the steps of a pass at hand.
class Conector : public TShopify {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Importa() { return BuscaDados() && CarregaCDS(); }
  bool Exporta() { return EnviaProdutos(); }
  bool Rastreia() { return GravaRetorno(); }
  bool Verifica() { return VerificaCampos(); }
  data::ClientDataSet& Clientes() { return *FCDSClientes; }
  data::ClientDataSet& Pedidos() { return *FCDSPedidos; }
  data::ClientDataSet& Itens() { return *FCDSPedItens; }
  data::ClientDataSet& CEPs() { return *FCDSCEPs; }
};

const char* const kApi = "/admin/api/2024-01";

struct Opcoes {
  std::string grade = "S", produtos = "N", rastreio = "N", descricao = "N", salvaExcecao = "S";
  std::string desconto = "S", extra;
  std::string tabela = "01", deposito = "01";
};

class Cenario : public ::testing::Test {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado) : tipo_(tipo) {}

  void SetUp() override {
    net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
    integracao::SetServiceLogWriter([this](const std::string& m, const std::string& t) {
      std::lock_guard lock(mutex_);
      log_.push_back(t + " " + m);
    });
    home_ = std::make_unique<erpteste::Home>("shopify");
    // A database of its own: tests run side by side on the same servers.
    static int serie = 0;
    const std::string nome = "shopify_" + std::to_string(getpid()) + "_" + std::to_string(++serie);
    base_ = std::make_unique<erpteste::BaseErp>(erpteste::Cria(tipo_, nome));
    base_->GravaJovIni(home_->Pasta());
    conexao_ = base_->Conecta();
    servidor_.ExpectBasic("loja", "s3nh4-secreta");
    servidor_.On("GET", Api("/orders.json"), {200, Arquivo("orders_page1.json")});
    servidor_.On("GET", Api("/locations.json"), {200, Arquivo("locations.json")});
    servidor_.On("GET", Api("/orders/{id}/transactions.json"), {200, Arquivo("transactions.json")});
    Configura({});
  }
  void TearDown() override {
    conexao_.reset();
    integracao::SetServiceLogWriter(nullptr);
    net::HttpClient::SetPauseOverride(std::nullopt);
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) {
    home_->GravaConfiguracao(
        "[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() + kApi +
        "\r\nUsuario=loja\r\nSenha=s3nh4-secreta\r\nStatusPedido=paid\r\nData=" +
        rtl::DateToStr(rtl::Date()) + "\r\n[Exporta]\r\nTabela=" + o.tabela + "\r\nDeposito=" +
        o.deposito + "\r\nCores/Tamanhos=" + o.grade + "\r\nProdutos=" + o.produtos +
        "\r\nRastreamento=" + o.rastreio + "\r\nAlteraDescricaoProdutos=" + o.descricao +
        "\r\nSalvarExcecao=" + o.salvaExcecao + "\r\n[Importa]\r\nDescontoSite=" + o.desconto +
        "\r\nPrecosSite=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra);
  }

  // The store ids the ERP item rows already carry (variants 40001..40005).
  void VinculaProdutos() {
    for (const char* c : {"ID_ECOM VARCHAR(15)", "MD5 VARCHAR(50)"})
      Executa(std::string("ALTER TABLE PA_ITEN_001 ADD ") + c);
    const char* vinculos[][4] = {{"1001", "001", "P", "40001"},
                                 {"1001", "001", "M", "40002"},
                                 {"1001", "002", "M", "40003"},
                                 {"2001", "001", "40", "40004"},
                                 {"2001", "001", "42", "40005"}};
    for (const auto& v : vinculos)
      Executa(std::string("UPDATE PA_ITEN_001 SET ID_ECOM = '") + v[3] + "' WHERE CODIGO = '" +
              v[0] + "' AND COR = '" + v[1] + "' AND TAM = '" + v[2] + "'");
  }

  std::vector<std::vector<std::string>> Linhas(const std::string& sql) {
    return erpteste::Linhas(*conexao_, sql);
  }
  void Executa(const std::string& sql) { erpteste::Executa(*conexao_, sql); }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    std::vector<fakes::RecordedRequest> r;
    for (const auto& req : servidor_.Requests())
      if (req.method == metodo && req.path.rfind(Api(inicio), 0) == 0) r.push_back(req);
    return r;
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  bool NoLog(const std::string& linha) {
    for (const auto& l : Log())
      if (l == linha) return true;
    return false;
  }
  int ComecaCom(const std::string& inicio) {
    int n = 0;
    for (const auto& l : Log())
      if (l.rfind(inicio, 0) == 0) ++n;
    return n;
  }
  std::vector<std::string> Dumps() const {
    std::vector<std::string> nomes;
    std::string pasta = home_->Programa() + "Log/Excecao/";
    if (!std::filesystem::exists(pasta)) return nomes;
    for (const auto& e : std::filesystem::directory_iterator(pasta))
      nomes.push_back(e.path().filename().string());
    return nomes;
  }

  erpteste::Tipo tipo_;
  fakes::FakePlatformServer servidor_;
  std::unique_ptr<erpteste::Home> home_;
  std::unique_ptr<erpteste::BaseErp> base_;
  std::unique_ptr<db::TJovDatabase> conexao_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

}  // namespace shopifyteste
