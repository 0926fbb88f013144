#pragma once
// For the Flexy connector's tests: the connector with its steps exposed, a fake store on
// loopback that wants the token in every query, and a fresh ERP database per test.
#include <chrono>
#include <string>
#include <vector>

#include "ConectorTeste.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/data/ClientDataSet.h"
#include "net/HttpClient.h"
#include "net/Json.h"
#include "plataformas/flexy/TFlexy.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"

class ConectorFlexy : public TFlexy {
 public:
  using TFlexy::BuscaDadosINI;
  using TFlexy::CarregaCDS;
  using TFlexy::ConectaEndereco;
  using TFlexy::EnviaClientes;
  using TFlexy::EnviaProdutos;
  using TFlexy::GravaDados;
  using TFlexy::GravaIDMD5;
  using TFlexy::GravaRetorno;
  using TFlexy::MontaClientDataSets;
  using TFlexy::VerificaCampos;

  using TFlexy::FbProdAlter;
  using TFlexy::FCDSCEPs;
  using TFlexy::FCDSClientes;
  using TFlexy::FCDSPedido4;
  using TFlexy::FCDSPedidos;
  using TFlexy::FCDSPedItens;
  using TFlexy::FCDSProdAlter;
};

inline const std::string kToken = "tok-S3CRET";

class FlexyTeste : public conectorteste::Cenario,
                   public ::testing::WithParamInterface<erpteste::Tipo> {
 protected:
  FlexyTeste() : conectorteste::Cenario("flexy", GetParam(), false) {}

  void SetUp() override {
    conectorteste::Cenario::SetUp();
    if (IsSkipped()) return;
    rtl::SetClock([] { return rtl::EncodeDate(2024, 3, 21) + 0.5; });
    servidor_.ExpectQueryToken("token", kToken);
    Configura("");
  }

  // Settings of a Flexy store on the fake server; `exporta` and `importa` add lines.
  void Configura(const std::string& exporta, const std::string& importa = "",
                 const std::string& tabelas = "01,02") const {
    GravaConfiguracao("[OPCAO]\r\nOpcao=0\r\n[Site]\r\nEndereco=" + servidor_.BaseUrl() +
                      "\r\nSenha=" + kToken + "\r\nData=20/03/2024\r\n[Importa]\r\n" + importa +
                      "\r\n[Exporta]\r\nTabela=" + tabelas + "\r\nDeposito=01\r\n" + exporta +
                      "\r\n");
  }

  // A connector that read the settings and built its datasets.
  std::unique_ptr<ConectorFlexy> NovoFlexy() const {
    auto flexy = std::make_unique<ConectorFlexy>();
    EXPECT_TRUE(flexy->BuscaDadosINI());
    EXPECT_TRUE(flexy->MontaClientDataSets());
    return flexy;
  }

  // LOG_INTEGRACAO rows as "EVENTO|STATUS|CHAVE|DESCRICAO", all of platform Flexy.
  std::vector<std::string> Eventos() { return conectorteste::Cenario::Eventos("Flexy"); }
  int ContaEventos(const std::string& inicio) {
    int n = 0;
    for (const auto& e : Eventos()) n += e.rfind(inicio, 0) == 0;
    return n;
  }

  // Requests to exactly this path.
  std::vector<fakes::RecordedRequest> Requisicoes(const std::string& metodo,
                                                  const std::string& caminho) const {
    std::vector<fakes::RecordedRequest> lista;
    for (const auto& r : conectorteste::Cenario::Requisicoes(metodo, caminho))
      if (r.path == caminho) lista.push_back(r);
    return lista;
  }
};

#define INSTANCIA_BASES(Suite) CONECTOR_EM_TODAS_AS_BASES(Suite)

#define INSTANCIA_EMBARCADO(Suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(Embarcado, Suite, ::testing::Values(erpteste::Tipo::FirebirdEmbarcado), \
                           [](const auto& info) { return erpteste::NomeTeste(info.param); })
