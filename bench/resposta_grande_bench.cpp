// A large order-list reply ({"orders":[0,0,...]}, ordinary orders, or one object of very
// many members) read by the kit's list step from a fake store: the time of the step and the
// peak resident memory against the reply's size. Each size runs in a child process of its
// own so that the peaks do not mix.
//
//   bench_resposta_grande [MB ...]     (2 and 20 by default; "p20": 20 MB of ordinary
//                                       orders; "o20": 20 MB of one wide object)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"
#include "net/HttpClient.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/Paginacao.h"

namespace {

using Relogio = std::chrono::steady_clock;

class Conector : public plataformas::ConectorRest {
 public:
  Conector() : ConectorRest("Bench") {}
  using ConectorRest::ConfiguracaoPadrao;
  using ConectorRest::FalhasPagina;
  using ConectorRest::LePaginas;
  using TProcJovECommerce::FEnderECommerce;

 protected:
  bool ConectaEndereco() override { return true; }
  bool BuscaDados() override { return true; }
  bool CarregaCDS() override { return true; }
};

long PicoKb() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return uso.ru_maxrss;
}

enum class Forma { Zeros, Pedidos, Objeto };

std::string Corpo(std::size_t bytes, Forma forma) {
  if (forma == Forma::Objeto) {
    std::string corpo = "{\"orders\":[{";
    corpo.reserve(bytes + 64);
    for (std::size_t i = 0; corpo.size() < bytes; ++i)
      corpo += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"a long enough member value\"";
    return corpo + "}]}";
  }
  const std::string item =
      forma == Forma::Pedidos
          ? R"({"id":4512345678901,"name":"#10001","financial_status":"paid",)"
            R"("total_price":"129.90","customer":{"id":7012345678,"email":"ana@x.com"}})"
          : "0";
  std::string corpo = "{\"orders\":[" + item;
  corpo.reserve(bytes + item.size() + 4);
  while (corpo.size() + item.size() + 3 < bytes) corpo += "," + item;
  corpo += "]}";
  return corpo;
}

void Mede(std::size_t megas, Forma forma) {
  erpteste::Home home("bench_resposta");
  fakes::FakePlatformServer servidor;
  const std::size_t bytes = megas << 20;
  servidor.On("GET", "/orders.json", {200, Corpo(bytes, forma)});
  Conector conector;
  conector.FEnderECommerce = servidor.BaseUrl();
  const long antes = PicoKb();
  std::size_t lidos = 0;
  const auto inicio = Relogio::now();
  bool ok = false;
  {
    plataformas::SessaoRest sessao(conector.ConfiguracaoPadrao(nullptr));
    plataformas::PaginacaoLink paginas(servidor.BaseUrl(), plataformas::Recurso("/orders.json"));
    std::vector<plataformas::ItemLido> itens;
    const plataformas::Falha falha{"", "Pedidos", "Lista de pedidos recusada.", "Lista.", ""};
    ok = conector.LePaginas(
        sessao, paginas, [](const integracao::JsonNode& raiz) { return raiz["orders"]; }, falha,
        itens);
    lidos = itens.size();
  }
  const double s = std::chrono::duration<double>(Relogio::now() - inicio).count();
  const long pico = PicoKb();
  std::printf("%3zu MB of %s: %s, %zu entries, %.2f s, peak RSS %ld MB (%ld MB before: %.1fx the reply)\n",
              megas, forma == Forma::Pedidos ? "orders" : forma == Forma::Objeto ? "one wide object" : "zeros", ok ? "read" : "refused", lidos, s,
              pico >> 10, antes >> 10,
              static_cast<double>(pico - antes) * 1024 / static_cast<double>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  integracao::SetServiceLogWriter([](const std::string& m, const std::string& t) {
    if (m.find("Log do E-Commerce") == std::string::npos)
      std::printf("  log %s %.200s (%zu bytes)\n", t.c_str(), m.c_str(), m.size());
  });
  std::vector<std::string> tamanhos(argv + 1, argv + argc);
  if (tamanhos.empty()) tamanhos = {"2", "20"};
  for (const std::string& tamanho : tamanhos) {
    const Forma forma = tamanho.starts_with("p")   ? Forma::Pedidos
                        : tamanho.starts_with("o") ? Forma::Objeto
                                                   : Forma::Zeros;
    const std::size_t megas =
        std::strtoul(tamanho.c_str() + (forma == Forma::Zeros ? 0 : 1), nullptr, 10);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      Mede(megas, forma);
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) std::printf("%3zu MB: ended by signal %d\n", megas, WTERMSIG(status));
  }
  return 0;
}
