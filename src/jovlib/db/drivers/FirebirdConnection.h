#pragma once
// Firebird through fbclient. A plain path opens the database through the embedded
// engine; "Server=host" (optionally "host/port", or "Port=") goes through the server.
// Databases are attached with the character set UTF8. "LockWait=No" makes transactions
// fail at once on a row another transaction has locked, instead of waiting.
#include <ibase.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "jovlib/db/drivers/Driver.h"
#include "jovlib/db/drivers/FirebirdBlock.h"
#include "jovlib/db/drivers/FirebirdStatement.h"
#include "jovlib/db/drivers/Watchdog.h"

namespace db::drivers {

class FirebirdConnection : public Connection {
 public:
  FirebirdConnection();
  ~FirebirdConnection() override;

  void Open(const ParamList& params) override;
  void Close() override;
  bool Connected() const override { return db_ != 0; }

  Result Execute(const std::string& sql, const std::vector<BindParam>& params,
                 int timeoutMs) override;
  // Without row counts and with the statement cache on, statements that change rows go
  // in EXECUTE BLOCKs: one round trip for as many of them as a block holds. A block that
  // fails undoes itself, and its statements are then run one at a time to name the one
  // that fails.
  std::vector<int64_t> ExecuteBatch(const std::vector<BatchStatement>& batch, int timeoutMs,
                                    bool countRows = true) override;
  void Cancel() override;

  bool InTransaction() const override { return tr_ != 0; }
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  void CommitRetaining() override;
  void RollbackRetaining() override;

  // A released savepoint is told to the server with the next savepoint command: a
  // savepoint set again under the same name releases the former one by itself, which
  // saves the release's round trip.
  void Savepoint(const std::string& name) override;
  void RollbackToSavepoint(const std::string& name) override;
  void ReleaseSavepoint(const std::string& name) override;

  // Creates a database (UTF8, the page size of "PageSize=", default 4096) and leaves it
  // attached; DropDatabase removes the attached database.
  void CreateDatabase(const ParamList& params);
  void DropDatabase();

  // The connection string fbclient gets: "path", "host:path" or "host/port:path".
  static std::string ConnectionString(const ParamList& params);
  // The attachment's parameter block: user, password, character set, and for a server the
  // interval of its dummy packets to an idle connection.
  static std::string Dpb(const ParamList& params);

 protected:
  void ExecuteDirect(const std::string& sql) override;
  void ClearStatementCache() override;
  int64_t ExecuteInBatch(const BatchStatement& statement, int timeoutMs, bool countRows) override;

 private:
  struct Prepared {
    std::vector<std::string> names;  // the parameter name of each "?"
    std::unique_ptr<FirebirdStatement> statement;
    bool blockChecked = false;
    std::optional<BlockStatement> block;  // the statement as a block part, if it can be one
  };
  Result Execute(const std::string& sql, const std::vector<BindParam>& params, int timeoutMs,
                 bool countRows);
  Result Run(Prepared& prepared, const std::string& sql, const std::vector<BindParam>& params,
             bool countRows);
  Prepared Prepare(const std::string& sql);
  // The statement prepared in the cache.
  Prepared& Cached(const std::string& sql);
  // The statement as a block part; null when it cannot be one (or fails to prepare).
  const BlockStatement* PartOf(const std::string& sql);
  void RunBlock(const std::vector<BatchStatement>& batch, size_t first, size_t end,
                const std::string& text, int timeoutMs);
  void RunAlone(const BatchStatement& statement, size_t index, int timeoutMs);
  void EnsureTransaction();
  void EndTransaction(ISC_STATUS (*end)(ISC_STATUS*, isc_tr_handle*));
  // Sends the release held back, if any.
  void SendRelease();

  isc_db_handle db_ = 0;
  isc_tr_handle tr_ = 0;
  bool noWait_ = false;
  ISC_STATUS_ARRAY status_{};
  Watchdog watchdog_;
  std::map<std::string, Prepared> cache_;  // by statement text, while the cache is on
  std::set<std::string> refusedBlocks_;    // block texts the server would not prepare
  std::string released_;                   // a savepoint released and not yet told to the server
};

}  // namespace db::drivers
