#pragma once
// Private test databases on the servers of tools/test-servers.sh: one PostgreSQL
// database, one Firebird database reached through the server and one opened embedded,
// each created on first use by this test process and dropped when it ends.
#include <optional>
#include <string>

#include "jovlib/db/drivers/Driver.h"

namespace db::testing {

enum class Target { Postgres, FirebirdServer, FirebirdEmbedded };

inline constexpr Target kAllTargets[] = {Target::Postgres, Target::FirebirdServer,
                                         Target::FirebirdEmbedded};

struct TestDatabase {
  std::string Driver;  // "PG" or "FB"
  std::string Host;    // empty for embedded access
  std::string Database;
  std::string User;
  std::string Password;
  int Port = 0;

  // The parameter list a connection to it is opened with.
  drivers::ParamList Params() const;
  bool IsFirebird() const { return Driver == "FB"; }
};

std::string TargetName(Target t);

// The target's database, or nullopt with the reason in `skip` when the environment
// variables of the test servers are absent.
std::optional<TestDatabase> GetTestDatabase(Target t, std::string& skip);

// Opens a new driver connection to the target's database.
std::unique_ptr<drivers::Connection> ConnectTo(const TestDatabase& db);

}  // namespace db::testing
