/*
 * Drives a Firebird attachment through the fbclient C API: attaching and creating databases, one
 * transaction at a time, statements run through a per-text cache of prepared statements, and
 * batches packed into EXECUTE BLOCKs. Every statement first ensures a transaction, then runs under
 * a watchdog whose expiry calls Cancel, and a cancel the watchdog caused is reported as a timeout.
 * Prepared statements hold pointers to db_ and tr_, so they see later transactions, and cache_ is
 * emptied before the attachment goes. Savepoint releases are held in released_ and sent only with
 * the next savepoint command, or dropped at the transaction's end.
 */
#include "jovlib/db/drivers/FirebirdConnection.h"

#include <cstdint>
#include <utility>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/FirebirdStatement.h"
#include "jovlib/db/drivers/FirebirdStatus.h"
#include "jovlib/db/drivers/NamedParams.h"
#include "rtl/Strings.h"

namespace db::drivers {

namespace {

constexpr unsigned short kDialect = 3;
constexpr uint32_t kDummyPacketSeconds = 60;

void AddDpbString(std::string& dpb, char item, const std::string& value) {
  if (value.empty()) return;
  // Each item is a code, one length byte and the bytes, so 255 is the most one item holds; an
  // empty value is left out rather than sent empty.
  if (value.size() > 255) throw DatabaseError("Connection parameter too long");
  dpb += item;
  dpb += static_cast<char>(value.size());
  dpb += value;
}

void AddDpbInt(std::string& dpb, char item, uint32_t value) {
  // The value goes as four bytes, least significant first: 60 is sent as 3C 00 00 00.
  dpb += item;
  dpb += static_cast<char>(4);
  for (int i = 0; i < 4; ++i) dpb += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string SqlQuoted(const std::string& s) {
  return rtl::QuotedStr(s);
}

}  // namespace

FirebirdConnection::FirebirdConnection() : watchdog_([this] { Cancel(); }) {}

FirebirdConnection::~FirebirdConnection() {
  Close();
}

std::string FirebirdConnection::ConnectionString(const ParamList& params) {
  // Server=db1 with Port=3051 and Database=/data/app.fdb gives "db1/3051:/data/app.fdb". A server
  // already written as "db1/3051" keeps its own port, and no server gives the bare path for the
  // embedded engine.
  std::string server = rtl::Trim(ParamValue(params, "Server"));
  std::string database = ParamValue(params, "Database");
  if (server.empty()) return database;
  std::string port = rtl::Trim(ParamValue(params, "Port"));
  if (!port.empty() && server.find('/') == std::string::npos) server += "/" + port;
  return server + ":" + database;
}

std::string FirebirdConnection::Dpb(const ParamList& params) {
  // The block starts with its version byte; the items follow it.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  AddDpbString(dpb, isc_dpb_user_name, ParamValue(params, "User_name"));
  AddDpbString(dpb, isc_dpb_password, ParamValue(params, "Password"));
  AddDpbString(dpb, isc_dpb_lc_ctype, "UTF8");
  // Over the network the server sends a dummy packet to a connection silent for a minute,
  // so that a client gone without a word (and its locks) is found then, not after the
  // system's two-hour keepalive.
  if (!rtl::Trim(ParamValue(params, "Server")).empty())
    AddDpbInt(dpb, isc_dpb_dummy_packet_interval, kDummyPacketSeconds);
  return dpb;
}

void FirebirdConnection::Open(const ParamList& params) {
  Close();
  const std::string dpb = Dpb(params);
  std::string target = ConnectionString(params);
  // This is read here but used by each StartTransaction, which picks the wait or no-wait lock mode
  // from it.
  noWait_ = rtl::SameText(rtl::Trim(ParamValue(params, "LockWait")), "No");
  isc_attach_database(status_, 0, target.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data());
  // A failed attach can leave the handle set; clearing it keeps Connected false and keeps Close
  // from detaching.
  if (status_[0] == 1 && status_[1]) db_ = 0;
  // This is checked before the general check so that this case gets its own message and category;
  // any other failure is thrown by FirebirdCheck.
  if (db_ == 0 && FirebirdOpenedElsewhere(status_))
    throw DatabaseError("Another program has the database \"" + target +
                            "\" open (another installation of the service, or a Firebird "
                            "server that is not the one configured): " +
                            FirebirdMessage(status_),
                        std::to_string(status_[1]), ErrorCategory::Other);
  FirebirdCheck(status_);
}

void FirebirdConnection::ClearStatementCache() {
  cache_.clear();
  refusedBlocks_.clear();
}

void FirebirdConnection::Close() {
  // Cached statements are freed while the attachment they were allocated on still exists.
  ClearStatementCache();
  if (!db_) return;
  ISC_STATUS_ARRAY ignored;
  // Errors are ignored here so that Close, which the destructor and Open also run, always gets to
  // the detach.
  if (tr_) isc_rollback_transaction(ignored, &tr_);
  tr_ = 0;
  released_.clear();
  isc_detach_database(ignored, &db_);
  db_ = 0;
}

void FirebirdConnection::CreateDatabase(const ParamList& params) {
  Close();
  std::string pageSize = rtl::Trim(ParamValue(params, "PageSize"));
  // The database is named the same way as for attaching, quoted as an SQL string literal.
  std::string sql = "CREATE DATABASE " + SqlQuoted(ConnectionString(params));
  std::string user = ParamValue(params, "User_name");
  if (!user.empty()) sql += " USER " + SqlQuoted(user);
  std::string password = ParamValue(params, "Password");
  if (!password.empty()) sql += " PASSWORD " + SqlQuoted(password);
  // An empty or non-numeric PageSize falls back to 4096.
  sql += " PAGE_SIZE " + std::to_string(rtl::StrToIntDef(pageSize, 4096));
  sql += " DEFAULT CHARACTER SET UTF8";
  isc_tr_handle noTransaction = 0;
  // CREATE DATABASE runs without a transaction and leaves the new database attached to db_.
  isc_dsql_execute_immediate(status_, &db_, &noTransaction, 0, sql.c_str(), kDialect, nullptr);
  // On failure the handle is cleared, as after a failed attach.
  if (status_[0] == 1 && status_[1]) db_ = 0;
  FirebirdCheck(status_);
  Open(params);  // again, now with the UTF8 character set
}

void FirebirdConnection::DropDatabase() {
  if (!db_) throw DatabaseError("Connection is closed");
  ClearStatementCache();
  ISC_STATUS_ARRAY ignored;
  if (tr_) isc_rollback_transaction(ignored, &tr_);
  tr_ = 0;
  // Statements and the transaction go first, so nothing left on the connection refers to the
  // dropped database; db_ is cleared only once the drop succeeded.
  isc_drop_database(status_, &db_);
  FirebirdCheck(status_);
  db_ = 0;
}

FirebirdConnection::Prepared FirebirdConnection::Prepare(const std::string& sql) {
  // The :NAME markers become "?", and names keeps one name per marker, in order, for Bind to look
  // values up by.
  ParsedStatement parsed = ParseNamedParams(sql, PlaceholderStyle::QuestionMark);
  Prepared p{std::move(parsed.Names), std::make_unique<FirebirdStatement>(&db_, &tr_), false,
             std::nullopt};
  p.statement->Prepare(parsed.Text);
  return p;
}

Result FirebirdConnection::Run(Prepared& prepared, const std::string& sql,
                               const std::vector<BindParam>& params, bool countRows) {
  try {
    // Values are bound anew on each run, so a cached statement never carries over the previous
    // call's values.
    prepared.statement->Bind(prepared.names, params);
    return prepared.statement->Run(countRows);
  } catch (...) {
    // A statement that failed may hold an open cursor or outdated metadata.
    if (StatementCache()) cache_.erase(sql);
    throw;
  }
}

Result FirebirdConnection::Execute(const std::string& sql, const std::vector<BindParam>& params,
                                   int timeoutMs) {
  return Execute(sql, params, timeoutMs, true);
}

int64_t FirebirdConnection::ExecuteInBatch(const BatchStatement& statement, int timeoutMs,
                                           bool countRows) {
  return Execute(statement.Sql, statement.Params, timeoutMs, countRows).RowsAffected;
}

Result FirebirdConnection::Execute(const std::string& sql, const std::vector<BindParam>& params,
                                   int timeoutMs, bool countRows) {
  // The transaction starts before the watchdog, so the time limit covers only the statement
  // itself.
  EnsureTransaction();
  WatchdogScope watch(watchdog_, timeoutMs);
  try {
    // With the cache off, each call prepares, runs and frees its own statement.
    if (!StatementCache()) {
      Prepared once = Prepare(sql);
      return Run(once, sql, params, countRows);
    }
    return Run(Cached(sql), sql, params, countRows);
  } catch (const DatabaseError& e) {
    // isc_cancelled alone could come from a Cancel made elsewhere; only when this call's watchdog
    // fired is it reported as a timeout.
    if (watch.Fired() && e.Code() == std::to_string(isc_cancelled)) {
      throw DatabaseError(TimeoutMessage(timeoutMs), e.Code(), ErrorCategory::Timeout);
    }
    throw;
  }
}

FirebirdConnection::Prepared& FirebirdConnection::Cached(const std::string& sql) {
  auto it = cache_.find(sql);
  // A failed Prepare throws before emplace, so a text that will not prepare is never cached.
  if (it == cache_.end()) it = cache_.emplace(sql, Prepare(sql)).first;
  return it->second;
}

// Falls back to one statement at a time when counts are wanted, when the cache is off (the parts
// the blocks point to live in cache_), or for a single statement.
std::vector<int64_t> FirebirdConnection::ExecuteBatch(const std::vector<BatchStatement>& batch,
                                                      int timeoutMs, bool countRows) {
  // A block gives no row counts, and its parts are the statements' prepared types.
  if (countRows || !StatementCache() || batch.size() < 2)
    return Connection::ExecuteBatch(batch, timeoutMs, countRows);
  EnsureTransaction();
  // Example: with five statements whose third is a SELECT, statements 0 and 1 go in one block, 2
  // runs alone because it cannot be a part, and 3 and 4 form a second block.
  for (size_t first = 0; first < batch.size();) {
    FirebirdBlock block;
    size_t end = first;
    // The loop stops at the first statement that cannot be a part or would pass a block limit;
    // that statement starts the next round.
    for (const BlockStatement* part; end < batch.size(); ++end)
      if (!(part = PartOf(batch[end].Sql)) || !block.Add(*part)) break;
    // A block of one saves nothing, so that statement runs alone; a statement that cannot be a
    // part at all also lands here, with end equal to first.
    if (end - first < 2) {
      RunAlone(batch[first], first, timeoutMs);
      ++first;
      continue;
    }
    RunBlock(batch, first, end, block.Text(), timeoutMs);
    first = end;
  }
  // Blocks give no counts, so every statement reports -1, including those run alone.
  return std::vector<int64_t>(batch.size(), -1);
}

const BlockStatement* FirebirdConnection::PartOf(const std::string& sql) {
  try {
    Prepared& p = Cached(sql);
    // The decision is made once per cached statement, a refusal included, so later batches do not
    // examine it again.
    if (!p.blockChecked) {
      p.blockChecked = true;
      const int type = p.statement->Type();
      // Only INSERT, UPDATE and DELETE with no returned row are packed, because a block keeps no
      // row or count a statement would give.
      const bool changesRows = type == isc_info_sql_stmt_insert ||
                               type == isc_info_sql_stmt_update || type == isc_info_sql_stmt_delete;
      if (changesRows && !p.statement->ReturnsRow())
        p.block = ForBlock(sql, p.statement->Described());
    }
    return p.block ? &*p.block : nullptr;
  } catch (const DatabaseError&) {
    return nullptr;  // run alone, it reports its own error
  }
}

void FirebirdConnection::RunBlock(const std::vector<BatchStatement>& batch, size_t first,
                                  size_t end, const std::string& text, int timeoutMs) {
  // A text the server once refused to prepare is not tried again; its statements go straight to
  // the one-at-a-time run below.
  if (!refusedBlocks_.contains(text)) {
    WatchdogScope watch(watchdog_, timeoutMs);
    try {
      std::vector<const BindParam*> values;
      // Values are gathered in the same part order that numbered P1, P2, … in the block's text;
      // each statement's entry is in cache_ because PartOf prepared it.
      for (size_t i = first; i < end; ++i)
        FirebirdStatement::Values(cache_.at(batch[i].Sql).names, batch[i].Params, values);
      // The block's text is sent as it is: its :P markers are its own variables.
      auto it = cache_.find(text);
      if (it == cache_.end()) {
        // blockChecked is true so that PartOf never treats a block text as a part of another
        // block.
        Prepared block{{}, std::make_unique<FirebirdStatement>(&db_, &tr_), true, std::nullopt};
        try {
          block.statement->Prepare(text);
        } catch (const DatabaseError&) {
          // Only failures to prepare are remembered; a block that prepared but failed at run time
          // may succeed with other values.
          refusedBlocks_.insert(text);
          throw;
        }
        it = cache_.emplace(text, std::move(block)).first;
      }
      Prepared* block = &it->second;
      block->statement->Bind(values);
      block->statement->Run(false);
      return;
    } catch (const DatabaseError& e) {
      fprintf(stderr, "BLOCKFAIL %zu..%zu: %s\n%s\n", first, end, e.what(), text.c_str());
      // The cached block is dropped after any failure, so its next use prepares it afresh.
      cache_.erase(text);
      // A timeout ends the whole batch, reported at the block's first statement, instead of
      // running its statements again under the same limit.
      if (watch.Fired() && e.Code() == std::to_string(isc_cancelled))
        throw BatchError(
            first, DatabaseError(TimeoutMessage(timeoutMs), e.Code(), ErrorCategory::Timeout));
    }
  }
  // The block undid itself: one statement at a time names the one that fails.
  for (size_t i = first; i < end; ++i) RunAlone(batch[i], i, timeoutMs);
}

void FirebirdConnection::RunAlone(const BatchStatement& statement, size_t index, int timeoutMs) {
  try {
    // countRows is false because ExecuteBatch reports no counts on this path.
    Execute(statement.Sql, statement.Params, timeoutMs, false);
  } catch (const DatabaseError& e) {
    // index is the statement's position in the whole batch, so the caller learns which one failed.
    throw BatchError(index, e);
  }
}

void FirebirdConnection::Cancel() {
  if (!db_) return;
  ISC_STATUS_ARRAY status;
  // This is called from the watchdog while another call runs. fb_cancel_raise makes the server's
  // current operation fail with isc_cancelled, which Execute turns into a timeout. The status
  // array is local, so the running call's status_ is left alone.
  fb_cancel_operation(status, &db_, fb_cancel_raise);
}

// With the statement cache on, a savepoint command set again and again (one per order) is
// prepared once, as any other statement.
void FirebirdConnection::ExecuteDirect(const std::string& sql) {
  if (StatementCache()) {
    Execute(sql, {}, 0, false);
    return;
  }
  EnsureTransaction();
  // Without the cache, the text goes to the server once, unprepared, in the current transaction.
  isc_dsql_execute_immediate(status_, &db_, &tr_, 0, sql.c_str(), kDialect, nullptr);
  FirebirdCheck(status_);
}

void FirebirdConnection::EnsureTransaction() {
  if (!db_) throw DatabaseError("Connection is closed");
  // Statements start a transaction on demand; it stays open until a Commit or Rollback.
  if (!tr_) StartTransaction();
}

void FirebirdConnection::StartTransaction() {
  if (!db_) throw DatabaseError("Connection is closed");
  if (tr_) throw DatabaseError("A transaction is already active");
  released_.clear();
  // The transaction is read committed with record versions, using the lock mode Open chose from
  // LockWait.
  char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                noWait_ ? static_cast<char>(isc_tpb_nowait) : static_cast<char>(isc_tpb_wait)};
  isc_start_transaction(status_, &tr_, 1, &db_, static_cast<short>(sizeof tpb), tpb);
  FirebirdCheck(status_);
}

void FirebirdConnection::Savepoint(const std::string& name) {
  // Example: Savepoint("A"), ReleaseSavepoint("A"), Savepoint("A") sends only the two SAVEPOINT
  // commands; a different name sends the held release first.
  if (released_ != SavepointName(name)) SendRelease();
  released_.clear();
  Connection::Savepoint(name);
}

void FirebirdConnection::RollbackToSavepoint(const std::string& name) {
  // The held release goes out first, so the server's savepoints match the caller's before the
  // rollback.
  SendRelease();
  Connection::RollbackToSavepoint(name);
}

void FirebirdConnection::ReleaseSavepoint(const std::string& name) {
  SendRelease();
  // A pending release is sent before a new one is held, so at most one is ever held.
  released_ = SavepointName(name);
}

void FirebirdConnection::SendRelease() {
  if (released_.empty()) return;
  // released_ is emptied before the call, so a release that fails is not sent again.
  const std::string name = std::exchange(released_, {});
  Connection::ReleaseSavepoint(name);
}

void FirebirdConnection::EndTransaction(ISC_STATUS (*end)(ISC_STATUS*, isc_tr_handle*)) {
  released_.clear();  // the transaction's end ends its savepoints
  // Without a transaction nothing is sent. The retaining variants keep tr_ set, and the others
  // clear it.
  if (!tr_) return;
  end(status_, &tr_);
  FirebirdCheck(status_);
}

void FirebirdConnection::Commit() {
  EndTransaction(isc_commit_transaction);
}
void FirebirdConnection::Rollback() {
  EndTransaction(isc_rollback_transaction);
}
void FirebirdConnection::CommitRetaining() {
  EndTransaction(isc_commit_retaining);
}
void FirebirdConnection::RollbackRetaining() {
  EndTransaction(isc_rollback_retaining);
}

}  // namespace db::drivers
