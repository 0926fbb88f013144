// An unchanged catalogue of 20,000 item rows (2,000 products, 2 colours x 5 sizes): after a
// first pass has sent and stamped every row, a whole Shopify pass (from its start to its
// end, the pause between requests off, an empty order list) must send no export request
// and cost at most 1.2 times the bare export query on the same database. The products
// export step alone is printed beside it.
//
//   bench_shopify_export [pg|fb|embedded [products]]
//     embedded (Firebird embedded) by default; "pg" and "fb" use the servers of
//     JOV_TEST_PG_* and JOV_TEST_FB_* (tools/test-servers.sh)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include "ErpTeste.h"
#include "fakes/FakePlatformServer.h"
#include "integracao/LogServico.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "net/HttpClient.h"
#include "plataformas/shopify/TShopify.h"
#include "rtl/Strings.h"

namespace {

using Relogio = std::chrono::steady_clock;

const char* const kApi = "/admin/api/2024-01";
const char* const kCores[] = {"001", "002"};
const char* const kTamanhos[] = {"PP", "P", "M", "G", "GG"};

class Conector : public TShopify {
 public:
  bool Prepara() { return BuscaDadosINI() && MontaClientDataSets() && ConectaEndereco(); }
  bool Exporta() { return VerificaCampos() && EnviaProdutos(); }
  // The bare export query: opened and every row fetched.
  int ConsultaPura() {
    auto q = NovaQuery();
    MontaSQLProdutos(*q, "");
    q->Open();
    int n = 0;
    for (q->First(); !q->Eof(); q->Next()) ++n;
    return n;
  }
  // The same query on a connection of its own: attach, open, every row read, detach.
  double ConsultaEmConexaoNova(const erpteste::BaseErp& base) const {
    const auto inicio = Relogio::now();
    {
      auto conexao = base.Conecta();
      db::TJovQuery q;
      q.SetDatabase(conexao.get());
      MontaSQLProdutos(q, "");
      q.Open();
      for (q.First(); !q.Eof(); q.Next()) {
      }
    }
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
  }
};

void Executa(db::TJovDatabase& conexao, const std::string& sql) {
  db::TJovQuery q;
  q.SetDatabase(&conexao);
  q.SQL().SetText(sql);
  q.ExecSQL();
}

void Catalogo(db::TJovDatabase& conexao, int produtos) {
  Executa(conexao, "DELETE FROM PA_ITEN_001");
  Executa(conexao, "DELETE FROM TABPRECO_001");
  Executa(conexao, "DELETE FROM PRODUTO_001");
  for (int t = 0; t < 5; ++t)
    Executa(conexao, "INSERT INTO FAIXA_ITEN_001 (FAIXA, TAMANHO, POSICAO) VALUES ('09', '" +
                         std::string(kTamanhos[t]) + "', " + std::to_string(t) + ")");
  db::TJovQuery produto, preco, item;
  for (auto* q : {&produto, &preco, &item}) q->SetDatabase(&conexao);
  produto.SQL().SetText(
      "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, PESO, ATIVO, MARCA, GRUPO, FAIXA) "
      "VALUES (:CODIGO, :DESCRICAO, 0.3, 'S', '01', '01', '09')");
  preco.SQL().SetText(
      "INSERT INTO TABPRECO_001 (REGIAO, CODIGO, TIPO, PRECO_00) VALUES ('01', :CODIGO, 'P', "
      ":PRECO)");
  item.SQL().SetText(
      "INSERT INTO PA_ITEN_001 (CODIGO, COR, TAM, DEPOSITO, ATIVO, QUANTIDADE) "
      "VALUES (:CODIGO, :COR, :TAM, '01', 'S', :QTDE)");
  for (int p = 0; p < produtos; ++p) {
    const std::string codigo = "P" + std::to_string(10000 + p);
    produto.ParamByName("CODIGO").SetAsString(codigo);
    produto.ParamByName("DESCRICAO").SetAsString("Produto de teste " + std::to_string(p));
    produto.ExecSQL();
    preco.ParamByName("CODIGO").SetAsString(codigo);
    preco.ParamByName("PRECO").SetAsFloat(10 + p % 90 + 0.9);
    preco.ExecSQL();
    for (const char* cor : kCores)
      for (const char* tam : kTamanhos) {
        item.ParamByName("CODIGO").SetAsString(codigo);
        item.ParamByName("COR").SetAsString(cor);
        item.ParamByName("TAM").SetAsString(tam);
        item.ParamByName("QTDE").SetAsFloat((p * 7) % 13);
        item.ExecSQL();
      }
  }
  conexao.CommitRetaining();
}

double Segundos(Relogio::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The wall time of `jovsync --once --home <pasta>`; -1 when it does not end with 0.
double ProcessoUnico(const std::string& pasta) {
  std::string programa = JOVSYNC_BINARY, once = "--once", home = "--home", pastaArg = pasta;
  char* argv[] = {programa.data(), once.data(), home.data(), pastaArg.data(), nullptr};
  const auto inicio = Relogio::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, programa.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double s = Segundos(Relogio::now() - inicio);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

erpteste::Tipo TipoDe(const char* nome) {
  if (std::strcmp(nome, "pg") == 0) return erpteste::Tipo::PostgreSQL;
  if (std::strcmp(nome, "fb") == 0) return erpteste::Tipo::FirebirdServidor;
  return erpteste::Tipo::FirebirdEmbarcado;
}

// Requests of the export (products, variants, stock), not of the order list.
size_t EnviosExportacao(const fakes::FakePlatformServer& loja) {
  size_t n = 0;
  for (const auto& r : loja.Requests())
    if (r.method != "GET") ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const erpteste::Tipo tipo = TipoDe(argc > 1 ? argv[1] : "embedded");
  const int produtos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
  if (!erpteste::Disponivel(tipo)) {
    std::fprintf(stderr, "%s: no server in the environment (tools/test-servers.sh)\n",
                 erpteste::Nome(tipo).c_str());
    return 2;
  }
  net::HttpClient::SetPauseOverride(std::chrono::milliseconds(0));
  // BENCH_HOLD=1 waits for Enter before the end, for a pass run by hand.
  // BENCH_TRACE=1: the pass's log lines with the milliseconds since the bench began.
  const auto comeco = Relogio::now();
  const bool rastro = std::getenv("BENCH_TRACE") != nullptr;
  integracao::SetServiceLogWriter([&](const std::string& linha, const std::string&) {
    if (rastro)
      std::fprintf(stderr, "%9.1f %s\n",
                   std::chrono::duration<double, std::milli>(Relogio::now() - comeco).count(),
                   linha.c_str());
  });
  erpteste::Home home("bench_shopify");
  const erpteste::BaseErp base = erpteste::Cria(tipo, "bench_shopify");
  base.GravaJovIni(home.Pasta());
  {
    auto conexao = base.Conecta();
    Catalogo(*conexao, produtos);
  }
  fakes::FakePlatformServer loja;
  const std::string api = kApi;
  loja.On("GET", api + "/orders.json", {200, R"({"orders":[]})"});
  loja.On("GET", api + "/locations.json", {200, R"({"locations":[{"id":1}]})"});
  loja.On("POST", api + "/products.json", {201, R"({"product":{"id":30001,"variants":[]}})"});
  loja.On("PUT", api + "/products/{id}.json", {200, R"({"product":{"id":30001}})"});
  loja.On("POST", api + "/products/{id}/variants.json",
          {201, R"({"variant":{"id":40001,"inventory_item_id":50001}})"});
  loja.On("POST", api + "/inventory_levels/set.json", {200, "{}"});
  home.GravaConfiguracao("[OPCAO]\r\nOpcao=13\r\n[Site]\r\nEndereco=" + loja.BaseUrl() + api +
                         "\r\n[Exporta]\r\nTabela=01\r\nDeposito=01\r\nCores/Tamanhos=S\r\n"
                         "Produtos=S\r\n");

  auto inicio = Relogio::now();
  {
    Conector c;
    if (!c.Prepara() || !c.Exporta()) return 1;
  }
  std::printf("first pass (sends and stamps every row): %.2f s, %zu requests\n",
              Segundos(Relogio::now() - inicio), loja.RequestCount());

  double consulta = 1e9, exportacao = 1e9, passagem = 1e9;
  int linhas = 0;
  size_t enviados = 0, pedidosLista = 0;
  for (int rodada = 0; rodada < 3; ++rodada) {  // the best of three of each
    {
      Conector c;
      if (!c.Prepara()) return 1;
      inicio = Relogio::now();
      linhas = c.ConsultaPura();
      consulta = std::min(consulta, Segundos(Relogio::now() - inicio));
      loja.ClearRequests();
      inicio = Relogio::now();
      if (!c.Exporta()) return 1;
      exportacao = std::min(exportacao, Segundos(Relogio::now() - inicio));
      enviados += EnviosExportacao(loja);
    }
    loja.ClearRequests();
    inicio = Relogio::now();
    {
      Conector c;
      if (!c.Executa()) return 1;
    }
    passagem = std::min(passagem, Segundos(Relogio::now() - inicio));
    enviados += EnviosExportacao(loja);
    pedidosLista = loja.RequestCount() - EnviosExportacao(loja);
  }
  // The whole process, best of three, less the pause the service makes after each request.
  const double pausa = 0.5;
  double consultaNova = 1e9, processo = 1e9;
  std::size_t pedidosProcesso = 0;
  Conector consultor;
  if (!consultor.Prepara()) return 1;
  for (int rodada = 0; rodada < 3; ++rodada) {
    consultaNova = std::min(consultaNova, consultor.ConsultaEmConexaoNova(base));
    loja.ClearRequests();
    const double s = ProcessoUnico(home.Programa());
    if (s < 0) {
      std::fprintf(stderr, "jovsync --once failed: see %sLog\n", home.Programa().c_str());
      return 1;
    }
    pedidosProcesso = loja.RequestCount();
    processo = std::min(processo, s - pausa * static_cast<double>(pedidosProcesso));
    enviados += EnviosExportacao(loja);
  }
  std::printf("%s, %d item rows unchanged\n", erpteste::Nome(tipo).c_str(), linhas);
  std::printf(
      "bare export query: %.3f s\n"
      "whole pass:        %.3f s (%.2fx), %zu export requests, %zu order-list requests\n"
      "products export:   %.3f s (%.2fx)\n",
      consulta, passagem, passagem / consulta, enviados, pedidosLista, exportacao,
      exportacao / consulta);
  std::printf(
      "bare export query on a fresh connection: %.3f s\n"
      "jovsync --once less its %zu pauses:     %.3f s (%.2fx)\n",
      consultaNova, pedidosProcesso, processo, processo / consultaNova);
  if (std::getenv("BENCH_HOLD")) {  // the store and database stay up for a pass by hand
    std::printf("%s --once --home %s\nEnter ends the bench\n", JOVSYNC_BINARY,
                home.Programa().c_str());
    std::fflush(stdout);
    std::getchar();
  }
  const bool ok = enviados == 0 && passagem <= 1.2 * consulta && processo <= 1.5 * consultaNova;
  std::printf("%s\n", ok ? "OK" : "OVER BUDGET");
  return ok ? 0 : 1;
}
