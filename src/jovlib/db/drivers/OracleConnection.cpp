/*
 * Gives an Oracle connection that never opens. Open only checks whether the client library loads,
 * and uses that to choose which error it throws. Each call that needs a session throws "Connection
 * is closed", and the remaining calls do nothing.
 */
#include "jovlib/db/drivers/OracleConnection.h"

#include <dlfcn.h>

#include "jovlib/db/DatabaseError.h"

namespace db::drivers {

namespace {

[[noreturn]] void NotConnected() {
  throw DatabaseError("Connection is closed");
}

}  // namespace

void OracleConnection::Open(const ParamList&) {
  // RTLD_LOCAL keeps the library's symbols out of the global scope while it is being probed.
  void* client = dlopen(kClientLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (!client) {
    throw DatabaseError(
        std::string("Cannot open an Oracle connection: the Oracle client library ") +
        kClientLibrary + " (Oracle Instant Client) was not found");
  }
  // The library is only probed: its handle is closed before the throw.
  dlclose(client);
  throw DatabaseError(
      "Cannot open an Oracle connection: this build has no Oracle driver for the client library " +
      std::string(kClientLibrary));
}

Result OracleConnection::Execute(const std::string&, const std::vector<BindParam>&, int) {
  NotConnected();
}

void OracleConnection::StartTransaction() {
  NotConnected();
}

void OracleConnection::ExecuteDirect(const std::string&) {
  NotConnected();
}

}  // namespace db::drivers
