#pragma once
// The small interface every database driver implements: open a connection from a list
// of "Name=Value" parameters, run one statement with named parameters, and handle the
// transaction. Every failure raises db::DatabaseError.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jovlib/data/ColumnStore.h"
#include "jovlib/data/FieldDef.h"
#include "jovlib/db/DataType.h"

namespace db::drivers {

// The connection parameters, in the order they were added ("Server=srv", "Database=...").
using ParamList = std::vector<std::string>;

// A result column as the database describes it. Size counts characters for text.
struct Column {
  std::string Name;
  DataType Type = DataType::Unknown;
  int Size = 0;
  int Precision = 0;
  int Scale = 0;
  bool FixedLength = false;  // CHAR(n)
  bool Required = false;
};

// A value bound to a :NAME marker. Type tells doubles holding a date or time apart from
// numbers, and binary blobs apart from text; without it the value's own kind decides.
struct BindParam {
  std::string Name;
  data::Value Value;
  std::optional<data::FieldType> Type;
};

// What one statement gave: its columns and rows when it returned rows, else the number
// of rows it changed (-1 when unknown). Values come in the natural form of the column's
// data type: integers int64, numbers double, dates TDateTime, text and blobs string.
struct Result {
  bool HasRows = false;
  std::vector<Column> Columns;
  data::ColumnStore Rows;
  int64_t RowsAffected = -1;
};

// One statement of a batch: a statement that returns no rows, with its values.
struct BatchStatement {
  std::string Sql;
  std::vector<BindParam> Params;
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual void Open(const ParamList& params) = 0;
  virtual void Close() = 0;
  virtual bool Connected() const = 0;

  // Runs one statement; starts a transaction first when none is active. Markers :NAME
  // are bound by name (case-insensitive). timeoutMs 0 means no time-out.
  virtual Result Execute(const std::string& sql, const std::vector<BindParam>& params,
                         int timeoutMs) = 0;
  // Runs statements that return no rows, in order, in as few round trips as the driver
  // allows (PostgreSQL: one pipeline; Firebird without row counts: EXECUTE BLOCKs;
  // otherwise one statement at a time, each with the time-out). Answers the rows each one changed; without `countRows` a driver that would
  // ask the count in a round trip of its own (Firebird) answers -1. A failure raises
  // BatchError naming the statement; the transaction is then as after that statement
  // failing alone.
  virtual std::vector<int64_t> ExecuteBatch(const std::vector<BatchStatement>& batch,
                                            int timeoutMs, bool countRows = true);
  // Cancels the running statement; callable from any thread.
  virtual void Cancel() = 0;

  virtual bool InTransaction() const = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // End the transaction and go on at once in a new one with the same settings.
  virtual void CommitRetaining() = 0;
  virtual void RollbackRetaining() = 0;

  // While on, statements are prepared once and reused whenever the same text runs again
  // (Firebird statement handles, PostgreSQL named statements); a statement that fails is
  // dropped from the cache. Switching it off frees every cached statement.
  void SetStatementCache(bool on);
  bool StatementCache() const { return statementCache_; }

  // Savepoints inside the active transaction; names must be plain identifiers.
  virtual void Savepoint(const std::string& name);
  virtual void RollbackToSavepoint(const std::string& name);
  virtual void ReleaseSavepoint(const std::string& name);

 protected:
  // `name`, or DatabaseError when it is no plain identifier.
  static const std::string& SavepointName(const std::string& name);
  // Runs a statement of the driver's own (no parameters, no rows, no time-out).
  virtual void ExecuteDirect(const std::string& sql) = 0;
  // Called after a rollback to a savepoint, for state the database rolled back too.
  virtual void AfterSavepointRollback() {}
  // Frees the cached statements.
  virtual void ClearStatementCache() = 0;
  // One statement of a batch: the rows it changed (see ExecuteBatch).
  virtual int64_t ExecuteInBatch(const BatchStatement& statement, int timeoutMs, bool countRows);

 private:
  bool statementCache_ = false;
};

// "FB", "PG" or "Ora"; any other identifier raises DatabaseError.
std::unique_ptr<Connection> CreateConnection(std::string_view driverId);

// "Name=Value" lookup in a parameter list (names compared without case); empty when absent.
std::string ParamValue(const ParamList& params, std::string_view name);

// The message of a statement cancelled by its time-out; callers look for "Timeout expired".
std::string TimeoutMessage(int timeoutMs);

// True for a plain SQL identifier: a letter or '_' followed by letters, digits, '_' or '$'.
bool IsPlainIdentifier(std::string_view name);

}  // namespace db::drivers
