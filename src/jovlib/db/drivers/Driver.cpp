/*
 * Shared behaviour of the database connections: batch execution one statement after another,
 * savepoint commands checked for a plain name, and the statement cache switch. It also holds the
 * factory that picks FirebirdConnection, PostgresConnection or OracleConnection by driver id, and
 * the ParamValue, TimeoutMessage and IsPlainIdentifier helpers.
 */
#include "jovlib/db/drivers/Driver.h"

#include <cctype>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/FirebirdConnection.h"
#include "jovlib/db/drivers/OracleConnection.h"
#include "jovlib/db/drivers/PostgresConnection.h"
#include "rtl/Strings.h"

namespace db::drivers {

std::vector<int64_t> Connection::ExecuteBatch(const std::vector<BatchStatement>& batch,
                                              int timeoutMs, bool countRows) {
  std::vector<int64_t> changed;
  changed.reserve(batch.size());
  // Stops at the first failing statement and wraps its error with that statement's index; the
  // statements after it never run.
  for (size_t i = 0; i < batch.size(); ++i) {
    try {
      changed.push_back(ExecuteInBatch(batch[i], timeoutMs, countRows));
    } catch (const DatabaseError& e) {
      throw BatchError(i, e);
    }
  }
  return changed;
}

// This base version ignores countRows and returns the row count that Execute reports.
int64_t Connection::ExecuteInBatch(const BatchStatement& statement, int timeoutMs, bool) {
  return Execute(statement.Sql, statement.Params, timeoutMs).RowsAffected;
}

void Connection::SetStatementCache(bool on) {
  // The cache is emptied before it is switched off.
  if (!on) ClearStatementCache();
  statementCache_ = on;
}

const std::string& Connection::SavepointName(const std::string& name) {
  // The name is spliced into the SQL text, so only a plain identifier ever reaches the savepoint
  // commands below.
  if (!IsPlainIdentifier(name)) throw DatabaseError("Invalid savepoint name: " + name);
  return name;
}

void Connection::Savepoint(const std::string& name) {
  ExecuteDirect("SAVEPOINT " + SavepointName(name));
}

void Connection::RollbackToSavepoint(const std::string& name) {
  ExecuteDirect("ROLLBACK TO SAVEPOINT " + SavepointName(name));
  // Runs only after the rollback statement has succeeded.
  AfterSavepointRollback();
}

void Connection::ReleaseSavepoint(const std::string& name) {
  ExecuteDirect("RELEASE SAVEPOINT " + SavepointName(name));
}

std::unique_ptr<Connection> CreateConnection(std::string_view driverId) {
  // Ids compare exactly and case-sensitively, so "pg" is unknown and raises DatabaseError.
  if (driverId == "FB") return std::make_unique<FirebirdConnection>();
  if (driverId == "PG") return std::make_unique<PostgresConnection>();
  if (driverId == "Ora") return std::make_unique<OracleConnection>();
  throw DatabaseError("Unknown database driver: \"" + std::string(driverId) + "\"");
}

std::string ParamValue(const ParamList& params, std::string_view name) {
  for (const auto& p : params) {
    auto eq = p.find('=');
    // Splits at the first '=', so for name "opt" the entry "Opt=a=b" gives "a=b". Entries without
    // '=' are skipped, and no match returns an empty string.
    if (eq != std::string::npos && rtl::SameText(std::string_view(p).substr(0, eq), name)) {
      return p.substr(eq + 1);
    }
  }
  return {};
}

std::string TimeoutMessage(int timeoutMs) {
  return "Timeout expired: the statement was cancelled after " + std::to_string(timeoutMs) + " ms";
}

bool IsPlainIdentifier(std::string_view name) {
  // A plain identifier has 1 to 63 characters: a letter or '_' first, then letters, digits, '_' or
  // '$'. "sp_1" passes; "1sp" and "a-b" do not.
  if (name.empty() || name.size() > 63) return false;
  auto c0 = static_cast<unsigned char>(name[0]);
  if (!std::isalpha(c0) && c0 != '_') return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c) && c != '_' && c != '$') return false;
  }
  return true;
}

}  // namespace db::drivers
