/*
 * Runs statements on PostgreSQL through libpq. Execute turns :NAME markers into $n, binds each
 * occurrence to its BindParam and, when caching is on, prepares the text under a key made of the
 * SQL and its parameter types. It then sends the statement and reads the results in single-row
 * mode into a Result. Savepoints are queued in deferred_ and sent in one pipeline ahead of the
 * next statement, or dropped if nothing ran after them. ExecuteBatch sends many statements in one
 * pipeline. Every failure goes through Fail, and a transaction is begun automatically before the
 * first statement.
 */
#include "jovlib/db/drivers/PostgresConnection.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/NamedParams.h"
#include "jovlib/db/drivers/PostgresValues.h"
#include "rtl/Strings.h"

namespace db::drivers {

namespace {

// Fail turns this code into a Timeout error that names the limit when a timeout was set; otherwise
// PostgresCategory still maps it to Timeout.
constexpr const char* kQueryCanceled = "57014";

// Server notices are dropped instead of being printed by libpq's default processor.
void IgnoreNotice(void*, const char*) {}

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Without a result, or when the result has no primary field, the connection's last message is
// used; otherwise the text is "primary; detail".
std::string ErrorText(const PGresult* res, PGconn* conn) {
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (!primary) return rtl::Trim(PQerrorMessage(conn));
  std::string text = primary;
  if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL)) {
    text += std::string("; ") + detail;
  }
  return text;
}

// Called only for the first result with rows; later single-row results reuse these columns.
void Describe(const PGresult* res, Result& result) {
  result.HasRows = true;
  for (int c = 0; c < PQnfields(res); ++c) result.Columns.push_back(DescribePostgresColumn(res, c));
}

// Appends the rows of a text-format result, converted per column; texts go straight from
// libpq's buffer into the store.
void AppendRows(const PGresult* res, Result& result) {
  const int rows = PQntuples(res);
  const size_t cols = result.Columns.size();
  // In single-row mode this runs once per row, so the store is created only once and never reset.
  if (result.Rows.empty()) result.Rows = data::ColumnStore(cols);
  std::vector<bool> plain(cols);
  // The plain-text test is made once per column instead of once per cell.
  for (size_t c = 0; c < cols; ++c) plain[c] = IsPostgresPlainText(result.Columns[c]);
  for (int r = 0; r < rows; ++r) {
    const size_t id = result.Rows.AddRow();
    for (size_t c = 0; c < cols; ++c) {
      const int col = static_cast<int>(c);
      // NULL cells are left unset in the row.
      if (PQgetisnull(res, r, col)) continue;
      const char* text = PQgetvalue(res, r, col);
      const int length = PQgetlength(res, r, col);
      if (plain[c]) {
        result.Rows.SetText(id, c, std::string_view(text, static_cast<size_t>(length)));
      } else {
        result.Rows.SetCell(id, c, ParsePostgresValue(result.Columns[c], text, length));
      }
    }
  }
}

}  // namespace

ErrorCategory PostgresCategory(const std::string& sqlstate) {
  if (sqlstate == "40001" || sqlstate == "55P03") return ErrorCategory::Conflict;
  if (sqlstate == "40P01") return ErrorCategory::Deadlock;
  if (sqlstate == kQueryCanceled) return ErrorCategory::Timeout;
  // Class 08 (connection exception); 57P01-57P03 (the server shuts down or cannot accept).
  if (StartsWith(sqlstate, "08") || sqlstate == "57P01" || sqlstate == "57P02" ||
      sqlstate == "57P03")
    return ErrorCategory::ConnectionLost;
  if (StartsWith(sqlstate, "23")) return ErrorCategory::Constraint;
  return ErrorCategory::Other;
}

// watchdog_ calls Cancel, which sends its request on a separate connection and can therefore
// interrupt a running query.
PostgresConnection::PostgresConnection() : watchdog_([this] { Cancel(); }) {}

PostgresConnection::~PostgresConnection() {
  Close();
}

void PostgresConnection::Open(const ParamList& params) {
  // Reopening first ends the old session together with its prepared names and queued savepoints.
  Close();
  const std::pair<const char*, const char*> names[] = {{"host", "Server"},
                                                       {"port", "Port"},
                                                       {"dbname", "Database"},
                                                       {"user", "User_name"},
                                                       {"password", "Password"}};
  std::vector<std::string> values;
  std::vector<const char*> keys;
  for (const auto& [key, param] : names) {
    // Blank settings are left out, so libpq falls back to its own defaults for them.
    std::string v = rtl::Trim(ParamValue(params, param));
    if (v.empty()) continue;
    keys.push_back(key);
    values.push_back(std::move(v));
  }
  // The encoding is fixed to UTF8 whatever the server uses.
  keys.push_back("client_encoding");
  values.emplace_back("UTF8");
  // TCP keepalives both ways, so that a peer gone without a word (a machine switched off,
  // a cut cable) is found in about two minutes, not the system's two hours: the client's
  // side through libpq, the server's side (which frees the locks of a lost client) through
  // the session's settings.
  for (const auto& [key, value] : kKeepalives) {
    keys.push_back(key);
    values.emplace_back(value);
  }
  // Service statements are short: compiling them with JIT only adds latency.
  keys.push_back("options");
  // The server-side keepalives give up after 60 + 10 × 6 = 120 seconds, which is the two minutes
  // above. DateStyle fixes the text form of dates and times in results.
  values.emplace_back(
      "-c DateStyle=ISO,MDY -c jit=off -c tcp_keepalives_idle=60 -c tcp_keepalives_interval=10 "
      "-c tcp_keepalives_count=6");
  std::vector<const char*> vals;
  for (const auto& v : values) vals.push_back(v.c_str());
  // Both arrays must end with nullptr. expand_dbname 0 keeps a Database value from being read as a
  // connection string.
  keys.push_back(nullptr);
  vals.push_back(nullptr);
  PGconn* conn = PQconnectdbParams(keys.data(), vals.data(), 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    // The message is copied before PQfinish frees the connection that owns it; PQfinish is needed
    // even after a failed connect.
    std::string message = rtl::Trim(PQerrorMessage(conn));
    PQfinish(conn);
    throw DatabaseError(message);
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  conn_ = conn;
}

void PostgresConnection::Close() {
  // Prepared names and queued savepoints belong to the session, so they are cleared even when no
  // connection is open.
  prepared_.clear();
  deferred_.clear();
  if (!conn_) return;
  PQfinish(conn_);  // an open transaction is rolled back by the server
  conn_ = nullptr;
}

PGconn* PostgresConnection::Conn() const {
  if (!conn_) throw DatabaseError("Connection is closed");
  return conn_;
}

void PostgresConnection::Fail(const PGresult* res, int timeoutMs) {
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  std::string code = state ? state : "";
  // A cancel counts as this call's timeout only when the call set one.
  if (timeoutMs > 0 && code == kQueryCanceled) {
    throw DatabaseError(TimeoutMessage(timeoutMs), code, ErrorCategory::Timeout);
  }
  // A broken connection overrides the SQLSTATE, which is empty when a send failed.
  const bool lost = conn_ && PQstatus(conn_) == CONNECTION_BAD;
  throw DatabaseError(ErrorText(res, conn_), code,
                      lost ? ErrorCategory::ConnectionLost : PostgresCategory(code));
}

PostgresConnection::ResultPtr PostgresConnection::Command(const std::string& sql) {
  // PQexec accepts several commands separated by ";", which ExecuteDirect relies on.
  ResultPtr res(PQexec(Conn(), sql.c_str()), &PQclear);
  auto status = PQresultStatus(res.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(res.get(), 0);
  return res;
}

PostgresConnection::Statement PostgresConnection::Bind(const std::string& sql,
                                                       const std::vector<BindParam>& params) const {
  // Names are matched case-insensitively and the first match wins. An unknown name throws before
  // anything is sent.
  ParsedStatement parsed = ParseNamedParams(sql, PlaceholderStyle::Numbered);
  Statement s;
  s.text = std::move(parsed.Text);
  for (const auto& name : parsed.Names) {
    auto it = std::find_if(params.begin(), params.end(),
                           [&](const BindParam& p) { return rtl::SameText(p.Name, name); });
    if (it == params.end()) throw DatabaseError("Parameter '" + name + "' not found");
    s.values.push_back(FormatPostgresParam(*it));
    // Each value's type goes with it, so the server infers no type from context.
    s.types.push_back(s.values.back().Type);
  }
  return s;
}

const std::string& PostgresConnection::Prepared(const std::string& key, const Statement& s,
                                                int timeoutMs) {
  // Only the first call with a given key prepares the statement; later calls reuse the cached
  // name.
  auto it = prepared_.find(key);
  if (it != prepared_.end()) return it->second;
  std::string name = "jov_" + std::to_string(++preparedCount_);
  ResultPtr res(PQprepare(Conn(), name.c_str(), s.text.c_str(), static_cast<int>(s.types.size()),
                          s.types.data()),
                &PQclear);
  // A failed prepare caches nothing, so the next call tries again.
  if (PQresultStatus(res.get()) != PGRES_COMMAND_OK) Fail(res.get(), timeoutMs);
  return prepared_.emplace(key, std::move(name)).first->second;
}

std::string PostgresConnection::CacheKey(const std::string& sql, const Statement& s) const {
  // An empty key makes Send take the unprepared path.
  if (!StatementCache()) return {};
  // The types are part of the key: the same text bound with other types is another
  // statement for the server.
  std::string key = sql;
  // The key is the marker text plus one separator and type per parameter, so the same SQL bound
  // with types t1 and t2 is cached separately from the same SQL bound with t1 and t3.
  for (Oid t : s.types) key += "\x1f" + std::to_string(t);
  return key;
}

void PostgresConnection::Send(const std::string& key, const Statement& s, int timeoutMs) {
  std::vector<const char*> texts;
  std::vector<int> lengths, formats;
  for (const auto& v : s.values) {
    // A nullptr text means SQL NULL; the lengths matter only for binary values.
    texts.push_back(v.Null ? nullptr : v.Text.c_str());
    lengths.push_back(static_cast<int>(v.Text.size()));
    formats.push_back(v.Binary ? 1 : 0);
  }
  const int n = static_cast<int>(s.values.size());
  // Result format 0 asks for text results, which AppendRows converts.
  const int sent = key.empty()
                       ? PQsendQueryParams(Conn(), s.text.c_str(), n, s.types.data(), texts.data(),
                                           lengths.data(), formats.data(), 0)
                       : PQsendQueryPrepared(Conn(), Prepared(key, s, timeoutMs).c_str(), n,
                                             texts.data(), lengths.data(), formats.data(), 0);
  // A failed send leaves no result, so Fail uses the connection's message.
  if (!sent) Fail(nullptr, timeoutMs);
}

Result PostgresConnection::Execute(const std::string& sql, const std::vector<BindParam>& params,
                                   int timeoutMs) {
  // Queued savepoints must reach the server before this statement.
  if (!deferred_.empty()) return ExecuteAfterSavepoints(sql, params, timeoutMs);
  // A BEGIN is issued when needed, so every statement runs inside a transaction.
  EnsureTransaction();
  WatchdogScope watch(watchdog_, timeoutMs);
  const Statement statement = Bind(sql, params);
  const std::string cached = CacheKey(sql, statement);
  Send(cached, statement, timeoutMs);
  // Row by row: the rows are converted as they arrive, and libpq never holds them all.
  PQsetSingleRowMode(conn_);
  Result result;
  ResultPtr failure(nullptr, &PQclear);
  // Every result is read, even after an error, so the connection is ready for the next command.
  ReadResults(result, failure);
  if (failure) {
    // Outdated after a schema change, perhaps: prepared anew next time.
    if (!cached.empty()) prepared_.erase(cached);
    Fail(failure.get(), timeoutMs);
  }
  return result;
}

void PostgresConnection::ReadResults(Result& result, ResultPtr& failure) {
  while (PGresult* next = PQgetResult(conn_)) {
    ResultPtr res(next, &PQclear);
    switch (PQresultStatus(next)) {
      case PGRES_SINGLE_TUPLE:
      case PGRES_TUPLES_OK:
        if (!result.HasRows) Describe(next, result);
        AppendRows(next, result);
        break;
      case PGRES_COMMAND_OK:
        // PQcmdTuples is empty for commands without a count, which gives -1.
        result.RowsAffected = rtl::StrToInt64Def(PQcmdTuples(next), -1);
        break;
      case PGRES_PIPELINE_ABORTED:
        break;
      default:
        // Only the first error is kept; later ones are freed with res.
        if (!failure) failure = std::move(res);
    }
  }
}

Result PostgresConnection::ExecuteAfterSavepoints(const std::string& sql,
                                                  const std::vector<BindParam>& params,
                                                  int timeoutMs) {
  EnsureTransaction();
  const Statement statement = Bind(sql, params);
  const std::string cached = CacheKey(sql, statement);
  // Prepared calls the synchronous PQprepare, which libpq refuses in pipeline mode, so it runs
  // first and Send later finds the cached name.
  if (!cached.empty()) Prepared(cached, statement, timeoutMs);
  // The queue is emptied before sending: the savepoints count as sent even if the call then fails.
  const std::vector<std::string> savepoints = std::exchange(deferred_, {});
  WatchdogScope watch(watchdog_, timeoutMs);
  // sent counts the queued commands, so LeavePipeline reads exactly those results.
  size_t sent = 0;
  bool synced = false;
  try {
    if (!PQenterPipelineMode(conn_)) Fail(nullptr, timeoutMs);
    for (; sent < savepoints.size(); ++sent) {
      const std::string command = "SAVEPOINT " + savepoints[sent];
      if (!PQsendQueryParams(conn_, command.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        Fail(nullptr, timeoutMs);
    }
    Send(cached, statement, timeoutMs);
    ++sent;
    synced = PQpipelineSync(conn_) == 1;
    if (!synced) Fail(nullptr, timeoutMs);
  } catch (const DatabaseError&) {
    LeavePipeline(sent, synced);
    throw;
  }
  Result result;
  ResultPtr failure(nullptr, &PQclear);
  // Each queued command's results end with a null from PQgetResult, so there is one ReadResults
  // per savepoint.
  for (size_t i = 0; i < savepoints.size(); ++i) {
    Result ignored;
    ReadResults(ignored, failure);
  }
  // If a savepoint failed, the statement was only aborted, so its cached name stays.
  const bool savepointFailed = failure != nullptr;
  PQsetSingleRowMode(conn_);
  ReadResults(result, failure);
  // Only the sync result is left to read.
  LeavePipeline(0, true);
  if (failure) {
    if (!savepointFailed && !cached.empty()) prepared_.erase(cached);
    Fail(failure.get(), timeoutMs);
  }
  return result;
}

void PostgresConnection::Savepoint(const std::string& name) {
  EnsureTransaction();
  // Queued rather than sent: a savepoint costs a round trip only when a statement follows it.
  deferred_.push_back(SavepointName(name));
}

bool PostgresConnection::DropDeferred(const std::string& name, bool itself) {
  // Searches from the newest entry. With deferred_ {a, b, c}, DropDeferred("b", false) leaves {a,
  // b} and DropDeferred("b", true) leaves {a}.
  auto it = std::find(deferred_.rbegin(), deferred_.rend(), name);
  if (it == deferred_.rend()) return false;
  // base() points one past the match, so std::prev includes the match itself.
  deferred_.erase(itself ? std::prev(it.base()) : it.base(), deferred_.end());
  return true;
}

void PostgresConnection::RollbackToSavepoint(const std::string& name) {
  // Nothing ran since it was set: nothing to undo, and it stays.
  if (DropDeferred(name, false)) return;
  // The savepoint is already on the server, so the base class handles it.
  Connection::RollbackToSavepoint(name);
}

void PostgresConnection::ReleaseSavepoint(const std::string& name) {
  if (DropDeferred(name, true)) return;
  Connection::ReleaseSavepoint(name);
}

std::string PostgresConnection::TakeDeferred() {
  std::string commands;
  // Joined with "; " so ExecuteDirect can send them in the same PQexec as its statement.
  for (const auto& name : deferred_) commands += "SAVEPOINT " + name + "; ";
  deferred_.clear();
  return commands;
}

// Inside the transaction a sync ends the pipeline without committing. After a failure the
// server skips the statements that follow (PGRES_PIPELINE_ABORTED) up to the sync, and
// the transaction is failed as after a failing Execute.
std::vector<int64_t> PostgresConnection::ExecuteBatch(const std::vector<BatchStatement>& batch,
                                                      int timeoutMs, bool countRows) {
  // A single statement gains nothing from a pipeline.
  if (batch.size() < 2) return Connection::ExecuteBatch(batch, timeoutMs, countRows);
  EnsureTransaction();
  std::vector<Statement> statements;
  std::vector<std::string> keys;
  for (size_t i = 0; i < batch.size(); ++i) {
    try {
      statements.push_back(Bind(batch[i].Sql, batch[i].Params));
      keys.push_back(CacheKey(batch[i].Sql, statements.back()));
      // Prepared before entering the pipeline, for the same reason as in ExecuteAfterSavepoints.
      if (!keys.back().empty()) Prepared(keys.back(), statements.back(), timeoutMs);
    } catch (const DatabaseError& e) {
      throw BatchError(i, e);
    }
  }
  // The savepoints not yet sent go first; a failure among them is the first statement's.
  const size_t antes = deferred_.size();
  std::vector<Statement> savepoints;
  for (const auto& name : deferred_) savepoints.push_back({"SAVEPOINT " + name, {}, {}});
  deferred_.clear();
  statements.insert(statements.begin(), std::make_move_iterator(savepoints.begin()),
                    std::make_move_iterator(savepoints.end()));
  // Savepoints get empty keys, so Send runs them unprepared.
  keys.insert(keys.begin(), antes, std::string());
  // Maps a pipeline index to a batch index. With antes 2, indexes 0, 1 and 2 give 0, and index 3
  // gives 1.
  const auto doLote = [antes](size_t i) { return i < antes ? 0 : i - antes; };
  WatchdogScope watch(watchdog_, timeoutMs);
  size_t sent = 0;
  bool synced = false;
  try {
    if (!PQenterPipelineMode(conn_)) Fail(nullptr, timeoutMs);
    for (; sent < statements.size(); ++sent) Send(keys[sent], statements[sent], timeoutMs);
    synced = PQpipelineSync(conn_) == 1;
    if (!synced) Fail(nullptr, timeoutMs);
  } catch (const DatabaseError& e) {
    LeavePipeline(sent, synced);
    // sent equals statements.size() when only the sync failed, so it is clamped to the last
    // statement.
    throw BatchError(doLote(std::min(sent, statements.size() - 1)), e);
  }
  // -1 stays for aborted statements and for commands without a count.
  std::vector<int64_t> changed(statements.size(), -1);
  ResultPtr failure(nullptr, &PQclear);
  size_t failed = 0;
  for (size_t i = 0; i < statements.size(); ++i) {
    // Reading until the null collects all results of statement i.
    while (PGresult* next = PQgetResult(conn_)) {
      ResultPtr res(next, &PQclear);
      switch (PQresultStatus(next)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
          changed[i] = rtl::StrToInt64Def(PQcmdTuples(next), -1);
          break;
        case PGRES_PIPELINE_ABORTED:
          break;
        default:
          if (!failure) {
            failure = std::move(res);
            failed = i;
          }
      }
    }
  }
  LeavePipeline(0, true);
  if (!failure) {
    // Savepoint entries are removed so the counts line up with the batch.
    changed.erase(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(antes));
    return changed;
  }
  // Only the failing statement's cached name is dropped.
  if (!keys[failed].empty()) prepared_.erase(keys[failed]);
  try {
    Fail(failure.get(), timeoutMs);
  } catch (const DatabaseError& e) {
    throw BatchError(doLote(failed), e);
  }
}

void PostgresConnection::LeavePipeline(size_t pending, bool synced) {
  // Queued commands are answered only after a sync, so one is sent if the failed call had not sent
  // it.
  if (!synced) PQpipelineSync(conn_);
  for (size_t i = 0; i < pending; ++i)
    while (PGresult* next = PQgetResult(conn_)) PQclear(next);
  // Reads up to and including the sync marker, so no result is left over and leaving pipeline mode
  // can succeed.
  while (PGresult* next = PQgetResult(conn_)) {
    const bool sync = PQresultStatus(next) == PGRES_PIPELINE_SYNC;
    PQclear(next);
    if (sync) break;
  }
  PQexitPipelineMode(conn_);
}

void PostgresConnection::Cancel() {
  if (!conn_) return;
  // PQgetCancel returns nullptr when the connection cannot be cancelled.
  PGcancel* cancel = PQgetCancel(conn_);
  if (!cancel) return;
  char error[256];
  // The error text is ignored: if the cancel fails, the query simply runs on.
  PQcancel(cancel, error, sizeof error);
  PQfreeCancel(cancel);
}

bool PostgresConnection::InTransaction() const {
  // A failed transaction also counts, so it still has to be ended.
  return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

void PostgresConnection::EnsureTransaction() {
  if (!InTransaction()) StartTransaction();
}

void PostgresConnection::StartTransaction() {
  if (InTransaction()) throw DatabaseError("A transaction is already active");
  Command("BEGIN");
}

void PostgresConnection::End(const char* sql, bool commit) {
  deferred_.clear();  // savepoints end with the transaction
  if (!InTransaction()) return;
  // Read before the command, because ending a failed transaction rolls it back and the status
  // becomes idle.
  bool failed = PQtransactionStatus(conn_) == PQTRANS_INERROR;
  ResultPtr res = Command(sql);
  // The transaction has already ended; the throw only reports that a commit became a rollback.
  if (commit && failed) {
    throw DatabaseError("The transaction was rolled back because one of its statements failed");
  }
}

void PostgresConnection::Commit() {
  End("COMMIT", true);
}
void PostgresConnection::Rollback() {
  End("ROLLBACK", false);
}
void PostgresConnection::CommitRetaining() {
  // AND CHAIN starts a new transaction as soon as this one ends.
  End("COMMIT AND CHAIN", true);
}
void PostgresConnection::RollbackRetaining() {
  End("ROLLBACK AND CHAIN", false);
}

void PostgresConnection::ClearStatementCache() {
  if (prepared_.empty()) return;
  prepared_.clear();
  // Outside a failed transaction the server frees them now; else when the session ends.
  if (conn_ && PQtransactionStatus(conn_) != PQTRANS_INERROR)
    PQclear(PQexec(conn_, "DEALLOCATE ALL"));
}

void PostgresConnection::ExecuteDirect(const std::string& sql) {
  EnsureTransaction();
  // Queued savepoints go first, in the same round trip as the statement.
  Command(TakeDeferred() + sql);
}

}  // namespace db::drivers
