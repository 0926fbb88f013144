// A store with a long order history: 50,000 old orders (400 days old) and 20 new ones
// (today). For each connector whose order list is bounded by date, two whole passes of the
// service with the settings date today: the first imports the new orders, the second finds
// nothing new. Each prints its requests (list pages, per-order requests, the rest) and its
// seconds with the pause between requests off (the service pauses 500 ms after each
// request: add requests x 0.5 s for the time a pass takes in production). Goal: requests
// per pass = the pages of the window + the per-order requests of the new orders, whatever
// the history holds.
//
//   bench_historico_pedidos [old [new [pg]]]   Firebird embedded by default; "pg" uses
//                                             JOV_TEST_PG_*
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "fakes/HistoricoPedidos.h"
#include "integracao/LogServico.h"
#include "integracao/untBuscaCEP.h"
#include "net/HttpClient.h"
#include "plataformas/nuvemshop/HistoricoNuvemShop_test.h"
#include "plataformas/nuvemshop/NuvemShopTeste_test.h"
#include "plataformas/nuvemshop/TNuvemShop.h"
#include "plataformas/shopify/HistoricoShopify_test.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/DateTime.h"

namespace {

using Relogio = std::chrono::steady_clock;

struct Loja {
  const char* nome;
  int porPagina;
  std::string lista;      // the order list's path
  std::string porPedido;  // the path every per-order request starts with
  // Serves the history and the store's other replies; answers the settings (the settings
  // date today).
  std::function<std::string(fakes::FakePlatformServer&,
                            std::shared_ptr<const fakes::HistoricoPedidos>)>
      prepara;
  std::function<bool()> passa;
};

struct Contagem {
  size_t paginas = 0, porPedido = 0, outras = 0;
  size_t Total() const { return paginas + porPedido + outras; }
};

Contagem Conta(const fakes::FakePlatformServer& loja, const Loja& l) {
  Contagem c;
  for (const auto& r : loja.Requests()) {
    if (r.path == l.lista)
      ++c.paginas;
    else if (r.path.rfind(l.porPedido, 0) == 0)
      ++c.porPedido;
    else
      ++c.outras;
  }
  return c;
}

Loja Shopify() {
  const std::string api = "/admin/api/2024-01";
  return {"Shopify",
          250,
          api + "/orders.json",
          api + "/orders/",
          [api](fakes::FakePlatformServer& loja, auto historico) {
            shopifyteste::ServeHistorico(loja, api, historico);
            return shopifyteste::ServeLoja(loja, api, rtl::DateToStr(rtl::Date()));
          },
          [] {
            TShopify c;
            return c.Executa();
          }};
}

Loja NuvemShop() {
  const std::string base = std::string("/v1/") + nuvemteste::kLoja;
  return {"Nuvemshop",
          200,
          base + "/orders",
          base + "/customers/",
          [base](fakes::FakePlatformServer& loja, auto historico) {
            nuvemteste::ServeHistorico(loja, base + "/orders", historico);
            loja.On("GET", base + "/categories", {200, "[]"});
            loja.On("GET", base + "/customers/{id}", {200, nuvemteste::Cliente()});
            nuvemteste::Opcoes o;
            o.data = rtl::DateToStr(rtl::Date());
            return nuvemteste::Configuracao(loja.BaseUrl(), o);
          },
          [] {
            TNuvemShop c;
            return c.Executa();
          }};
}

void Mede(const Loja& l, erpteste::Tipo tipo, int antigos, int novos) {
  const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  const std::string antigo = rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(rtl::Date(), -400));
  auto historico = std::make_shared<const fakes::HistoricoPedidos>(antigos, novos, antigo, hoje);
  erpteste::Home home("bench_historico");
  const erpteste::BaseErp base = erpteste::Cria(tipo, "bench_historico");
  base.GravaJovIni(home.Pasta());
  auto conexao = base.Conecta();
  erpteste::VinculaItens(*conexao);
  fakes::FakePlatformServer loja;
  home.GravaConfiguracao(l.prepara(loja, historico));
  std::printf("%s, %s: %d old orders and %d new (the whole list: %d pages of %d)\n", l.nome,
              erpteste::Nome(tipo).c_str(), antigos, novos,
              (antigos + novos + l.porPagina - 1) / l.porPagina, l.porPagina);
  for (const char* passo : {"new orders", "nothing new"}) {
    loja.ClearRequests();
    const auto inicio = Relogio::now();
    const bool ok = l.passa();
    const double segundos = std::chrono::duration<double>(Relogio::now() - inicio).count();
    const Contagem c = Conta(loja, l);
    std::printf(
        "  pass, %-11s %s: %3zu requests (%zu list pages, %zu per order, %zu other), "
        "%.3f s; orders in the ERP %s\n",
        passo, ok ? "ok" : "with problems", c.Total(), c.paginas, c.porPedido, c.outras, segundos,
        erpteste::Linhas(*conexao, "SELECT COUNT(*) FROM PEDIDO_001")[0][0].c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int antigos = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int novos = argc > 2 ? std::atoi(argv[2]) : 20;
  const bool pg = argc > 3 && std::strcmp(argv[3], "pg") == 0;
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  integracao::SetViaCepBaseUrl("");  // no public postal-code service from here
  // The figures only: error lines, none of the pass's information lines.
  integracao::SetServiceLogWriter([](const std::string& mensagem, const std::string& tipo) {
    if (tipo == "E") std::fprintf(stderr, "E: %s\n", mensagem.c_str());
  });
  const auto tipo = pg ? erpteste::Tipo::PostgreSQL : erpteste::Tipo::FirebirdEmbarcado;
  for (const Loja& l : {Shopify(), NuvemShop()}) {
    try {
      Mede(l, tipo, antigos, novos);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", l.nome, e.what());
      return 1;
    }
  }
  return 0;
}
