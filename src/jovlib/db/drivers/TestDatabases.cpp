/*
 * Creates throwaway test databases on the servers named by JOV_TEST_* environment variables.
 * GetTestDatabase checks that the target's server is configured, then asks a function-local static
 * Registry, which creates the target's database on first request and returns the same TestDatabase
 * afterwards. At normal process exit the Registry's destructor drops everything it created.
 */
#include "jovlib/db/drivers/TestDatabases.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "jovlib/db/drivers/FirebirdConnection.h"

namespace db::testing {

namespace {

std::string Env(const char* name) {
  // An unset variable reads as empty, which later code treats as not configured or omitted.
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string UniqueName() {
  // The process id keeps concurrent test runs apart; one process uses this name on every target.
  return "jovdb_" + std::to_string(getpid());
}

// Runs one statement outside any transaction (CREATE/DROP DATABASE) on the admin database.
void PostgresAdmin(const std::string& sql) {
  std::string conninfo = "host=" + Env("JOV_TEST_PG_HOST") + " port=" + Env("JOV_TEST_PG_PORT") +
                         " user=" + Env("JOV_TEST_PG_USER") + " dbname=" + Env("JOV_TEST_PG_DB");
  if (!Env("JOV_TEST_PG_PASSWORD").empty()) conninfo += " password=" + Env("JOV_TEST_PG_PASSWORD");
  // A failed connection also ends with ok false, and the connection's message goes into the
  // exception.
  PGconn* conn = PQconnectdb(conninfo.c_str());
  // PQexec with a single statement runs it outside a transaction block, which CREATE and DROP
  // DATABASE require.
  PGresult* res = PQexec(conn, sql.c_str());
  bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  std::string error = PQerrorMessage(conn);
  PQclear(res);
  PQfinish(conn);
  if (!ok) throw std::runtime_error(sql + ": " + error);
}

// Drops every database this process created, when the process ends.
class Registry {
 public:
  ~Registry() {
    for (auto& [target, db] : made_) {
      // A destructor must not throw, so a failed drop is ignored and the remaining drops are still
      // tried.
      try {
        Drop(target, db);
      } catch (...) {
      }
    }
    // Removed after the drops, since the embedded database files live in this directory.
    if (!embeddedDir_.empty()) std::filesystem::remove_all(embeddedDir_);
  }

  const TestDatabase& Get(Target t) {
    auto it = made_.find(t);
    // Create runs before emplace, so a creation that throws leaves no entry and the next call
    // tries again.
    if (it == made_.end()) it = made_.emplace(t, Create(t)).first;
    return it->second;
  }

 private:
  TestDatabase Create(Target t) {
    TestDatabase db;
    if (t == Target::Postgres) {
      db.Driver = "PG";
      db.Host = Env("JOV_TEST_PG_HOST");
      db.Port = std::atoi(Env("JOV_TEST_PG_PORT").c_str());
      db.User = Env("JOV_TEST_PG_USER");
      db.Password = Env("JOV_TEST_PG_PASSWORD");
      db.Database = UniqueName();
      // Clears a database left by an earlier process with the same id.
      PostgresAdmin("DROP DATABASE IF EXISTS " + db.Database);
      // template0 lets the new database take UTF8 whatever the default template's encoding.
      PostgresAdmin("CREATE DATABASE " + db.Database + " ENCODING 'UTF8' TEMPLATE template0");
      return db;
    }
    db.Driver = "FB";
    db.User = Env("JOV_TEST_FB_USER");
    db.Password = Env("JOV_TEST_FB_PASSWORD");
    if (t == Target::FirebirdServer) {
      db.Host = Env("JOV_TEST_FB_HOST");
      db.Port = std::atoi(Env("JOV_TEST_FB_PORT").c_str());
      db.Database = Env("JOV_TEST_FB_DIR") + "/" + UniqueName() + ".fdb";
    } else {
      // One temporary directory per process, made on the first embedded request and reused after
      // it.
      if (embeddedDir_.empty()) {
        char dir[] = "/tmp/jovdbemb.XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
        embeddedDir_ = dir;
      }
      db.Database = embeddedDir_ + "/" + UniqueName() + ".fdb";
    }
    std::filesystem::remove(db.Database);
    drivers::FirebirdConnection conn;
    conn.CreateDatabase(db.Params());
    return db;
  }

  static void Drop(Target t, const TestDatabase& db) {
    if (t == Target::Postgres) {
      // FORCE ends sessions still connected, which would otherwise block the drop.
      PostgresAdmin("DROP DATABASE IF EXISTS " + db.Database + " WITH (FORCE)");
      return;
    }
    drivers::FirebirdConnection conn;
    conn.Open(db.Params());
    conn.DropDatabase();
  }

  std::map<Target, TestDatabase> made_;
  std::string embeddedDir_;
};

Registry& TheRegistry() {
  // Built on first call and destroyed at normal exit, which runs the Registry destructor.
  static Registry registry;
  return registry;
}

}  // namespace

drivers::ParamList TestDatabase::Params() const {
  drivers::ParamList p;
  // An empty host leaves Server out of the list, the form used for embedded access.
  if (!Host.empty()) p.push_back("Server=" + Host);
  p.push_back("Database=" + Database);
  if (!User.empty()) p.push_back("User_name=" + User);
  if (!Password.empty()) p.push_back("Password=" + Password);
  if (Port != 0) p.push_back("Port=" + std::to_string(Port));
  return p;
}

std::string TargetName(Target t) {
  switch (t) {
    case Target::Postgres:
      return "Postgres";
    case Target::FirebirdServer:
      return "FirebirdServer";
    case Target::FirebirdEmbedded:
      return "FirebirdEmbedded";
  }
  return "?";
}

std::optional<TestDatabase> GetTestDatabase(Target t, std::string& skip) {
  // Postgres needs its port variable; both Firebird targets need the directory variable.
  const char* needed = t == Target::Postgres ? "JOV_TEST_PG_PORT" : "JOV_TEST_FB_DIR";
  if (Env(needed).empty()) {
    skip = std::string(needed) + " is not set: start the test servers (tools/test-servers.sh)";
    return std::nullopt;
  }
  return TheRegistry().Get(t);
}

std::unique_ptr<drivers::Connection> ConnectTo(const TestDatabase& db) {
  auto conn = drivers::CreateConnection(db.Driver);
  conn->Open(db.Params());
  return conn;
}

}  // namespace db::testing
