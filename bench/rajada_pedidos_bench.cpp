// A burst of new orders: a Shopify store on 127.0.0.1 with N orders of today (default
// 5,000), five items each and every member a store's order carries (about 12 KB of JSON),
// of N/5 customers the ERP does not know yet. One whole pass of the service imports them
// (the pause between requests off; the service adds 0.5 s per request). Printed: the
// pass's requests and bytes, its wall and processor time (the pass's own thread, without
// the fake store), the largest resident set, and the same per step.
// Then the customer, order and item rows the pass wrote are read back, deleted, and
// inserted again by a bare loop of prepared inserts, one transaction per order (with its
// customer before the customer's first order), and the ratios printed. Each kind runs in a
// process of its own. Goals: the write step at most 1.5x the bare loop; the pass's
// processor time outside the write at most 1 ms per order; at most 100 MB resident at
// 5,000 orders.
//
//   bench_rajada_pedidos [orders [kind...]]   every kind tools/test-servers.sh provides,
//                                             and Firebird embedded
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ErpTeste.h"
#include "LacoInsercao.h"
#include "Medida.h"
#include "fakes/FakePlatformServer.h"
#include "fakes/HistoricoPedidos.h"
#include "integracao/LogServico.h"
#include "integracao/untBuscaCEP.h"
#include "jovlib/db/JovDatabase.h"
#include "net/HttpClient.h"
#include "plataformas/shopify/HistoricoShopify_test.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/DateTime.h"

namespace {

const std::string kApi = "/admin/api/2024-01";

// The processor time of the calling thread: the pass, without the fake store's threads.
double ProcessadorDaPassagem() {
  rusage uso{};
  getrusage(RUSAGE_THREAD, &uso);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(uso.ru_utime) + s(uso.ru_stime);
}

struct Etapa {
  const char* nome;
  double segundos = 0, processador = 0;
};

// A Shopify pass that times its steps.
class ShopifyMedido : public TShopify {
 public:
  std::vector<Etapa> etapas;

 protected:
  bool ExportaDados() override {
    return Mede("export", [this] { return TShopify::ExportaDados(); });
  }
  bool ConectaEndereco() override {  // the order list, each page mapped, and the location
    return Mede("list, map", [this] { return TShopify::ConectaEndereco(); });
  }
  bool CarregaCDS() override {
    return Mede("mapping", [this] { return TShopify::CarregaCDS(); });
  }
  bool BuscaClientes() override {
    return Mede("customers", [this] { return TShopify::BuscaClientes(); });
  }
  bool GravaDados() override {
    return Mede("write", [this] { return TShopify::GravaDados(); });
  }

 private:
  bool Mede(const char* nome, const std::function<bool()>& passo) {
    bool ok = false;
    const double cpu = ProcessadorDaPassagem();
    const bench::Medida m = bench::Mede([&] { ok = passo(); });
    etapas.push_back({nome, m.segundos, ProcessadorDaPassagem() - cpu});
    return ok;
  }
};

std::string Contagem(db::TJovDatabase& conexao, const std::string& tabela) {
  return erpteste::Linhas(conexao, "SELECT COUNT(*) FROM " + tabela)[0][0];
}

// The customers the pass added (those not in `antes`), its orders and their items.
std::vector<bench::Linhas> Escritos(db::TJovDatabase& conexao, const std::set<std::string>& antes) {
  std::vector<bench::Linhas> t = {bench::Le(conexao, "ENTIDADE_001 ORDER BY CODCLI"),
                                  bench::Le(conexao, "PEDIDO_001 ORDER BY NUMERO"),
                                  bench::Le(conexao, "PED_ITEN_001 ORDER BY NUMERO, ORDEM")};
  auto& clientes = t[0].linhas;
  for (std::size_t i = clientes.size(); i-- > 0;)
    if (antes.count(t[0].Texto(i, "CODCLI"))) clientes.erase(clientes.begin() + i);
  return t;
}

void Apaga(db::TJovDatabase& conexao, const std::set<std::string>& antes) {
  std::string manter;
  for (const std::string& c : antes) manter += (manter.empty() ? "'" : ",'") + c + "'";
  erpteste::Executa(conexao, "DELETE FROM PED_ITEN_001");
  erpteste::Executa(conexao, "DELETE FROM PEDIDO_001");
  erpteste::Executa(conexao, "DELETE FROM ENTIDADE_001 WHERE CODCLI NOT IN (" + manter + ")");
}

void Mede(erpteste::Tipo tipo, int n) {
  const std::string hoje = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  auto historico = std::make_shared<const fakes::HistoricoPedidos>(0, n, hoje, hoje);
  erpteste::Home home("bench_rajada");
  const erpteste::BaseErp base = erpteste::Cria(tipo, "bench_rajada");
  base.GravaJovIni(home.Pasta());
  auto conexao = base.Conecta();
  erpteste::VinculaItens(*conexao);
  std::set<std::string> antes;
  for (const auto& linha : erpteste::Linhas(*conexao, "SELECT CODCLI FROM ENTIDADE_001"))
    antes.insert(linha[0]);

  fakes::FakePlatformServer loja;
  auto recebidos = std::make_shared<std::size_t>(0);
  const shopifyteste::FormaPedido forma{std::max(1, n / 5), 5, true};
  shopifyteste::ServeHistorico(loja, kApi, historico, forma, recebidos);
  home.GravaConfiguracao(shopifyteste::ServeLoja(loja, kApi, rtl::DateToStr(rtl::Date()),
                                                 recebidos));

  const double residenteAntes = bench::MaximoResidente();
  ShopifyMedido passagem;
  bool ok = false;
  const double cpu = ProcessadorDaPassagem();
  const bench::Medida total = bench::Mede([&] { ok = passagem.Executa(); });
  const double cpuPassagem = ProcessadorDaPassagem() - cpu;
  std::size_t pedidosReq = 0, enviados = 0;
  for (const auto& r : loja.Requests()) {
    pedidosReq += r.path.rfind(kApi + "/orders/", 0) == 0;
    enviados += r.body.size();
  }
  const std::size_t requisicoes = loja.Requests().size();

  const std::size_t tamanho =
      shopifyteste::PedidoDoHistorico(historico->Pagina("", 0, 1)[0], forma).size();
  std::printf("Shopify, %s: %d new orders of 5 items (%.1f KB of JSON each), %d new customers\n",
              erpteste::Nome(tipo).c_str(), n, tamanho / 1e3,
              forma.clientes > 1 ? static_cast<int>(forma.clientes) : 1);
  std::printf("  pass %s: %zu requests (%zu per order), %.1f MB received, %zu bytes sent\n",
              ok ? "ok" : "WITH PROBLEMS", requisicoes, pedidosReq, *recebidos / 1e6, enviados);
  std::printf("  pass: %.2f s wall, %.2f s CPU (%.3f ms/order), max RSS %.0f MB (%.0f MB before)\n",
              total.segundos, cpuPassagem, cpuPassagem * 1000 / n, bench::MaximoResidente(),
              residenteAntes);
  // What no step holds: the settings, the datasets, the connection, the locks.
  Etapa resto{"the rest", total.segundos, cpuPassagem};
  for (const Etapa& e : passagem.etapas) {
    resto.segundos -= e.segundos;
    resto.processador -= e.processador;
  }
  passagem.etapas.push_back(resto);
  double cpuEscrita = 0, escrita = 0;
  for (const Etapa& e : passagem.etapas) {
    std::printf("    %-10s %7.2f s wall, %6.2f s CPU\n", e.nome, e.segundos, e.processador);
    if (std::string(e.nome) == "write") cpuEscrita = e.processador, escrita = e.segundos;
  }
  std::printf("  in the ERP: %s customers, %s orders, %s items\n",
              Contagem(*conexao, "ENTIDADE_001").c_str(), Contagem(*conexao, "PEDIDO_001").c_str(),
              Contagem(*conexao, "PED_ITEN_001").c_str());

  const std::vector<bench::Linhas> tabelas = Escritos(*conexao, antes);
  const auto transacoes = bench::PorPedido(tabelas, true);
  Apaga(*conexao, antes);
  conexao->Close();
  const bench::Medida laco = bench::Mede([&] { bench::Insere(base, tabelas, transacoes); });
  std::printf("  bare loop: %zu customers, %zu orders, %zu items in %zu transactions: %.2f s wall, "
              "%.2f s CPU\n",
              tabelas[0].linhas.size(), tabelas[1].linhas.size(), tabelas[2].linhas.size(),
              transacoes.size(), laco.segundos, laco.processador);
  std::printf("  ratios to the bare loop: whole pass %.2fx, write %.2fx (goal 1.5x), pass CPU "
              "%.2fx; CPU outside the write %.3f ms/order (goal 1)\n",
              total.segundos / laco.segundos, escrita / laco.segundos,
              cpuPassagem / laco.processador, (cpuPassagem - cpuEscrita) * 1000 / n);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  integracao::SetViaCepBaseUrl("");  // no public postal-code service from here
  integracao::SetServiceLogWriter([](const std::string& mensagem, const std::string& tipo) {
    if (tipo == "E") std::fprintf(stderr, "E: %s\n", mensagem.c_str());
  });
  int resultado = 0;
  for (erpteste::Tipo tipo : erpteste::Disponiveis()) {
    bool escolhido = argc <= 2;
    for (int i = 2; i < argc; ++i) escolhido = escolhido || erpteste::Nome(tipo) == argv[i];
    if (!escolhido) continue;
    // Each kind in a process of its own: the largest resident set is the process's.
    std::fflush(stdout);
    const pid_t filho = fork();
    if (filho == 0) {
      int r = 0;
      try {
        Mede(tipo, n);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", erpteste::Nome(tipo).c_str(), e.what());
        r = 1;
      }
      std::fflush(stdout);
      _exit(r);
    }
    int estado = 0;
    if (filho < 0 || waitpid(filho, &estado, 0) < 0 || !WIFEXITED(estado) ||
        WEXITSTATUS(estado) != 0)
      resultado = 1;
  }
  return resultado;
}
