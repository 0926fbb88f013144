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
#include <ibase.h>
#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ErpTeste.h"
#include "integracao/GravaDadosTeste.h"
#include "integracao/LogServico.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/FirebirdStatement.h"
#include "jovlib/db/drivers/FirebirdStatus.h"
#include "jovlib/db/drivers/PostgresValues.h"
#include "rtl/DailyLog.h"
#include "rtl/Files.h"

namespace {

using Clock = std::chrono::steady_clock;
using gravateste::Importacao;
using gravateste::Linha;

// The processor time this process spent so far (user and system), in seconds.
double Processador() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(uso.ru_utime) + s(uso.ru_stime);
}

// Wall time and the client's own processor time of one run.
struct Medida {
  double segundos = 1e9, processador = 0;
};

Medida Mede(const std::function<void()>& f) {
  const double cpu = Processador();
  auto inicio = Clock::now();
  f();
  return {std::chrono::duration<double>(Clock::now() - inicio).count(), Processador() - cpu};
}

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

// The rows of a table as bind parameters, in column order.
struct Linhas {
  std::vector<std::string> colunas;
  std::vector<std::vector<db::drivers::BindParam>> linhas;
};

Linhas Le(db::TJovDatabase& conexao, const std::string& tabela) {
  db::TJovQuery q;
  q.SetDatabase(&conexao);
  q.SQL().Add("SELECT * FROM " + tabela);
  q.Open();
  Linhas r;
  for (int i = 0; i < q.FieldCount(); ++i) r.colunas.push_back(q.Fields(i).FieldName());
  for (; !q.Eof(); q.Next()) {
    std::vector<db::drivers::BindParam> linha;
    for (int i = 0; i < q.FieldCount(); ++i)
      linha.push_back({r.colunas[i], q.Fields(i).Value(), q.Fields(i).DataType()});
    r.linhas.push_back(std::move(linha));
  }
  return r;
}

std::string Insert(const std::string& tabela, const Linhas& l, bool numerados) {
  std::string colunas, valores;
  for (size_t i = 0; i < l.colunas.size(); ++i) {
    colunas += (i ? ", " : "") + l.colunas[i];
    valores += (i ? ", " : "") + (numerados ? "$" + std::to_string(i + 1) : std::string("?"));
  }
  return "INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + valores + ")";
}

// Orders and their items in the order GravaDados wrote them: one header, its items.
template <class Executa>
void Intercala(const Linhas& pedidos, const Linhas& itens, Executa executa) {
  size_t i = 0;
  for (const auto& pedido : pedidos.linhas) {
    executa(0, pedido);
    for (; i < itens.linhas.size() && std::get<std::string>(itens.linhas[i][0].Value) ==
                                          std::get<std::string>(pedido[0].Value);
         ++i)
      executa(1, itens.linhas[i]);
  }
}

void LacoPostgres(const erpteste::BaseErp& base, const Linhas& pedidos, const Linhas& itens) {
  const auto dois = base.servidor.find(':');
  const std::string conninfo = "host=" + base.servidor.substr(0, dois) +
                               " port=" + base.servidor.substr(dois + 1) + " dbname=" + base.base +
                               " user=" + base.usuario;
  PGconn* pg = PQconnectdb(conninfo.c_str());
  auto comando = [pg](const char* sql) { PQclear(PQexec(pg, sql)); };
  PQclear(PQprepare(pg, "p", Insert("PEDIDO_001", pedidos, true).c_str(), 0, nullptr));
  PQclear(PQprepare(pg, "i", Insert("PED_ITEN_001", itens, true).c_str(), 0, nullptr));
  comando("BEGIN");
  Intercala(pedidos, itens, [pg](int tabela, const std::vector<db::drivers::BindParam>& linha) {
    std::vector<db::drivers::PostgresParam> textos;
    std::vector<const char*> valores;
    for (const auto& p : linha) textos.push_back(db::drivers::FormatPostgresParam(p));
    for (const auto& t : textos) valores.push_back(t.Null ? nullptr : t.Text.c_str());
    PGresult* r = PQexecPrepared(pg, tabela ? "i" : "p", static_cast<int>(valores.size()),
                                 valores.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "%s", PQerrorMessage(pg));
    PQclear(r);
  });
  comando("COMMIT");
  PQfinish(pg);
}

// contaLinhas: each insert also asks its row count, as the driver's statement does by
// default (one more round trip on a server).
void LacoFirebird(const erpteste::BaseErp& base, const Linhas& pedidos, const Linhas& itens,
                  bool contaLinhas) {
  ISC_STATUS_ARRAY status{};
  isc_db_handle fb = 0;
  isc_tr_handle tr = 0;
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  for (auto [item, valor] :
       {std::pair{isc_dpb_user_name, base.usuario}, std::pair{isc_dpb_password, base.senha},
        std::pair{isc_dpb_lc_ctype, std::string("UTF8")}}) {
    dpb += static_cast<char>(item);
    dpb += static_cast<char>(valor.size());
    dpb += valor;
  }
  const std::string alvo = base.servidor + base.base;
  isc_attach_database(status, 0, alvo.c_str(), &fb, static_cast<short>(dpb.size()), dpb.data());
  db::drivers::FirebirdCheck(status);
  isc_start_transaction(status, &tr, 1, &fb, 0, nullptr);
  db::drivers::FirebirdCheck(status);
  {
    db::drivers::FirebirdStatement pedido(&fb, &tr), item(&fb, &tr);
    pedido.Prepare(Insert("PEDIDO_001", pedidos, false));
    item.Prepare(Insert("PED_ITEN_001", itens, false));
    Intercala(pedidos, itens, [&](int tabela, const std::vector<db::drivers::BindParam>& linha) {
      auto& s = tabela ? item : pedido;
      s.Bind(tabela ? itens.colunas : pedidos.colunas, linha);
      s.Run(contaLinhas);
    });
  }
  isc_commit_transaction(status, &tr);
  db::drivers::FirebirdCheck(status);
  isc_detach_database(status, &fb);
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

  Linhas pedidos = Le(c.Conexao(), "PEDIDO_001 ORDER BY NUMERO");
  Linhas itens = Le(c.Conexao(), "PED_ITEN_001 ORDER BY NUMERO, ORDEM");
  c.Executa("DELETE FROM PED_ITEN_001");
  c.Executa("DELETE FROM PEDIDO_001");
  c.Conexao().Close();
  Melhor(t.laco, Mede([&] {
           if (tipo == erpteste::Tipo::PostgreSQL)
             LacoPostgres(c.Base(), pedidos, itens);
           else
             LacoFirebird(c.Base(), pedidos, itens, true);
         }));
  if (tipo == erpteste::Tipo::PostgreSQL) return;
  c.Executa("DELETE FROM PED_ITEN_001");
  c.Executa("DELETE FROM PEDIDO_001");
  c.Conexao().Close();
  Melhor(t.lacoSemContagem, Mede([&] { LacoFirebird(c.Base(), pedidos, itens, false); }));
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
