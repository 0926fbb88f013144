/*
 * Tests TJovDatabase in two groups. The first group needs no server: it checks how a database name
 * is split into host and database per driver, the parameter list each driver builds when opening,
 * and the errors GetDatabase raises. The second group runs against live servers: it checks that
 * Close switches GravaLog off, and that a clone with auto-commit commits each statement apart from
 * its source's transaction. Server tests are parameterized over every test target and are skipped
 * when a target is not reachable.
 */
#include "jovlib/db/JovDatabase.h"

#include <gtest/gtest.h>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovTransaction.h"
#include "jovlib/db/drivers/TestDatabases.h"

namespace db {
namespace {

using drivers::ParamList;

// Opens (the server need not exist) and answers the parameter list that was built.
ParamList ParamsOf(TJovDatabase& db) {
  // The open is expected to fail when no server answers. The error is swallowed and the list is
  // read after Close, so the test relies on Params() outliving both the failed open and the close.
  try {
    db.Open();
  } catch (const DatabaseError&) {
  }
  db.Close();
  return db.Params();
}

TEST(TJovDatabase, DatabaseNameIsSplitIntoHostAndDatabase) {
  struct Case {
    const char* driver;
    const char* name;
    const char* host;
    const char* database;
  };
  // The name is split at its first colon, so "srv:C:\\DADOS\\BASE.FDB" keeps the drive colon in
  // the database. A blank before the colon stays in the host ("srv "), while the blanks around the
  // database are dropped. With no colon, or on SQLite, the host becomes empty.
  const Case cases[] = {
      {"FB", "localhost:/var/db/erp.fdb", "localhost", "/var/db/erp.fdb"},
      {"FB", "srv:C:\\DADOS\\BASE.FDB", "srv", "C:\\DADOS\\BASE.FDB"},
      {"FB", "srv : /x.fdb ", "srv ", "/x.fdb"},
      {"FB", "/var/db/erp.fdb", "", "/var/db/erp.fdb"},
      {"PG", "10.0.0.1:erp", "10.0.0.1", "erp"},
      {"SQLite", "C:\\x.db", "", "C:\\x.db"},
  };
  for (const auto& c : cases) {
    TJovDatabase db;
    db.SetDriverName(c.driver);
    // The host set here is replaced even when the name carries no host, as the expected empty
    // hosts show.
    db.SetHostName("old");
    db.SetDatabaseName(c.name);
    EXPECT_EQ(db.HostName(), c.host) << c.name;
    EXPECT_EQ(db.Database(), c.database) << c.name;
    EXPECT_EQ(db.DatabaseName(), c.name);
  }
  TJovDatabase db;
  db.SetDatabaseName("srv:/a.fdb");
  // A blank name is ignored: host and database keep the values split from the previous name.
  db.SetDatabaseName("  ");
  EXPECT_EQ(db.HostName(), "srv") << "a blank name leaves host and database";
  EXPECT_EQ(db.Database(), "/a.fdb");
}

TEST(TJovDatabase, OpeningBuildsTheParameterListPerDriver) {
  struct Case {
    const char* driver;
    const char* name;
    const char* user;
    const char* password;
    int port;
    ParamList expected;
  };
  // The second Firebird case gives a blank user and an empty password, so no User_name or Password
  // appears. It has no host, so neither Server nor Protocol=TCPIP appears either. A port of 0 adds
  // no Port entry, and Oracle adds AuthMode=NORMAL.
  const Case cases[] = {
      {"FB",
       "localhost:/nonexistent/erp.fdb",
       "SYSDBA",
       "pw",
       0,
       {"Server=localhost", "Database=/nonexistent/erp.fdb", "User_name=SYSDBA", "Password=pw",
        "Protocol=TCPIP", "PageSize=4096"}},
      {"FB",
       "/nonexistent/erp.fdb",
       " ",
       "",
       0,
       {"Database=/nonexistent/erp.fdb", "PageSize=4096"}},
      {"PG",
       "127.0.0.1:nodb",
       "u",
       "",
       1,
       {"Server=127.0.0.1", "Database=nodb", "User_name=u", "Port=1"}},
      {"Ora",
       "srv:ORCL",
       "",
       "",
       1521,
       {"Server=srv", "Database=ORCL", "Port=1521", "AuthMode=NORMAL"}},
  };
  for (const auto& c : cases) {
    TJovDatabase db;
    db.SetDriverName(c.driver);
    db.SetDatabaseName(c.name);
    db.SetUser(c.user);
    db.SetPassword(c.password);
    db.SetPort(c.port);
    EXPECT_EQ(ParamsOf(db), c.expected) << c.name;
    // Each open rebuilds the list instead of appending to it, so a second open yields the same
    // entries.
    EXPECT_EQ(ParamsOf(db), c.expected) << "opening again does not add parameters";
    // Opening loads the driver's map rules, and the connection owns them.
    EXPECT_EQ(db.FormatMapRules().size(), MapRulesFor(c.driver).size());
    EXPECT_TRUE(db.OwnMapRules());
  }
}

TEST(TJovDatabase, GetDatabaseReportsAMissingSourceAndWrapsOpeningErrors) {
  TJovDatabase db;
  try {
    db.GetDatabase(nullptr);
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Conexão pai não existe.");
  }
  TJovDatabase source;
  source.SetDriverName("Ora");
  source.SetDatabaseName("srv:ORCL");
  try {
    db.GetDatabase(&source);
    FAIL();
  } catch (const DatabaseError& e) {
    // rfind(prefix, 0) == 0 is a starts-with check. The open error follows the prefix after a
    // "\r".
    EXPECT_EQ(std::string(e.what()).rfind("Erro ao abrir a base \rCannot open an Oracle", 0), 0u)
        << e.what();
  }
  // Even though opening failed, the settings copied from the source stay on the connection.
  EXPECT_EQ(db.HostName(), "srv");
  EXPECT_EQ(db.DriverName(), "Ora");
}

class TJovDatabaseServerTest : public ::testing::TestWithParam<testing::Target> {
 protected:
  void SetUp() override {
    std::string skip;
    auto found = testing::GetTestDatabase(GetParam(), skip);
    if (!found) GTEST_SKIP() << skip;
    target_ = *found;
  }

  void Configure(TJovCustomDatabase& db) const {
    db.SetDriverName(target_.Driver);
    // The server form of the name is "host:database". Without a host only the database is given.
    db.SetDatabaseName(target_.Host.empty() ? target_.Database
                                            : target_.Host + ":" + target_.Database);
    db.SetPort(target_.Port);
    db.SetUser(target_.User);
    db.SetPassword(target_.Password);
  }

  testing::TestDatabase target_;
};

TEST_P(TJovDatabaseServerTest, ClosingSwitchesGravaLogOff) {
  TJovDatabase db;
  Configure(db);
  db.Open();
  db.SetGravaLog(true);
  ASSERT_NE(db.DadosGravaLog(), nullptr);
  db.Close();
  // Close turns GravaLog off but keeps the trace data; only SetGravaLog(false) clears the data.
  EXPECT_FALSE(db.GravaLog());
  EXPECT_NE(db.DadosGravaLog(), nullptr);
  db.SetGravaLog(false);
  EXPECT_EQ(db.DadosGravaLog(), nullptr);
}

TEST_P(TJovDatabaseServerTest, AClonedAutoCommitConnectionCommitsEachStatement) {
  TJovDatabase db;
  TJovTransaction tr;
  Configure(db);
  // One transaction serves both reads and updates, so Commit and Rollback on db end the same work.
  db.SetTransaction(&tr);
  db.SetUpdateTransaction(&tr);
  db.Execute("CREATE TABLE T_CLONE (ID INTEGER)", {}, 0);
  db.Commit();

  TJovDatabase numbering;
  TJovTransaction numberingTr;
  numberingTr.Options().AutoCommit = true;
  numbering.SetTransaction(&numberingTr);
  // GetDatabase copies the source's settings and connects at once, while keeping the clone's own
  // transaction.
  numbering.GetDatabase(&db);
  EXPECT_TRUE(numbering.Connected());
  numbering.Execute("INSERT INTO T_CLONE VALUES (1)", {}, 0);
  // With AutoCommit on, the transaction is no longer active after the statement, meaning the row
  // is already committed.
  EXPECT_FALSE(numberingTr.Active());

  db.Execute("INSERT INTO T_CLONE VALUES (2)", {}, 0);
  EXPECT_TRUE(tr.Active());
  tr.Rollback();
  auto r = db.Execute("SELECT COUNT(*) FROM T_CLONE", {}, 0);
  // tr.Rollback undid row 2. Row 1 was committed by the clone, so COUNT(*) is 1.
  EXPECT_EQ(std::get<int64_t>(r.Rows.at(0).at(0)), 1) << "the clone's row stays, the other is gone";
  db.Rollback();
  numbering.Close();
  db.Execute("DROP TABLE T_CLONE", {}, 0);
  db.Commit();
}

INSTANTIATE_TEST_SUITE_P(All, TJovDatabaseServerTest, ::testing::ValuesIn(testing::kAllTargets),
                         [](const auto& info) { return testing::TargetName(info.param); });

}  // namespace
}  // namespace db
