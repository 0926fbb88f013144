#pragma once
// One integration pass at a time per program folder and per ERP database and platform,
// and one new customer at a time per document.
//
// The folder lock is a flock on a file in the program folder. The ERP lock lives on a
// connection of its own, held for the whole pass: a session-level advisory lock on
// PostgreSQL, a row of the table JOV_TRAVA locked by an open NO WAIT transaction on
// Firebird. Both go away with the holder's process or connection, so a killed pass never
// leaves a stale lock.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "rtl/FileLock.h"

namespace db {
class TJovDatabase;
}

namespace integracao {

// The file in the program folder that the folder lock holds.
inline constexpr const char* kArquivoTrava = "JovECommerce.lock";

enum class LockResult { Held, Busy, Failed };

class PassLock {
 public:
  using Result = LockResult;

  PassLock();
  ~PassLock();
  PassLock(const PassLock&) = delete;
  PassLock& operator=(const PassLock&) = delete;

  Result LockFolder(const std::string& pasta);
  // Opens a connection like `modelo` and locks `plataforma` in that ERP.
  Result LockErp(db::TJovDatabase& modelo, int plataforma);
  // Why the last lock Failed.
  const std::string& Error() const { return error_; }

 private:
  std::optional<rtl::FileLock> folder_;
  std::unique_ptr<db::TJovDatabase> conexao_;
  std::string error_;
};

// How long a writer waits for another connection's lock on its key.
inline constexpr std::chrono::milliseconds kEsperaChave{30000};

// Serialises the writers of one key (a customer's document) until `conexao`'s
// transaction ends: an advisory transaction lock on PostgreSQL, a row of JOV_TRAVA
// written on that transaction on Firebird, waiting up to `espera` while another
// connection holds it. Raises db::DatabaseError on failure, and one of category Timeout
// naming the key when the wait runs out.
void LockKeyInTransaction(db::TJovDatabase& conexao, const std::string& chave,
                          std::chrono::milliseconds espera = kEsperaChave);

}  // namespace integracao
