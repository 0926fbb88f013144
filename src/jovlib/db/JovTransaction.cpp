/*
 * Binds a transaction object to one connection and forwards start, commit and rollback to it. Conn
 * raises DatabaseError while no connection is set, and Active reads the connection's own
 * transaction state.
 */
#include "jovlib/db/JovTransaction.h"

#include "jovlib/db/DatabaseError.h"

namespace db {

TJovCustomTransaction::~TJovCustomTransaction() {
  if (!connection_) return;
  // Each of the connection's two slots is cleared only while it still holds this object, so a slot
  // given to another transaction stays as it is.
  if (connection_->Transaction() == this) connection_->SetTransaction(nullptr);
  if (connection_->UpdateTransaction() == this) connection_->SetUpdateTransaction(nullptr);
}

TJovCustomDatabase& TJovCustomTransaction::Conn() const {
  if (!connection_) throw DatabaseError("Transaction has no connection");
  return *connection_;
}

bool TJovCustomTransaction::Active() const {
  return connection_ && connection_->InTransaction();
}

void TJovCustomTransaction::StartTransaction() {
  Conn().StartTransaction();
}
void TJovCustomTransaction::Commit() {
  Conn().Commit();
}
void TJovCustomTransaction::CommitRetaining() {
  Conn().CommitRetaining();
}
void TJovCustomTransaction::Rollback() {
  Conn().Rollback();
}
void TJovCustomTransaction::RollbackRetaining() {
  Conn().RollbackRetaining();
}

}  // namespace db
