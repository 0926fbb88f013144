// The worker running a real connector: a stop while the pass waits on a store that hangs.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "jovlib/db/JovDatabase.h"
#include "net/HttpClient.h"
#include "rtl/Files.h"
#include "rtl/IniFile.h"
#include "servico/ServiceTestHome.h"
#include "servico/TTECommerce.h"

using namespace std::chrono_literals;

namespace {

std::string Arquivo(const std::string& nome) {
  std::string texto;
  rtl::ReadFileText(std::string(JOV_SOURCE_DIR) + "/tests/fixtures/shopify/" + nome, texto);
  return texto;
}

}  // namespace

// The first page of orders arrives, the second never does. The stop ends the waiting
// request at once (not after its two-minute time-out), the pass ends failed, and the
// orders of the first page are not written: the next pass takes them all up.
TEST(WorkerStop, AbortsTheHangingRequestAndTheOrdersReadSoFarAreNotWritten) {
  net::HttpClient::SetPauseOverride(0ms);
  fakes::FakePlatformServer loja;
  const std::string api = loja.BaseUrl() + "/admin/api/2024-01";
  loja.OnSequence("GET", "/admin/api/2024-01/orders.json",
                  {fakes::CannedReply(200, Arquivo("orders_page1.json"))
                       .WithHeader("Link", "<" + api + "/orders.json?page_info=p2>; rel=\"next\""),
                   fakes::CannedReply().Stall()});
  erpteste::Home home("parada");
  erpteste::BaseErp base =
      erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "parada_" + std::to_string(getpid()));
  base.GravaJovIni(home.Pasta());
  auto erp = base.Conecta();
  // The store's variants are known items, so the first page holds orders that would be
  // written.
  erpteste::Executa(*erp, "ALTER TABLE PA_ITEN_001 ADD ID_ECOM VARCHAR(15)");
  erpteste::Executa(*erp, "UPDATE PA_ITEN_001 SET ID_ECOM = '40001' WHERE CODIGO = '1001'");
  const std::string clientes = erpteste::Linhas(*erp, "SELECT COUNT(*) FROM ENTIDADE_001")[0][0];
  home.GravaConfiguracao("[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=" + api +
                         "\r\nStatusPedido=any\r\nData=01/01/2020\r\nTempo=1\r\n"
                         "[Exporta]\r\nTabela=01\r\nDeposito=01\r\n");

  TTECommerce worker(CriaConector, {0ms, 5ms});
  worker.Resume();
  ASSERT_TRUE(WaitUntil([&] { return loja.RequestCount() >= 2; }, 60s));
  std::this_thread::sleep_for(200ms);
  const auto pedido = std::chrono::steady_clock::now();
  worker.Terminate();
  worker.WaitFor();
  EXPECT_LT(std::chrono::steady_clock::now() - pedido, 5s);

  EXPECT_EQ(erpteste::Linhas(*erp, "SELECT COUNT(*) FROM PEDIDO_001")[0][0], "0");
  EXPECT_EQ(erpteste::Linhas(*erp, "SELECT COUNT(*) FROM ENTIDADE_001")[0][0], clientes);
  const std::string log = home.LeLogDoDia();
  EXPECT_NE(log.find("|E|Passagem interrompida: o serviço está parando|"), std::string::npos)
      << log;
  EXPECT_NE(log.find("|I|Termino da Execução com Problemas|"), std::string::npos);
  EXPECT_NE(log.find("|I|Plataforma 13 (Shopify); configurações " + home.Programa() +
                     "JovECommerce.INI; ERP ("),
            std::string::npos)
      << log;
  EXPECT_EQ(rtl::IniFile(home.Programa() + "JovECommerce.INI").ReadString("Site", "Data", ""),
            "01/01/2020");
  net::HttpClient::SetPauseOverride(std::nullopt);
}
