/*
 * Runs the statements of queries. The portable SQL text is translated for the connection's driver,
 * the current parameter values are bound, the statement is executed through the connection, and
 * any rows are loaded into the dataset with field classes applied and values converted. Open
 * chooses ExecSQL or OpenCursor from the first six characters of the text. ExecSQL and TryExecSQL
 * take the command time-out from the connection when TempoLimite is on. Failures are raised as
 * DatabaseError with the driver's code and category kept, and are written to the SQL log. On
 * PostgreSQL a failure is followed by a retaining rollback unless a savepoint is open.
 */
#include "jovlib/db/JovQuery.h"

#include <chrono>
#include <optional>
#include <thread>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovFields.h"
#include "jovlib/db/MapRules.h"
#include "jovlib/db/SavepointGuard.h"
#include "jovlib/db/drivers/NamedParams.h"
#include "jovlib/sql/MachineIdentity.h"
#include "jovlib/sql/SqlLog.h"
#include "jovlib/sql/TraduzSQL.h"
#include "rtl/Strings.h"

namespace db {

namespace {

// TryExecSQL counts failures in n and gives up once n exceeds this, so a statement runs at most
// four times.
constexpr int kTryExecRetries = 3;
constexpr auto kTryExecDelay = std::chrono::milliseconds(1000);
// The same name serves every attempt. An attempt's guard is released or has left scope before the
// next attempt opens its savepoint.
constexpr const char* kTryExecSavepoint = "JOV_TRYEXECSQL";

bool Contains(const std::string& text, std::string_view word) {
  return text.find(word) != std::string::npos;
}

bool IsPostgres(const TJovCustomDatabase& db) {
  return db.DriverName() == "PG";
}

// The caught error again as a DatabaseError with another message.
DatabaseError Rewrapped(const std::exception& e, const std::string& message) {
  // The code and category of a DatabaseError are kept, so callers can still classify the failure,
  // for example as a time-out. Any other exception becomes a DatabaseError that carries only the
  // message.
  if (const auto* dbe = dynamic_cast<const DatabaseError*>(&e)) {
    return DatabaseError(message, dbe->Code(), dbe->Category());
  }
  return DatabaseError(message);
}

ErrorCategory CategoryOf(const std::exception& e) {
  const auto* dbe = dynamic_cast<const DatabaseError*>(&e);
  return dbe ? dbe->Category() : ErrorCategory::Other;
}

// After a failed statement on PostgreSQL, which refuses further statements until a
// rollback: inside a savepoint the savepoint's owner undoes its own work; otherwise the
// transaction is rolled back, with one more try when the first rollback fails.
void RollbackRetainingAfterError(TJovCustomDatabase& db) {
  // Inside a savepoint nothing is rolled back here, which keeps the work done before that
  // savepoint.
  if (db.InSavepoint()) return;
  // Rollback errors are swallowed, so the statement's own error is the one the caller sees.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      db.RollbackRetaining();
      return;
    } catch (const std::exception&) {
    }
  }
}

// Answers the trimmed column names of `table`, using a nested query on the same connection. The
// translator calls this through the lookup built in Translate.
std::vector<std::string> OracleColumns(TJovCustomDatabase& db, const std::string& table) {
  TJovQuery q;
  q.SetDatabase(&db);
  q.SQL().SetText(sql::kColunasOracleSQL);
  q.ParamByName("TABELA").SetAsString(table);
  q.Open();
  std::vector<std::string> names;
  for (q.First(); !q.Eof(); q.Next())
    names.push_back(rtl::Trim(q.FieldByName("NMCAMPO").AsString()));
  return names;
}

void LogSqlFailure(const TJovCustomDatabase& db, const std::string& message) {
  try {
    sql::GravaLogSQL(sql::NomeComputador(), sql::IPLocal(), db.NmUsuario(), message);
  } catch (const std::exception&) {
    // A log that cannot be written must not hide the statement's own error.
  }
}

}  // namespace

DatabaseError ExecSQLFailure(TJovCustomDatabase& db, const std::exception& e,
                             const std::string& sql) {
  // The rollback comes before the log and the rewrap, so the transaction can take statements again
  // by the time the caller sees the error.
  if (IsPostgres(db)) RollbackRetainingAfterError(db);
  std::string message = e.what();
  LogSqlFailure(db, "ExecSQL (" + message + "): " + sql);
  // Only the text changes. Rewrapped keeps the Timeout category, so TimedOut() is still true on
  // the raised error.
  if (CategoryOf(e) == ErrorCategory::Timeout) {
    message = "ERRO PROVÁVEL DE DEADLOCK :\r\r" + sql;
  }
  return Rewrapped(e, message);
}

TJovCustomQuery::~TJovCustomQuery() {
  if (Active()) Close();
}

db::Params& TJovCustomQuery::Params() {
  // paramsVersion_ starts as all ones, so the first call rebuilds from the text. After that the
  // list is rebuilt only when the SQL text's version changes.
  if (paramsVersion_ != sql_.Version()) {
    params_.Rebuild(drivers::ParamNames(sql_.Text()));
    paramsVersion_ = sql_.Version();
  }
  return params_;
}

TJovCustomDatabase& TJovCustomQuery::RequireDatabase() const {
  if (!database_) {
    throw DatabaseError(Name().empty() ? "The query has no Database"
                                       : "The query " + Name() + " has no Database");
  }
  return *database_;
}

void TJovQuery::Open() {
  try {
    if (Active()) Close();
    // This sets the time-out for the cursor path. When the statement goes to ExecSQL, its own
    // time-out replaces this value.
    if (!TimeOutOpen() || Driver() == "PG") SetCommandTimeout(0);
    // Copy(text, 1, 6) takes the first six characters. Each keyword is six letters long, so it can
    // only match at the very start. " UPDATE" yields " UPDAT" and is opened as a cursor, which
    // then fails because no result set comes back.
    const std::string head = rtl::UpperCase(rtl::Copy(SQL().Text(), 1, 6));
    if (Contains(head, "UPDATE") || Contains(head, "INSERT") || Contains(head, "DELETE")) {
      ExecSQL();
    } else {
      OpenCursor();
    }
  } catch (const std::exception& e) {
    TJovCustomDatabase* db = Database();
    // ExecSQL may already have rolled back. This covers failures of the cursor path on PostgreSQL
    // that happen inside a transaction.
    if (db && IsPostgres(*db) && db->InTransaction()) RollbackRetainingAfterError(*db);
    throw Rewrapped(e, std::string("Erro JovQuery.Open: ") + e.what());
  }
}

void TJovQuery::ExecSQL() {
  TJovCustomDatabase& db = RequireDatabase();
  // Translation comes first, so a statement that cannot be translated never reaches the database,
  // and its time-out is never set.
  const std::string sql = TranslateOrFail("ExecSQL");
  SetCommandTimeout(ExecTimeout());
  try {
    SetRowsAffected(Run(sql, CommandTimeout()).RowsAffected);
  } catch (const std::exception& e) {
    throw ExecSQLFailure(db, e, sql);
  }
}

drivers::BatchStatement TJovQuery::ForBatch() {
  // The statement is captured with the parameter values bound at this moment. Later changes to the
  // query do not alter it.
  drivers::BatchStatement statement{TranslateOrFail("ExecSQL"), Params().Bind()};
  return statement;
}

void TJovQuery::TryExecSQL() {
  TJovCustomDatabase& db = RequireDatabase();
  const std::string sql = TranslateOrFail("TryExecSQL");
  SetCommandTimeout(ExecTimeout());
  // On PostgreSQL a failed statement aborts the transaction; a savepoint per attempt keeps
  // the transaction usable for the retry and keeps its earlier work.
  const bool savepoints = IsPostgres(db);
  // n counts failed attempts. The one-second pause comes before each retry, never before the first
  // attempt.
  for (int n = 0;;) {
    if (n > 0) std::this_thread::sleep_for(kTryExecDelay);
    try {
      // The guard lives inside the try. When Run throws, the guard leaves scope unreleased, which
      // undoes only this attempt and keeps the transaction's earlier work.
      std::optional<SavepointGuard> attempt;
      if (savepoints) attempt.emplace(db, kTryExecSavepoint);
      SetRowsAffected(Run(sql, CommandTimeout()).RowsAffected);
      if (attempt) attempt->Release();
      return;
    } catch (const std::exception& e) {
      ++n;
      const std::string message = e.what();
      const auto* dbe = dynamic_cast<const DatabaseError*>(&e);
      // Retries happen only for a transient DatabaseError. Example: a lock held the whole time
      // fails at n = 1, 2 and 3 and is retried. At n = 4 the failure is logged as "Tentativa: 4"
      // and raised. A non-transient error is logged and raised at n = 1, with no pause.
      if (!dbe || !dbe->Transient() || n > kTryExecRetries) {
        LogFailure("TryExecSQL (Tentativa: " + std::to_string(n) + ") (" + message + "): " + sql);
        throw Rewrapped(e, message);
      }
    }
  }
}

void TJovQuery::OpenCursor() {
  const std::string sql = Translate();
  // The flag is set before the statement runs, so it stays true even when the run fails.
  carregado_ = true;
  drivers::Result result = Run(sql, CommandTimeout());
  // A statement that returns no rows cannot be opened as a cursor.
  if (!result.HasRows) throw DatabaseError("The statement returned no result set");
  LoadResult(std::move(result));
}

std::string TJovQuery::Translate() {
  TJovCustomDatabase& db = RequireDatabase();
  // The lookup captures the connection by reference and is only valid during this translation.
  sql::ColumnLookup columns = [&db](const std::string& table) { return OracleColumns(db, table); };
  std::string translated = traducao_.Traduz(SQL().Text(), db.DriverName(), columns);
  // Tracing needs both the trace data and GravaLog. Close switches GravaLog off but keeps the
  // data.
  if (const TJovGravaLog* dados = db.DadosGravaLog(); dados && db.GravaLog()) {
    sql::GravaLogSQL(dados->NmMaquina, dados->NrIP, db.NmUsuario(), translated);
  }
  return translated;
}

std::string TJovQuery::TranslateOrFail(const std::string& what) {
  try {
    return Translate();
  } catch (const DatabaseError&) {
    // A DatabaseError, such as a missing connection, passes through unchanged and is not logged.
    throw;
  } catch (const std::exception& e) {
    LogFailure(what + " (" + e.what() + "): " + SQL().Text());
    throw DatabaseError(e.what());
  }
}

int TJovQuery::ExecTimeout() const {
  // With TempoLimite off the answer is 0, meaning no time-out.
  return TempoLimite() ? RequireDatabase().ExecTimeoutMs() : 0;
}

drivers::Result TJovQuery::Run(const std::string& sql, int timeoutMs) {
  return RequireDatabase().Execute(sql, Params().Bind(), timeoutMs);
}

void TJovQuery::LoadResult(drivers::Result result) {
  TJovCustomDatabase& db = RequireDatabase();
  // This is an empty rule set, used when the connection does not own its map rules.
  static const MapRules kNoRules;
  const MapRules& rules = db.OwnMapRules() ? db.FormatMapRules() : kNoRules;
  data::FieldDefs defs;
  std::vector<size_t> converted;
  for (size_t i = 0; i < result.Columns.size(); ++i) {
    data::FieldDef def = FieldDefFor(result.Columns[i], rules);
    ApplyFieldClass(def);
    // Only the indexes of columns that need conversion are collected. Their cells are then
    // converted row by row after all definitions are built, because the target type comes from the
    // finished definition.
    if (NeedsConversion(result.Columns[i], def)) converted.push_back(i);
    defs.push_back(std::move(def));
  }
  for (size_t i : converted)
    for (size_t r = 0; r < result.Rows.size(); ++r) {
      data::Value v = result.Rows.Cell(r, i);
      ConvertValue(v, defs[i].DataType);
      result.Rows.SetCell(r, i, v);
    }
  LoadColumns(std::move(defs), std::move(result.Rows));
}

void TJovQuery::LogFailure(const std::string& message) const {
  LogSqlFailure(RequireDatabase(), message);
}

}  // namespace db
