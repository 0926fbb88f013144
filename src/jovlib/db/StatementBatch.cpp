#include "jovlib/db/StatementBatch.h"

#include <utility>

namespace db {

void StatementBatch::Run(TJovCustomDatabase& database) {
  std::vector<drivers::BatchStatement> batch = std::move(statements_);
  std::string release = std::move(release_);
  Clear();
  if (batch.empty()) return;
  const bool releases = !release.empty() && database.DriverName() == "PG";
  if (releases) batch.push_back({"RELEASE SAVEPOINT " + release, {}});
  try {
    database.ExecuteBatch(batch, database.ExecTimeoutMs(), false);
    if (releases) database.SavepointReleased(release);
  } catch (const BatchError& e) {
    throw BatchError(e.Index(), ExecSQLFailure(database, e, batch[e.Index()].Sql));
  } catch (const DatabaseError& e) {
    // The connection could not run the batch at all (it failed to open or to begin).
    throw BatchError(0, ExecSQLFailure(database, e, batch.front().Sql));
  }
}

}  // namespace db
