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

#include "ConectorTeste.h"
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
  std::string data;  // [Site] Data; empty: today
};

// JovECommerce.INI of a store at `base`.
inline std::string Configuracao(const std::string& base, const Opcoes& o) {
  return "[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=" + base + kApi +
         "\r\nUsuario=loja\r\nSenha=s3nh4-secreta\r\nStatusPedido=paid\r\nData=" +
         (o.data.empty() ? rtl::DateToStr(rtl::Date()) : o.data) + "\r\n[Exporta]\r\nTabela=" +
         o.tabela + "\r\nDeposito=" + o.deposito + "\r\nCores/Tamanhos=" + o.grade +
         "\r\nProdutos=" + o.produtos + "\r\nRastreamento=" + o.rastreio +
         "\r\nAlteraDescricaoProdutos=" + o.descricao + "\r\nSalvarExcecao=" + o.salvaExcecao +
         "\r\n[Importa]\r\nDescontoSite=" + o.desconto +
         "\r\nPrecosSite=S\r\n[PADRAO_PEDIDO]\r\nTIPO=1\r\n" + o.extra;
}

// The store's credentials and its replies besides the order list: the locations and each
// order's transactions.
inline void Rotas(fakes::FakePlatformServer& servidor) {
  servidor.ExpectBasic("loja", "s3nh4-secreta");
  servidor.On("GET", std::string(kApi) + "/locations.json", {200, Arquivo("locations.json")});
  servidor.On("GET", std::string(kApi) + "/orders/{id}/transactions.json",
              {200, Arquivo("transactions.json")});
}

class Cenario : public conectorteste::Cenario {
 protected:
  explicit Cenario(erpteste::Tipo tipo = erpteste::Tipo::FirebirdEmbarcado)
      : conectorteste::Cenario("shopify", tipo) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    Rotas(servidor_);
    servidor_.On("GET", Api("/orders.json"), {200, Arquivo("orders_page1.json")});
    Configura({});
  }

  static std::string Api(const std::string& recurso) { return kApi + recurso; }

  void Configura(const Opcoes& o) { GravaConfiguracao(Configuracao(servidor_.BaseUrl(), o)); }

  // The store ids the ERP item rows already carry (variants 40001..40005).
  void VinculaProdutos() { VinculaItens(); }

  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& inicio = "") const {
    return conectorteste::Cenario::Requisicoes(metodo, Api(inicio));
  }
};

}  // namespace shopifyteste
