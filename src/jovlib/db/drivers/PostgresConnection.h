#pragma once
// PostgreSQL through libpq. Statements run inside an explicit transaction (BEGIN on
// demand); the command time-out is the session's statement_timeout.
#include <libpq-fe.h>

#include <memory>

#include "jovlib/db/drivers/Driver.h"

namespace db::drivers {

class PostgresConnection : public Connection {
 public:
  PostgresConnection() = default;
  ~PostgresConnection() override;

  void Open(const ParamList& params) override;
  void Close() override;
  bool Connected() const override { return conn_ != nullptr; }

  Result Execute(const std::string& sql, const std::vector<BindParam>& params,
                 int timeoutMs) override;
  void Cancel() override;

  bool InTransaction() const override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  void CommitRetaining() override;
  void RollbackRetaining() override;

 protected:
  void ExecuteDirect(const std::string& sql) override;
  void AfterSavepointRollback() override { timeoutMs_ = -1; }

 private:
  using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

  PGconn* Conn() const;
  ResultPtr Command(const std::string& sql);
  void EnsureTransaction();
  void SetTimeout(int timeoutMs);
  // Ends the transaction; a COMMIT the server answered with ROLLBACK raises.
  void End(const char* sql, bool commit);
  [[noreturn]] void Fail(const PGresult* res, int timeoutMs);

  PGconn* conn_ = nullptr;
  int timeoutMs_ = -1;  // the session's statement_timeout; -1 when not known
};

}  // namespace db::drivers
