#pragma once
// A unit of work inside the connection's transaction: a savepoint set when the guard is
// made, rolled back to when the guard ends without having been released, so a failure
// that leaves a scope undoes that scope's statements and nothing before them.
#include <string>

#include "jovlib/db/JovDatabase.h"

namespace db {

class SavepointGuard {
 public:
  // Sets the savepoint (a plain identifier) on the connection's transaction.
  SavepointGuard(TJovCustomDatabase& database, std::string name);
  // Rolls back to the savepoint unless it was released or rolled back; errors are
  // swallowed here (the caller is already failing).
  ~SavepointGuard();
  SavepointGuard(const SavepointGuard&) = delete;
  SavepointGuard& operator=(const SavepointGuard&) = delete;

  // Keeps the work: it belongs to the transaction again, committed or undone with it.
  void Release();
  // Undoes the work now; raises DatabaseError when the rollback fails.
  void Rollback();
  // Neither released nor rolled back yet.
  bool Pending() const { return pending_; }

 private:
  TJovCustomDatabase& database_;
  std::string name_;
  bool pending_ = true;
};

}  // namespace db
