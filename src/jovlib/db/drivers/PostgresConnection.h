#pragma once
// PostgreSQL through libpq. Statements run inside an explicit transaction (BEGIN on
// demand); a statement that runs past its command time-out is cancelled by a watchdog
// (setting statement_timeout would cost a round trip whenever the time-out changes).
#include <libpq-fe.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/Driver.h"
#include "jovlib/db/drivers/PostgresValues.h"
#include "jovlib/db/drivers/Watchdog.h"

namespace db::drivers {

// libpq's keepalive parameters of every connection: idle 60 s, then a probe every 10 s,
// given up after 6.
inline constexpr std::pair<const char*, const char*> kKeepalives[] = {{"keepalives", "1"},
                                                                      {"keepalives_idle", "60"},
                                                                      {"keepalives_interval", "10"},
                                                                      {"keepalives_count", "6"}};

// The kind of failure of a SQLSTATE.
ErrorCategory PostgresCategory(const std::string& sqlstate);

class PostgresConnection : public Connection {
 public:
  PostgresConnection();
  ~PostgresConnection() override;

  void Open(const ParamList& params) override;
  void Close() override;
  bool Connected() const override { return conn_ != nullptr; }

  Result Execute(const std::string& sql, const std::vector<BindParam>& params,
                 int timeoutMs) override;
  // In pipeline mode: every statement sent, then one sync, then the answers read.
  std::vector<int64_t> ExecuteBatch(const std::vector<BatchStatement>& batch, int timeoutMs,
                                    bool countRows = true) override;
  void Cancel() override;

  bool InTransaction() const override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  void CommitRetaining() override;
  void RollbackRetaining() override;

  // A savepoint goes to the server with the statement that follows it (one round trip
  // less); one that no statement followed is rolled back to or released without a word
  // to the server.
  void Savepoint(const std::string& name) override;
  void RollbackToSavepoint(const std::string& name) override;
  void ReleaseSavepoint(const std::string& name) override;

 protected:
  void ExecuteDirect(const std::string& sql) override;
  void ClearStatementCache() override;

 private:
  using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

  // A statement with its parameters in the form libpq takes them.
  struct Statement {
    std::string text;  // with $n placeholders
    std::vector<Oid> types;
    std::vector<PostgresParam> values;
  };
  Statement Bind(const std::string& sql, const std::vector<BindParam>& params) const;
  // The statement's key in the cache while the cache is on, else empty.
  std::string CacheKey(const std::string& sql, const Statement& s) const;
  // Sends the statement, as the named prepared statement of `key` when there is one.
  void Send(const std::string& key, const Statement& s, int timeoutMs);
  // The cached statement's name, preparing it on first use (never inside a pipeline).
  const std::string& Prepared(const std::string& key, const Statement& s, int timeoutMs);
  // Reads what `pending` statements and the sync (sent when not yet) still have to say
  // and leaves pipeline mode.
  void LeavePipeline(size_t pending, bool synced);

  // Reads one statement's answers into `result` (rows one by one); the first failure
  // goes to `failure`, the rest are dropped.
  void ReadResults(Result& result, ResultPtr& failure);
  // Execute with the savepoints not yet sent, in one pipeline.
  Result ExecuteAfterSavepoints(const std::string& sql, const std::vector<BindParam>& params,
                                int timeoutMs);
  // Forgets the deferred savepoints after `name` (and `name` itself when `itself`); false
  // when `name` was sent already.
  bool DropDeferred(const std::string& name, bool itself);
  // "SAVEPOINT a; SAVEPOINT b; " for the deferred savepoints, which are then sent.
  std::string TakeDeferred();

  PGconn* Conn() const;
  ResultPtr Command(const std::string& sql);
  void EnsureTransaction();
  // Ends the transaction; a COMMIT the server answered with ROLLBACK raises.
  void End(const char* sql, bool commit);
  [[noreturn]] void Fail(const PGresult* res, int timeoutMs);

  PGconn* conn_ = nullptr;
  Watchdog watchdog_;
  std::map<std::string, std::string> prepared_;  // statement name by text and types
  int preparedCount_ = 0;
  std::vector<std::string> deferred_;  // savepoints set and not yet sent, in order
};

}  // namespace db::drivers
