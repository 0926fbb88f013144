#pragma once
// Oracle needs Oracle's client library (libclntsh), which this system does not ship:
// opening a connection fails with an error naming it. Everything else answers as a
// closed connection.
#include "jovlib/db/drivers/Driver.h"

namespace db::drivers {

class OracleConnection : public Connection {
 public:
  static constexpr const char* kClientLibrary = "libclntsh.so";

  void Open(const ParamList& params) override;
  void Close() override {}
  bool Connected() const override { return false; }

  Result Execute(const std::string& sql, const std::vector<BindParam>& params,
                 int timeoutMs) override;
  void Cancel() override {}

  bool InTransaction() const override { return false; }
  void StartTransaction() override;
  void Commit() override {}
  void Rollback() override {}
  void CommitRetaining() override {}
  void RollbackRetaining() override {}

 protected:
  void ExecuteDirect(const std::string& sql) override;
  void ClearStatementCache() override {}
};

}  // namespace db::drivers
