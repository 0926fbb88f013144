#pragma once
// A transaction of a connection: started on demand, ended only by explicit commit or
// rollback (or, with AutoCommit, after each statement), rolled back when its connection
// closes.
#include <string>

#include "jovlib/db/JovDatabase.h"

namespace db {

class TJovCustomTransaction {
 public:
  TJovCustomTransaction() = default;
  // Unbinds itself from its connection.
  virtual ~TJovCustomTransaction();
  TJovCustomTransaction(const TJovCustomTransaction&) = delete;
  TJovCustomTransaction& operator=(const TJovCustomTransaction&) = delete;

  TransactionOptions& Options() { return options_; }
  const TransactionOptions& Options() const { return options_; }

  TJovCustomDatabase* Connection() const { return connection_; }
  void SetConnection(TJovCustomDatabase* c) { connection_ = c; }

  bool Active() const;
  void StartTransaction();
  void Commit();
  void CommitRetaining();
  void Rollback();
  void RollbackRetaining();

 private:
  TJovCustomDatabase& Conn() const;

  TransactionOptions options_;
  TJovCustomDatabase* connection_ = nullptr;
};

class TJovTransaction : public TJovCustomTransaction {};

}  // namespace db
