// Writing imported orders: GravaDados against a bare prepared-statement loop.
//
// On each test ERP (tools/test-servers.sh, plus Firebird embedded) one customer exists and
// a connector hands GravaDados N orders (default 1000) of five items each; the time of
// GravaDados alone is taken (settings and datasets are loaded before). The same PEDIDO and
// PED_ITEN rows are then read back, deleted and inserted again by a bare loop: one
// statement prepared per table (libpq PQprepare, fbclient isc_dsql_prepare) executed per
// row, one commit at the end. Each figure is the best of `rounds` runs (default 3), with
// the processor time the client itself spent in that GravaDados (the rest is waiting for
// the database). The PostgreSQL line says whether the server runs with fsync. On Firebird
// the ratio's bare loop runs the driver's statement as it is (each insert also asks its row
// count); the same loop without the row counts is timed and printed beside it.
//
//   source tools/test-servers.sh && test_servers_start
//   build/bench/grava_dados_bench [orders [rounds [kind...]]]
//
// bench/grava-dados.sh runs it on every kind, and again on a PostgreSQL with fsync on.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "LacoInsercao.h"
#include "Medida.h"
#include "integracao/GravaDadosTeste.h"
#include "integracao/LogServico.h"
#include "rtl/DailyLog.h"
#include "rtl/Files.h"

namespace {

using bench::Medida;
using bench::Mede;
using gravateste::Importacao;
using gravateste::Linha;

// Keeps the best (fastest) run.
void Melhor(Medida& melhor, const Medida& nova) {
  if (nova.segundos < melhor.segundos) melhor = nova;
}

Importacao Pedidos(int n) {
  Importacao d;
  d.clientes = {{{"CODCLI", "c1"}, {"CNPJ", "11144477735"}, {"NOME", "Cliente"}}};
  const rtl::TDateTime emissao = rtl::EncodeDate(2024, 5, 10);
  for (int p = 0; p < n; ++p) {
    const std::string numero = std::to_string(p);
    d.pedidos.push_back({{"NUMERO", numero},
                         {"CODCLI", "c1"},
                         {"PED_CLI", "EC_" + numero},
                         {"DT_EMISSAO", emissao},
                         {"OBS", "Entregar à tarde"}});
    for (int i = 0; i < 5; ++i)
      d.itens.push_back({{"NUMERO", numero},
                         {"CODIGO", i % 2 ? "1001" : "2001"},
                         {"COR", "001"},
                         {"TAM", "M"},
                         {"QTDE", 1.0 + i},
                         {"PRECO", 49.9},
                         {"PRECO_ORIG", 49.9}});
  }
  return d;
}

struct Tempos {
  Medida grava, laco;
  Medida lacoSemContagem;  // Firebird: the bare loop without the row counts
  int escritos = 0;
  bool ok = true;
  std::string rotulo;
};

void MedeUmaVez(erpteste::Tipo tipo, int n, int rodada, Tempos& t) {
  gravateste::Opcoes opcoes;
  opcoes.alteraClientes = "N";
  gravateste::Cenario c(tipo, "bench" + std::to_string(rodada), opcoes);
  Importacao cliente = Pedidos(0);
  c.Passo(cliente);  // the customer exists before the measured write
  gravateste::ConectorTeste conector(Pedidos(n));
  if (!conector.Monta()) throw std::runtime_error("settings or datasets failed");
  bool ok = false;
  Melhor(t.grava, Mede([&] { ok = conector.Grava(); }));
  t.ok = t.ok && ok;
  t.escritos = c.Conta("PEDIDO_001");
  t.rotulo = erpteste::Nome(tipo);
  if (tipo == erpteste::Tipo::PostgreSQL) t.rotulo += " fsync " + c.Linhas("SHOW fsync")[0][0];

  const std::vector<bench::Linhas> tabelas = {
      {}, bench::Le(c.Conexao(), "PEDIDO_001 ORDER BY NUMERO"),
      bench::Le(c.Conexao(), "PED_ITEN_001 ORDER BY NUMERO, ORDEM")};
  const auto transacoes = bench::PorPedido(tabelas, false);
  auto apaga = [&c] {
    c.Executa("DELETE FROM PED_ITEN_001");
    c.Executa("DELETE FROM PEDIDO_001");
    c.Conexao().Close();
  };
  apaga();
  Melhor(t.laco, Mede([&] { bench::Insere(c.Base(), tabelas, transacoes); }));
  if (tipo == erpteste::Tipo::PostgreSQL) return;
  apaga();
  Melhor(t.lacoSemContagem, Mede([&] { bench::Insere(c.Base(), tabelas, transacoes, false); }));
}

void Mede(erpteste::Tipo tipo, int n, int rodadas) {
  Tempos t;
  for (int r = 0; r < rodadas; ++r) MedeUmaVez(tipo, n, r, t);
  std::printf(
      "%-24s GravaDados %s %d orders %.3f s (%.2f ms/order, client CPU %.3f s); bare loop %.3f s "
      "(client CPU %.3f s); ratio %.2f\n",
      t.rotulo.c_str(), t.ok ? "ok" : "FAILED", t.escritos, t.grava.segundos,
      t.grava.segundos * 1000 / n, t.grava.processador, t.laco.segundos, t.laco.processador,
      t.grava.segundos / t.laco.segundos);
  if (t.lacoSemContagem.segundos < 1e9)
    std::printf("%-24s bare loop without the row counts %.3f s (client CPU %.3f s); ratio %.2f\n",
                "", t.lacoSemContagem.segundos, t.lacoSemContagem.processador,
                t.grava.segundos / t.lacoSemContagem.segundos);
}

// The service's log as the pass writes it (the daily log file, line by line), without the
// copy on standard error: the bench prints its figures, and error lines only.
void LogSilencioso(const std::string& mensagem, const std::string& tipo) {
  rtl::DailyLog(rtl::ProgramFolder() + "Log/").Write(mensagem, tipo);
  if (tipo == "E") std::fprintf(stderr, "E: %s\n", mensagem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  integracao::SetServiceLogWriter(LogSilencioso);
  // The log file stays open through the run, as it does through a pass of the service.
  rtl::DailyLog::KeepOpen logAberto;
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  for (erpteste::Tipo tipo : erpteste::Disponiveis()) {
    bool escolhido = argc <= 3;
    for (int i = 3; i < argc; ++i) escolhido = escolhido || erpteste::Nome(tipo) == argv[i];
    if (!escolhido) continue;
    try {
      Mede(tipo, n, rodadas);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", erpteste::Nome(tipo).c_str(), e.what());
    }
  }
  return 0;
}
