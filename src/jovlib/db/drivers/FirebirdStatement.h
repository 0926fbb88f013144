#pragma once
// One prepared Firebird statement: binds the parameters, executes and fetches; it can be
// bound and run again any number of times.
#include <ibase.h>

#include "jovlib/db/drivers/Driver.h"
#include "jovlib/db/drivers/FirebirdSqlda.h"

namespace db::drivers {

class FirebirdStatement {
 public:
  FirebirdStatement(isc_db_handle* db, isc_tr_handle* tr);
  ~FirebirdStatement();
  FirebirdStatement(const FirebirdStatement&) = delete;
  FirebirdStatement& operator=(const FirebirdStatement&) = delete;

  // sql holds "?" placeholders; names gives the parameter name of each.
  void Prepare(const std::string& sql);
  void Bind(const std::vector<std::string>& names, const std::vector<BindParam>& params);
  // One value per parameter, in order.
  void Bind(const std::vector<const BindParam*>& values);
  // The value of each name (case-insensitive), appended to `values`.
  static void Values(const std::vector<std::string>& names, const std::vector<BindParam>& params,
                     std::vector<const BindParam*>& values);
  // Without `countRows` a statement that returns no rows answers RowsAffected -1: the
  // count is a round trip of its own.
  Result Run(bool countRows = true);

  // The input variables as the server described them, the statement's isc_info_sql_stmt_*
  // type and whether it returns a row (RETURNING).
  const std::vector<XSQLVAR>& Described() const { return described_; }
  int Type() const { return type_; }
  bool ReturnsRow() { return out_.Count() > 0; }

 private:
  int StatementType();
  int64_t RowsAffected();
  void BindValue(XSQLVAR& var, const BindParam& p, size_t slot);
  void BindText(XSQLVAR& var, const std::string& text, size_t slot);
  ISC_QUAD WriteBlob(const std::string& bytes);
  std::string ReadBlob(const ISC_QUAD& id);
  void FetchAll(Result& result);

  isc_db_handle* db_;
  isc_tr_handle* tr_;
  isc_stmt_handle stmt_ = 0;
  ISC_STATUS_ARRAY status_{};
  FirebirdSqlda in_;
  FirebirdSqlda out_;
  std::vector<std::string> inData_;  // one buffer per input variable
  std::vector<ISC_SHORT> inNull_;
  std::vector<XSQLVAR> described_;  // the input variables as the server described them
  int type_ = 0;                    // isc_info_sql_stmt_*
};

}  // namespace db::drivers
