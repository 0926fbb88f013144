#pragma once
// Statements gathered from queries and sent to the database together: on PostgreSQL in one
// round trip (a pipeline), elsewhere one after the other. A failure names the statement
// that failed and is handled as ExecSQL handles it (SQL log; on PostgreSQL outside a
// savepoint the transaction rolled back).
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "jovlib/db/JovQuery.h"

namespace db {

class StatementBatch {
 public:
  // Takes the query's statement with its values as they are now; the query is free again.
  void Add(TJovQuery& query) { statements_.push_back(query.ForBatch()); }
  size_t Size() const { return statements_.size(); }
  void Clear() {
    statements_.clear();
    release_.clear();
  }
  // Ends the next Run with the release of savepoint `name` (a plain identifier) when the
  // database sends a batch in one round trip (PostgreSQL): after a whole run it is
  // released. Elsewhere the savepoint stays for its owner to release.
  void ReleaseAtEnd(std::string name) { release_ = std::move(name); }

  // Runs the statements on `database` and empties the batch, also when one fails, with
  // the command time-out of ExecSQL, without asking the rows each statement changed.
  // Raises BatchError naming the failing statement: none after it ran.
  void Run(TJovCustomDatabase& database);

 private:
  std::vector<drivers::BatchStatement> statements_;
  std::string release_;
};

}  // namespace db
