#include "jovlib/db/SavepointGuard.h"

#include <exception>

namespace db {

SavepointGuard::SavepointGuard(TJovCustomDatabase& database, std::string name)
    : database_(database), name_(std::move(name)) {
  database_.Savepoint(name_);
}

SavepointGuard::~SavepointGuard() {
  if (!pending_) return;
  try {
    Rollback();
  } catch (const std::exception&) {
    // the error that left the scope is the one to report
  }
}

void SavepointGuard::Release() {
  if (!pending_) return;
  pending_ = false;
  // A commit or rollback of the whole transaction has ended the savepoint already.
  if (database_.HasSavepoint(name_)) database_.ReleaseSavepoint(name_);
}

void SavepointGuard::Rollback() {
  if (!pending_) return;
  pending_ = false;
  if (!database_.HasSavepoint(name_)) return;
  database_.RollbackToSavepoint(name_);
  database_.ReleaseSavepoint(name_);
}

}  // namespace db
