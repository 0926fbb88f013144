// Fetch cost of the query component against the bare driver loop.
//
// Fills a table of 20 mixed columns (text, CHAR, fixed point, integers, dates, time
// stamps, floating point) with N rows (default 100000) on each test server of
// tools/test-servers.sh, then fetches it seven times each way and keeps the best time:
//   bare   libpq PQexec + a read of every value (and, as the driver fetches, the same in
//          single-row mode), or fbclient prepare/execute/fetch;
//   driver the driver's Execute alone (rows converted to values);
//   query  TJovQuery::Open into its dataset (conversion, mapping, dataset load).
// Memory: the bytes the loaded dataset holds (glibc mallinfo2), against the rows' own
// size (the values' bytes: text length, 8 per number or date) and against what libpq
// holds for the same rows.
//
//   source tools/test-servers.sh && test_servers_start
//   build/bench/db_fetch_bench [rows [--fresh-heap]]
#include <ibase.h>
#include <libpq-fe.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/drivers/FirebirdSqlda.h"
#include "jovlib/db/drivers/FirebirdStatus.h"
#include "jovlib/db/drivers/TestDatabases.h"
#include "rtl/MemoryStatus.h"
#include "rtl/Strings.h"

namespace {

using Clock = std::chrono::steady_clock;
using db::testing::Target;
using db::testing::TestDatabase;

constexpr const char* kColumns =
    "ID INTEGER NOT NULL, CODIGO VARCHAR(20), DESCRICAO VARCHAR(60), DESCRICAO2 VARCHAR(60), "
    "UNIDADE CHAR(3), COR CHAR(4), TAM CHAR(4), PRECO NUMERIC(15,2), CUSTO NUMERIC(15,3), "
    "PESO NUMERIC(15,3), QTDE INTEGER, ESTOQUE BIGINT, DT_CAD DATE, DT_ALT TIMESTAMP, "
    "ATIVO CHAR(1), EMAIL VARCHAR(80), OBS VARCHAR(200), CATEGORIA VARCHAR(30), "
    "FATOR DOUBLE PRECISION, MD5 CHAR(32)";

std::string FillStatement(const TestDatabase& t, long rows) {
  const bool fb = t.IsFirebird();
  const std::string stamp = fb ? "CAST('2020-01-01 10:30:00' AS TIMESTAMP) + MOD(I, 500) + 0.25"
                               : "TIMESTAMP '2020-01-01 10:30:00' + MOD(I, 500) * INTERVAL '1 day'";
  return "INSERT INTO BENCH SELECT I, 'COD' || I, 'Descrição do produto número ' || I, "
         "'Segunda descrição ' || MOD(I, 97), 'UN', LPAD(CAST(MOD(I, 50) AS VARCHAR(4)), 4, '0'), "
         "'M', I * 1.25, I * 0.125, MOD(I, 1000) * 0.001, MOD(I, 300), I * 1000, "
         "CAST('2020-01-01' AS DATE) + MOD(I, 1000), " +
         stamp +
         ", 'S', 'cliente' || I || '@exemplo.com.br', "
         "'Observação de teste com acentuação, vírgulas e texto longo para a linha ' || I, "
         "'Categoria ' || MOD(I, 20), CAST(I AS DOUBLE PRECISION) / 3, "
         "LPAD(CAST(I AS VARCHAR(10)), 32, 'f') FROM (SELECT A.N + 10 * B.N + 100 * C.N + "
         "1000 * D.N + 10000 * E.N + 100000 * F.N + 1 AS I FROM DIGITS A, DIGITS B, DIGITS C, "
         "DIGITS D, DIGITS E, DIGITS F) X WHERE I <= " +
         std::to_string(rows);
}

void Fill(const TestDatabase& t, long rows) {
  auto conn = db::testing::ConnectTo(t);
  for (const char* drop : {"DROP TABLE BENCH", "DROP TABLE DIGITS"}) {
    try {
      conn->Execute(drop, {}, 0);
      conn->Commit();
    } catch (const db::DatabaseError&) {
      conn->Rollback();
    }
  }
  conn->Execute(std::string("CREATE TABLE BENCH (") + kColumns + ")", {}, 0);
  conn->Execute("CREATE TABLE DIGITS (N INTEGER)", {}, 0);
  conn->Commit();
  for (int i = 0; i < 10; ++i)
    conn->Execute("INSERT INTO DIGITS VALUES (" + std::to_string(i) + ")", {}, 0);
  conn->Execute(FillStatement(t, rows), {}, 0);
  conn->Commit();
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The best time of `runs` calls of f; `reset` runs untimed before each.
double Best(int runs, const std::function<void()>& f, const std::function<void()>& reset = {}) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    if (reset) reset();
    auto start = Clock::now();
    f();
    best = std::min(best, Seconds(Clock::now() - start));
  }
  return best;
}

std::string Conninfo(const TestDatabase& t) {
  std::string s = "host=" + t.Host + " port=" + std::to_string(t.Port) + " dbname=" + t.Database +
                  " user=" + t.User;
  if (!t.Password.empty()) s += " password=" + t.Password;
  return s;
}

// The bare libpq loop; `held` gets the bytes libpq holds for the result.
long BarePostgres(PGconn* conn, size_t* held) {
  size_t before = HeapInUse();
  PGresult* res = PQexec(conn, "SELECT * FROM BENCH");
  if (held) *held = HeapInUse() - before;
  long sum = 0;
  const int rows = PQntuples(res), cols = PQnfields(res);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c)
      sum += PQgetisnull(res, r, c) ? 0 : PQgetvalue(res, r, c)[0] + PQgetlength(res, r, c);
  }
  PQclear(res);
  return sum;
}

// The bare libpq loop in single-row mode, as the driver fetches.
long BarePostgresSingleRow(PGconn* conn) {
  long sum = 0;
  PQsendQuery(conn, "SELECT * FROM BENCH");
  PQsetSingleRowMode(conn);
  while (PGresult* res = PQgetResult(conn)) {
    const int rows = PQntuples(res), cols = PQnfields(res);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c)
        sum += PQgetisnull(res, r, c) ? 0 : PQgetvalue(res, r, c)[0] + PQgetlength(res, r, c);
    }
    PQclear(res);
  }
  return sum;
}

// The bare fbclient loop: prepare, execute, fetch every row into one buffer.
long BareFirebird(isc_db_handle* dbh) {
  using db::drivers::FirebirdCheck;
  ISC_STATUS_ARRAY st;
  isc_tr_handle tr = 0;
  static char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
  isc_start_transaction(st, &tr, 1, dbh, static_cast<short>(sizeof tpb), tpb);
  FirebirdCheck(st);
  isc_stmt_handle stmt = 0;
  isc_dsql_allocate_statement(st, dbh, &stmt);
  db::drivers::FirebirdSqlda out(20);
  isc_dsql_prepare(st, &tr, &stmt, 0, "SELECT * FROM BENCH", 3, out.Get());
  FirebirdCheck(st);
  out.AllocateBuffers();
  isc_dsql_execute(st, &tr, &stmt, 1, nullptr);
  FirebirdCheck(st);
  long sum = 0;
  while (isc_dsql_fetch(st, &stmt, 1, out.Get()) == 0) {
    for (int c = 0; c < out.Count(); ++c) sum += *out.Var(c).sqlind + out.Var(c).sqldata[0];
  }
  isc_dsql_free_statement(st, &stmt, DSQL_drop);
  isc_commit_transaction(st, &tr);
  return sum;
}

// The values' own bytes: text length, 8 per number or date, 1 per Boolean.
size_t PayloadOf(db::TJovQuery& q) {
  size_t bytes = 0;
  for (q.First(); !q.Eof(); q.Next()) {
    for (const auto& v : q.CurrentRow()) {
      if (const auto* s = std::get_if<std::string>(&v)) {
        bytes += s->size();
      } else if (std::holds_alternative<bool>(v)) {
        bytes += 1;
      } else if (!data::IsNull(v)) {
        bytes += 8;
      }
    }
  }
  return bytes;
}

void Run(Target target, long rows, int runs) {
  std::string skip;
  auto t = db::testing::GetTestDatabase(target, skip);
  if (!t) {
    std::printf("%-17s skipped: %s\n", db::testing::TargetName(target).c_str(), skip.c_str());
    return;
  }
  Fill(*t, rows);

  double bare = 0, bareSingleRow = 0;
  size_t libpqBytes = 0;
  if (t->IsFirebird()) {
    isc_db_handle dbh = 0;
    ISC_STATUS_ARRAY st;
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    for (auto [item, value] : {std::pair{char(isc_dpb_user_name), t->User},
                               {char(isc_dpb_password), t->Password},
                               {char(isc_dpb_lc_ctype), std::string("UTF8")}}) {
      dpb += item;
      dpb += static_cast<char>(value.size());
      dpb += value;
    }
    std::string target =
        t->Host.empty() ? t->Database : t->Host + "/" + std::to_string(t->Port) + ":" + t->Database;
    isc_attach_database(st, 0, target.c_str(), &dbh, static_cast<short>(dpb.size()), dpb.data());
    db::drivers::FirebirdCheck(st);
    bare = Best(runs, [&] { BareFirebird(&dbh); });
    isc_detach_database(st, &dbh);
  } else {
    PGconn* conn = PQconnectdb(Conninfo(*t).c_str());
    bare = Best(runs, [&] { BarePostgres(conn, nullptr); });
    bareSingleRow = Best(runs, [&] { BarePostgresSingleRow(conn); });
    BarePostgres(conn, &libpqBytes);
    PQfinish(conn);
  }

  db::TJovDatabase database;
  database.SetDriverName(t->Driver);
  database.SetDatabaseName(t->Host.empty() ? t->Database : t->Host + ":" + t->Database);
  database.SetPort(t->Port);
  database.SetUser(t->User);
  database.SetPassword(t->Password);
  database.Open();
  db::TJovQuery q;
  q.SetDatabase(&database);
  q.SQL().Add("SELECT * FROM BENCH");
  double driver = 0;
  {
    auto conn = db::testing::ConnectTo(*t);
    db::drivers::Result r;
    driver = Best(
        runs, [&] { r = conn->Execute("SELECT * FROM BENCH", {}, 0); }, [&] { r = {}; });
  }
  double query = Best(
      runs, [&] { q.Open(); }, [&] { q.Close(); });
  q.Close();
  size_t before = HeapInUse();
  long faults = MinorFaults();
  auto start = Clock::now();
  q.Open();
  double cold = Seconds(Clock::now() - start);
  faults = MinorFaults() - faults;
  size_t held = HeapInUse() - before;
  size_t payload = PayloadOf(q);

  std::printf(
      "%-17s rows %ld  bare %.3f s  driver %.3f s  query %.3f s  ratio %.2f  |  "
      "dataset %.1f MB  payload %.1f MB  ratio %.2f",
      db::testing::TargetName(target).c_str(), static_cast<long>(q.RecordCount()), bare, driver,
      query, query / bare, held / 1e6, payload / 1e6, double(held) / payload);
  std::printf("\n%-17s last query %.3f s with %ld page faults", "", cold, faults);
  if (libpqBytes) {
    std::printf("\n%-17s bare single-row %.3f s  ratio %.2f  |  libpq result %.1f MB  ratio %.2f",
                "", bareSingleRow, query / bareSingleRow, libpqBytes / 1e6,
                double(held) / libpqBytes);
  }
  std::printf("\n");
  q.Close();
}

}  // namespace

int main(int argc, char** argv) {
  long rows = argc > 1 ? std::atol(argv[1]) : 100000;
  // As the service runs: freed memory stays with the process during a pass, so every run
  // reuses warm pages. --fresh-heap: the allocator's defaults, each run faulting in fresh
  // pages.
  if (argc < 3 || std::string(argv[2]) != "--fresh-heap") rtl::KeepFreedMemoryUntilTrim();
  for (Target t : db::testing::kAllTargets) {
    try {
      Run(t, rows, 7);
    } catch (const std::exception& e) {
      std::printf("%s failed: %s\n", db::testing::TargetName(t).c_str(), e.what());
      return 1;
    }
  }
  return 0;
}
