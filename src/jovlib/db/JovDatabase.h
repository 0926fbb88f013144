#pragma once
// The ERP connection. A handful of plain properties (driver, "host:path" database name,
// user, password, port) become the driver's parameter list and the data-type mapping
// rules of the driver each time the connection opens.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jovlib/db/MapRules.h"
#include "jovlib/db/drivers/Driver.h"

namespace db {

class TJovCustomTransaction;

// The computer name and local IP address that SQL trace lines carry.
class TJovGravaLog {
 public:
  std::string NmMaquina;
  std::string NrIP;
};

// How a transaction runs. Transactions always start on demand, before the first
// statement; with AutoCommit each statement is committed (or, failing, rolled back) at
// once. An open transaction is rolled back when the connection closes.
struct TransactionOptions {
  bool AutoCommit = false;
};

class TJovCustomDatabase {
 public:
  TJovCustomDatabase();
  virtual ~TJovCustomDatabase();
  TJovCustomDatabase(const TJovCustomDatabase&) = delete;
  TJovCustomDatabase& operator=(const TJovCustomDatabase&) = delete;

  // "FB", "PG", "Ora".
  const std::string& DriverName() const { return driverName_; }
  void SetDriverName(std::string v) { driverName_ = std::move(v); }

  // Writing it splits "host:path" into HostName and Database.
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& v);
  const std::string& HostName() const { return hostName_; }
  void SetHostName(std::string v) { hostName_ = std::move(v); }
  const std::string& Database() const { return database_; }
  void SetDatabase(std::string v) { database_ = std::move(v); }
  const std::string& User() const { return user_; }
  void SetUser(std::string v) { user_ = std::move(v); }
  const std::string& Password() const { return password_; }
  void SetPassword(std::string v) { password_ = std::move(v); }
  int Port() const { return port_; }
  void SetPort(int v) { port_ = v; }
  // False: a statement that meets a row locked by another transaction fails at once
  // instead of waiting (Firebird; takes effect at the next opening).
  bool LockWait() const { return lockWait_; }
  void SetLockWait(bool v) { lockWait_ = v; }

  // The application user's name for SQL log lines; the service leaves it empty.
  const std::string& NmUsuario() const { return nmUsuario_; }
  void SetNmUsuario(std::string v) { nmUsuario_ = std::move(v); }
  // Slots nothing fills; the values SQL log lines use live in DadosGravaLog.
  const std::string& NmMaquina() const { return nmMaquina_; }
  const std::string& NrIP() const { return nrIP_; }

  // Tracing: with GravaLog on and DadosGravaLog present, every translated statement of
  // this connection's queries goes to the SQL log. SetGravaLogFlag writes the flag alone;
  // SetGravaLog also creates (and refreshes) or frees DadosGravaLog.
  bool GravaLog() const { return gravaLog_; }
  void SetGravaLogFlag(bool v) { gravaLog_ = v; }
  void SetGravaLog(bool v);
  const TJovGravaLog* DadosGravaLog() const { return dadosGravaLog_.get(); }

  // Opening rebuilds the parameter list and mapping rules; closing rolls back an open
  // transaction and switches GravaLog off.
  bool Connected() const;
  virtual void SetConnected(bool v);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // The parameters and mapping rules of the last opening.
  const drivers::ParamList& Params() const { return params_; }
  const MapRules& FormatMapRules() const { return mapRules_; }
  bool OwnMapRules() const { return ownMapRules_; }

  // The connection's own transaction options, used while no transaction is bound.
  TransactionOptions& TxOptions() { return txOptions_; }
  TJovCustomTransaction* Transaction() const { return transaction_; }
  // Binds a transaction; a transaction without a connection gets this one.
  void SetTransaction(TJovCustomTransaction* t);
  TJovCustomTransaction* UpdateTransaction() const { return updateTransaction_; }
  void SetUpdateTransaction(TJovCustomTransaction* t);

  // Makes this connection a copy of `source` and opens it.
  void GetDatabase(TJovCustomDatabase* source);

  // Command time-out of ExecSQL and TryExecSQL in ms; 0 uses the driver's standard
  // (60000 ms on Firebird, 30000 ms elsewhere).
  int ExecTimeoutMs() const;
  void SetExecTimeoutMs(int ms) { execTimeoutMs_ = ms; }

  // Runs one statement on the connection's transaction, connecting on demand.
  drivers::Result Execute(const std::string& sql, const std::vector<drivers::BindParam>& params,
                          int timeoutMs);

  // Runs statements that return no rows in as few round trips as the driver allows
  // (drivers::Connection::ExecuteBatch); a failure raises BatchError.
  std::vector<int64_t> ExecuteBatch(const std::vector<drivers::BatchStatement>& batch,
                                    int timeoutMs, bool countRows = true);

  // Statements prepared once and reused while on (see drivers::Connection); off frees them.
  void SetStatementCache(bool on);
  bool StatementCache() const { return statementCache_; }

  bool InTransaction() const;
  void StartTransaction();
  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();
  // Savepoints of the transaction (see SavepointGuard). Rolling back to one keeps it;
  // ending the transaction ends them all.
  void Savepoint(const std::string& name);
  void RollbackToSavepoint(const std::string& name);
  void ReleaseSavepoint(const std::string& name);
  bool HasSavepoint(const std::string& name) const;
  // Notes that `name` was released by a statement sent another way (a batch).
  void SavepointReleased(const std::string& name);
  // A savepoint is set: a failed statement is then the savepoint owner's to undo.
  bool InSavepoint() const { return !savepoints_.empty(); }

 private:
  void BuildParams();
  void InstallMapRules();
  drivers::Connection& Driver();
  const TransactionOptions& ActiveOptions() const;
  // Runs `work` on the driver; with AutoCommit it is committed, or rolled back, at once.
  template <class Work>
  auto Run(Work work) -> decltype(work(std::declval<drivers::Connection&>()));

  std::string driverName_;
  std::string databaseName_;
  std::string hostName_;
  std::string database_;
  std::string user_;
  std::string password_;
  std::string nmUsuario_;
  std::string nmMaquina_;
  std::string nrIP_;
  int port_ = 0;
  bool lockWait_ = true;
  int execTimeoutMs_ = 0;
  bool gravaLog_ = false;
  bool statementCache_ = false;
  std::unique_ptr<TJovGravaLog> dadosGravaLog_;

  drivers::ParamList params_;
  MapRules mapRules_;
  bool ownMapRules_ = false;
  TransactionOptions txOptions_;
  TJovCustomTransaction* transaction_ = nullptr;
  TJovCustomTransaction* updateTransaction_ = nullptr;
  std::unique_ptr<drivers::Connection> driver_;
  std::vector<std::string> savepoints_;  // innermost last
};

class TJovDatabase : public TJovCustomDatabase {};

// Whether some thread of the process is opening a database connection now. An attach
// cannot be interrupted (an embedded database's may take seconds), so a stop asks this.
bool ConectandoAgora();
// From now on an attach fails at once, before it begins: the process is stopping.
void RecusaConexoes();

// The statement cache of a connection for one unit of work (a pass's writing): on while
// it lives, cleared when it ends, so no prepared statement outlives the work and blocks a
// later change of the tables.
class StatementCacheScope {
 public:
  explicit StatementCacheScope(TJovCustomDatabase& database) : database_(database) {
    database_.SetStatementCache(true);
  }
  ~StatementCacheScope() { database_.SetStatementCache(false); }
  StatementCacheScope(const StatementCacheScope&) = delete;
  StatementCacheScope& operator=(const StatementCacheScope&) = delete;

 private:
  TJovCustomDatabase& database_;
};

}  // namespace db
