// TJovQuery against PostgreSQL, Firebird through the server and Firebird embedded.
#include "jovlib/db/JovQuery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovFields.h"
#include "jovlib/db/JovTransaction.h"
#include "jovlib/db/SavepointGuard.h"
#include "jovlib/db/StatementBatch.h"
#include "jovlib/db/drivers/TestDatabases.h"
#include "jovlib/sql/MachineIdentity.h"
#include "jovlib/sql/SqlLog.h"
#include "rtl/DateTime.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace db {
namespace {

using data::FieldType;

class TJovQueryTest : public ::testing::TestWithParam<testing::Target> {
 protected:
  void SetUp() override {
    std::string skip;
    auto found = testing::GetTestDatabase(GetParam(), skip);
    if (!found) GTEST_SKIP() << skip;
    target_ = *found;
    // mkdtemp replaces the X's in place. The program folder is set so the SQL log goes under
    // home_/Log/SQL, which SqlLog reads.
    char dir[] = "/tmp/jovquery.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    home_ = dir;
    rtl::SetProgramFolder(home_);
    db_.SetDriverName(target_.Driver);
    db_.SetDatabaseName(target_.Host.empty() ? target_.Database
                                             : target_.Host + ":" + target_.Database);
    db_.SetPort(target_.Port);
    db_.SetUser(target_.User);
    db_.SetPassword(target_.Password);
    db_.SetTransaction(&tr_);
    db_.SetUpdateTransaction(&tr_);
    // Each target gets its own table name.
    table_ = "TQ_" + std::to_string(static_cast<int>(GetParam()));
    // Drops a table left by an earlier run. Drop swallows a DatabaseError and rolls back, so a
    // missing table does no harm.
    Drop();
    db_.Execute("CREATE TABLE " + table_ + " (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60))",
                {}, 0);
    db_.Commit();
  }

  void TearDown() override {
    // When SetUp skipped the test, home_ is empty and there is nothing to clean up.
    if (home_.empty()) return;
    // Uncommitted test work is rolled back first, then the table is dropped.
    db_.Rollback();
    Drop();
    std::filesystem::remove_all(home_);
  }

  void Drop() {
    try {
      db_.Execute("DROP TABLE " + table_, {}, 0);
      db_.Commit();
    } catch (const DatabaseError&) {
      db_.Rollback();
    }
  }

  void Insert(int id, const std::string& nome) {
    TJovQuery q;
    q.SetDatabase(&db_);
    q.SQL().Add("INSERT INTO " + table_ + " (ID, NOME) VALUES (:ID, :NOME)");
    q.ParamByName("ID").SetAsInteger(id);
    q.ParamByName("NOME").SetAsString(nome);
    q.ExecSQL();
  }

  int64_t Count() {
    TJovQuery q;
    q.SetDatabase(&db_);
    q.SQL().Add("SELECT COUNT(*) AS N FROM " + table_);
    q.Open();
    return q.FieldByName("N").AsLargeInt();
  }

  std::string SqlLog() const {
    std::string text;
    // There is one log file per machine name and current date.
    rtl::ReadFileText(
        home_ + "/Log/SQL/" + sql::NomeArquivoLogSQL(sql::NomeComputador(), rtl::Date()), text);
    return text;
  }

  bool IsFirebird() const { return target_.IsFirebird(); }

  testing::TestDatabase target_;
  std::string home_;
  std::string table_;
  TJovDatabase db_;
  TJovTransaction tr_;
};

TEST_P(TJovQueryTest, TypeMappingOfTheUsualColumns) {
  const std::string memo = IsFirebird() ? "BLOB SUB_TYPE TEXT" : "TEXT";
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("CREATE TABLE TQ_TYPES (N2 NUMERIC(15,2), N3 NUMERIC(15,3), D DATE, TS TIMESTAMP,");
  q.SQL().Add("C CHAR(5), M " + memo + ", I INTEGER, BI BIGINT)");
  q.ExecSQL();
  db_.Commit();
  q.SQL().Clear();
  q.SQL().Add("INSERT INTO TQ_TYPES VALUES (:N2, :N3, :D, :TS, :C, :M, :I, :BI)");
  q.ParamByName("N2").SetAsFloat(1234.56);
  q.ParamByName("N3").SetAsFloat(-7.125);
  q.ParamByName("D").SetAsDate(rtl::EncodeDate(2023, 7, 14));
  q.ParamByName("TS").SetAsDateTime(rtl::EncodeDate(2023, 7, 14) + rtl::EncodeTime(13, 45, 30, 0));
  q.ParamByName("C").SetAsString("ab");
  q.ParamByName("M").SetAsMemo("observação longa");
  q.ParamByName("I").SetAsInteger(-5);
  q.ParamByName("BI").SetAsLargeInt(5000000000LL);
  q.ExecSQL();
  q.SQL().SetText("SELECT * FROM TQ_TYPES");
  q.Open();
  // Firebird numerics come back as Float, and PostgreSQL numerics as Currency. Text uses a comma
  // as the decimal separator and dates in dd/mm/yyyy.
  const FieldType numeric = IsFirebird() ? FieldType::Float : FieldType::Currency;
  struct Expect {
    const char* name;
    FieldType type;
    const char* text;
  };
  const Expect expected[] = {
      {"N2", numeric, "1234,56"},           {"N3", numeric, "-7,125"},
      {"D", FieldType::Date, "14/07/2023"}, {"TS", FieldType::DateTime, "14/07/2023 13:45:30"},
      {"C", FieldType::FixedChar, "ab   "}, {"M", FieldType::Memo, "observação longa"},
      {"I", FieldType::Integer, "-5"},      {"BI", FieldType::LargeInt, "5000000000"},
  };
  for (const auto& e : expected) {
    auto& f = q.FieldByName(e.name);
    EXPECT_EQ(f.DataType(), e.type) << e.name;
    EXPECT_EQ(f.AsString(), e.text) << e.name;
  }
  // CHAR(5) keeps its declared size, and its value is padded with blanks to five characters.
  EXPECT_EQ(q.FieldByName("C").Size(), 5);
  EXPECT_EQ(FieldClassFor(q.FieldByName("M").DataType()), FieldClass::JovBlobField);
  q.Close();
  q.SQL().SetText("DROP TABLE TQ_TYPES");
  q.ExecSQL();
  db_.Commit();
}

TEST_P(TJovQueryTest, OpenExecutesDataChangingStatementsByTheirFirstWord) {
  Insert(1, "um");
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("update " + table_ + " SET NOME = 'dois' WHERE ID = 1");
  q.Open();
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(q.RowsAffected(), 1);
  // ExecSQL set the connection's exec time-out: 60000 ms on Firebird and 30000 ms on PostgreSQL.
  EXPECT_EQ(q.CommandTimeout(), IsFirebird() ? 60000 : 30000);

  q.SQL().SetText(" UPDATE " + table_ + " SET NOME = 'tres' WHERE ID = 1");
  // The leading blank hides the keyword, so the statement is opened as a cursor and fails for lack
  // of a result set.
  try {
    q.Open();
    FAIL() << "a leading blank opens the statement as a result set";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro JovQuery.Open: ", 0), 0u) << e.what();
  }

  q.SQL().SetText("SELECT NOME FROM " + table_);
  q.Open();
  // TimeOutOpen is off by default, so opening a SELECT sets the time-out to 0.
  EXPECT_EQ(q.CommandTimeout(), 0) << "a SELECT runs without time-out";
  EXPECT_TRUE(q.Carregado());
}

TEST_P(TJovQueryTest, AFailedStatementIsReportedAndLogged) {
  Insert(1, "um");
  db_.Commit();
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("INSERT INTO " + table_ + " (ID, NOME) VALUES (:ID, 'dup|licate')");
  q.ParamByName("ID").SetAsInteger(1);
  std::string message;
  try {
    q.ExecSQL();
    FAIL();
  } catch (const DatabaseError& e) {
    message = e.what();
    // ExecSQL raises the driver's message without the Open prefix, and keeps the driver's error
    // code.
    EXPECT_EQ(message.find("JovQuery"), std::string::npos);
    EXPECT_FALSE(e.Code().empty());
  }
  const std::string log = SqlLog();
  // The log line is "ExecSQL (message): statement|" plus CRLF. The '|' inside the statement
  // appears as 'ß', because the log already uses '|' between its fields.
  EXPECT_NE(log.find("ExecSQL (" + message + "): INSERT INTO " + table_ +
                     " (ID, NOME) VALUES (:ID, 'dupßlicate')|\r\n"),
            std::string::npos)
      << log;
  // The log line starts with an empty field, then the local IP, then empty fields.
  EXPECT_EQ(log.rfind("|" + sql::IPLocal() + "|||", 0), 0u) << log;

  try {
    q.Open();
    FAIL();
  } catch (const DatabaseError& e) {
    // Open hands an INSERT to ExecSQL and prefixes ExecSQL's message.
    EXPECT_EQ(std::string(e.what()), "Erro JovQuery.Open: " + message);
  }
}

TEST_P(TJovQueryTest, AFailureUndoesThePostgresTransactionButNotTheFirebirdOne) {
  Insert(1, "um");
  db_.Commit();
  Insert(2, "dois");
  EXPECT_THROW(Insert(1, "again"), DatabaseError);
  Insert(3, "tres");
  db_.Commit();
  // On PostgreSQL the duplicate's failure rolls back the transaction, taking row 2 with it, so
  // rows 1 and 3 remain. Firebird keeps row 2, so three rows remain.
  EXPECT_EQ(Count(), IsFirebird() ? 3 : 2);
}

TEST_P(TJovQueryTest, ATimeOutIsReportedAsAProbableDeadlock) {
  Insert(1, "um");
  db_.Commit();
  TJovDatabase other;
  // The clone runs its own transaction. Its uncommitted update holds the row lock.
  other.GetDatabase(&db_);
  other.Execute("UPDATE " + table_ + " SET NOME = 'lock' WHERE ID = 1", {}, 0);
  db_.SetExecTimeoutMs(300);
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("UPDATE " + table_ + " SET NOME = 'x' WHERE ID = 1");
  try {
    q.ExecSQL();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.TimedOut());
    // The text becomes the deadlock message, yet TimedOut() stays true because the category is
    // kept.
    EXPECT_EQ(std::string(e.what()), "ERRO PROVÁVEL DE DEADLOCK :\r\r" + q.SQL().Text());
  }
  EXPECT_NE(SqlLog().find("ExecSQL (Timeout expired"), std::string::npos);
  other.Rollback();
}

TEST_P(TJovQueryTest, TryExecSQLRetriesALockThreeTimesAndKeepsEarlierWork) {
  Insert(1, "um");
  db_.Commit();
  Insert(2, "dois");  // uncommitted work that must survive the failed retries
  TJovDatabase other;
  other.GetDatabase(&db_);
  other.Execute("UPDATE " + table_ + " SET NOME = 'lock' WHERE ID = 1", {}, 0);
  db_.SetExecTimeoutMs(200);
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("UPDATE " + table_ + " SET NOME = 'x' WHERE ID = 1");
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(q.TryExecSQL(), DatabaseError);
  auto elapsed = std::chrono::steady_clock::now() - start;
  // Three one-second pauses sit between four attempts, and each attempt waits at least about 150
  // ms before its 200 ms time-out ends it: 3000 + 4 × 150 ms.
  EXPECT_GE(elapsed, std::chrono::milliseconds(3000 + 4 * 150));
  EXPECT_LT(elapsed, std::chrono::seconds(10));
  const std::string log = SqlLog();
  // The log holds only the final failure, numbered 4.
  EXPECT_NE(log.find("TryExecSQL (Tentativa: 4) (Timeout expired"), std::string::npos) << log;
  other.Rollback();
  // The savepoint per attempt on PostgreSQL left row 2 in place, so the count is 2.
  EXPECT_EQ(Count(), 2);

  q.SQL().SetText("UPDATE NO_SUCH_TABLE SET X = 1");
  start = std::chrono::steady_clock::now();
  EXPECT_THROW(q.TryExecSQL(), DatabaseError);
  // A missing table is not transient, so there is no pause and no retry. One attempt is logged.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_NE(SqlLog().find("TryExecSQL (Tentativa: 1) ("), std::string::npos);
  EXPECT_EQ(Count(), 2);
}

TEST_P(TJovQueryTest, ParametersRoundTripUnchangedThroughTheQuery) {
  // The texts contain quotes, statement separators and comment markers, translator function names
  // and dates, and accented letters. They are passed only as parameter values and must come back
  // unchanged.
  const std::string texts[] = {"d'Ávila \"aspas\"", "x'; DELETE FROM " + table_ + "; --",
                               "UDF_NOPE(:X) 'MM/DD' 12/31/2020", "çãõéü ÇÃÕÉÜ"};
  int id = 0;
  for (const auto& t : texts) Insert(++id, t);
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("SELECT ID, NOME FROM " + table_ + " WHERE NOME = :NOME");
  for (const auto& t : texts) {
    q.ParamByName("NOME").SetAsString(t);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1) << t;
    // The lowercase field name "nome" finds the NOME field.
    EXPECT_EQ(q.FieldByName("nome").AsString(), t);
    q.Close();
  }
  EXPECT_EQ(Count(), 4);
}

TEST_P(TJovQueryTest, TranslationIsCachedAndTheTextStaysAsWritten) {
  Insert(1, "um");
  TJovQuery q;
  q.SetDatabase(&db_);
  // FIRST[...] and UDF_UPPER are portable-dialect forms that the translator rewrites for the
  // driver.
  q.SQL().Add("FIRST[(SELECT ID, UDF_UPPER(NOME) AS NOME FROM " + table_ + ") X, 'I', 1]");
  q.Open();
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "UM");
  const std::string written = q.SQL().Text();
  // SQLOriginal holds the text as written, and SQLAnterior holds the translated text, which
  // differs from it.
  EXPECT_EQ(q.SQLOriginal(), written);
  EXPECT_NE(q.SQLAnterior(), written);
  q.Close();
  q.Open();  // run again without setting the text anew
  EXPECT_EQ(q.SQL().Text(), written);
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "UM");

  q.SQL().SetText("SELECT UDF_NOPE(NOME) FROM " + table_);
  try {
    q.Open();
    FAIL();
  } catch (const DatabaseError& e) {
    // The translator rejects the unknown function before anything runs.
    EXPECT_NE(std::string(e.what()).find("Função não reconhecida."), std::string::npos);
  }
  EXPECT_EQ(q.SQLOriginal(), written) << "a failed translation keeps the cache";
}

TEST_P(TJovQueryTest, TracedConnectionsLogEveryTranslatedStatement) {
  db_.SetGravaLog(true);
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("SELECT NOME FROM " + table_ + " ORDER BY NOME DESCENDING");
  q.Open();
  // The trace logs the translated text, in which DESCENDING became DESC.
  EXPECT_NE(SqlLog().find("SELECT NOME FROM " + table_ + " ORDER BY NOME DESC|"),
            std::string::npos);
}

TEST_P(TJovQueryTest, DeletingThroughTheDatasetIsSilentlyRefused) {
  Insert(1, "um");
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("SELECT * FROM " + table_);
  q.Open();
  // BloqueiaDelete is on by default, so BeforeDelete refuses the delete and the record stays in
  // the dataset and in the table.
  q.Delete();
  EXPECT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(Count(), 1);
}

TEST_P(TJovQueryTest, CommitRetainingAndSavepointsThroughTheConnection) {
  Insert(1, "um");
  db_.CommitRetaining();
  EXPECT_TRUE(tr_.Active());
  db_.Savepoint("PEDIDO_1");
  Insert(2, "dois");
  db_.RollbackToSavepoint("PEDIDO_1");
  Insert(3, "tres");
  tr_.RollbackRetaining();
  // Only row 1 was committed by CommitRetaining. Row 2 was undone by the savepoint, and row 3 by
  // the retaining rollback.
  EXPECT_EQ(Count(), 1);
}

// A batch that ends with a savepoint's release: on PostgreSQL the release goes with the
// rows (the savepoint is gone after a whole run); a failing row leaves the savepoint for
// the rollback, which undoes the rows before it.
TEST_P(TJovQueryTest, ABatchReleasesItsSavepointWithTheRows) {
  auto linha = [this](StatementBatch& lote, int id) {
    TJovQuery q;
    q.SetDatabase(&db_);
    q.SQL().Add("INSERT INTO " + table_ + " (ID, NOME) VALUES (:ID, :NOME)");
    q.ParamByName("ID").SetAsInteger(id);
    q.ParamByName("NOME").SetAsString("n" + std::to_string(id));
    lote.Add(q);
  };
  Insert(1, "um");
  for (bool falha : {false, true}) {
    SCOPED_TRACE(falha ? "a row fails" : "whole");
    SavepointGuard pedido(db_, "JOV_LOTE");
    StatementBatch lote;
    // The whole run inserts 10 and 11. The failing run inserts 20 and then the duplicate 1.
    linha(lote, falha ? 20 : 10);
    linha(lote, falha ? 1 : 11);
    lote.ReleaseAtEnd("JOV_LOTE");
    if (falha) {
      EXPECT_THROW(lote.Run(db_), BatchError);
      EXPECT_TRUE(db_.HasSavepoint("JOV_LOTE"));
      pedido.Rollback();
    } else {
      lote.Run(db_);
      // After a whole run the release has already happened on PostgreSQL, but the savepoint is
      // still there on Firebird.
      EXPECT_EQ(db_.HasSavepoint("JOV_LOTE"), IsFirebird());
      pedido.Release();
    }
    EXPECT_FALSE(db_.HasSavepoint("JOV_LOTE"));
  }
  db_.Commit();
  EXPECT_EQ(Count(), 3);  // 1, 10 and 11
}

TEST_P(TJovQueryTest, ASavepointGuardUndoesOnlyItsOwnWorkUnlessReleased) {
  Insert(1, "um");  // uncommitted work before the guards
  {
    SavepointGuard kept(db_, "JOV_KEPT");
    Insert(2, "dois");
    kept.Release();
  }
  try {
    SavepointGuard undone(db_, "JOV_UNDONE");
    Insert(3, "tres");
    Insert(1, "again");  // fails: the scope is left by the error
    FAIL();
  } catch (const DatabaseError& e) {
    // A duplicate key is classified as a Constraint failure.
    EXPECT_EQ(e.Category(), ErrorCategory::Constraint) << e.what();
  }
  // On PostgreSQL too the transaction goes on with the work from before the failed scope.
  Insert(4, "quatro");
  {
    SavepointGuard explicitRollback(db_, "JOV_EXPLICIT");
    Insert(5, "cinco");
    explicitRollback.Rollback();
    EXPECT_FALSE(explicitRollback.Pending());
  }
  {
    SavepointGuard committed(db_, "JOV_COMMITTED");
    Insert(6, "seis");
    db_.CommitRetaining();  // ends the savepoint: nothing is left to undo
  }
  db_.Commit();
  TJovQuery q;
  q.SetDatabase(&db_);
  q.SQL().Add("SELECT ID FROM " + table_ + " ORDER BY ID");
  q.Open();
  std::vector<int> ids;
  for (; !q.Eof(); q.Next()) ids.push_back(q.FieldByName("ID").AsInteger());
  // Row 3 was undone by the failed scope and row 5 by the explicit rollback, leaving 1, 2, 4 and
  // 6.
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 4, 6}));
  EXPECT_FALSE(db_.InSavepoint());
}

TEST_P(TJovQueryTest, ALockedRowIsAConflictAndTryExecSQLRetriesIt) {
  Insert(1, "um");
  db_.Commit();
  TJovDatabase other;
  other.GetDatabase(&db_);
  other.Execute("UPDATE " + table_ + " SET NOME = 'lock' WHERE ID = 1", {}, 0);
  TJovQuery q;
  q.SetDatabase(&db_);
  // Firebird waits for the lock and reports the conflict once the other commits;
  // PostgreSQL reports it at once when asked not to wait.
  q.SQL().Add(IsFirebird() ? "UPDATE " + table_ + " SET NOME = 'x' WHERE ID = 1"
                           : "SELECT ID FROM " + table_ + " WHERE ID = 1 FOR UPDATE NOWAIT");
  // The lock is released by committing 300 ms later, while q is still waiting or retrying.
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Commit();
  });
  try {
    q.Open();
    ADD_FAILURE() << "the row was not locked";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.Category(), ErrorCategory::Conflict) << e.what();
    // A conflict counts as transient, which makes TryExecSQL retry it.
    EXPECT_TRUE(e.Transient());
  }
  release.join();
  db_.Rollback();
  // Once the lock is gone, the retry goes through.
  other.Execute("UPDATE " + table_ + " SET NOME = 'lock' WHERE ID = 1", {}, 0);
  std::thread releaseAgain([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Commit();
  });
  q.SQL().SetText("UPDATE " + table_ + " SET NOME = 'x' WHERE ID = 1");
  // On Firebird, 0 means no time-out: the attempt waits for the lock and then reports the
  // conflict. On PostgreSQL, 150 ms ends the first attempt before the commit.
  db_.SetExecTimeoutMs(IsFirebird() ? 0 : 150);
  // The first attempt fails (Firebird: the conflict once the other commits; PostgreSQL:
  // the time-out); the retry a second later updates.
  EXPECT_NO_THROW(q.TryExecSQL());
  releaseAgain.join();
  db_.Commit();
  q.SQL().SetText("SELECT NOME FROM " + table_ + " WHERE ID = 1");
  q.Open();
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "x");
}

TEST_P(TJovQueryTest, CachedStatementsAreReusedDroppedOnErrorAndFreedWithTheirScope) {
  {
    StatementCacheScope cache(db_);
    for (int i = 1; i <= 3; ++i) Insert(i, "n");
    db_.Commit();
    EXPECT_THROW(Insert(1, "again"), DatabaseError);
    db_.Rollback();
    // After the failure and rollback, the insert statement is prepared again inside the same cache
    // scope.
    Insert(4, "n");  // prepared anew after the failure
    EXPECT_EQ(Count(), 4);
    db_.Commit();
  }
  // Nothing prepared is left holding the table: Firebird lets it be dropped.
  EXPECT_NO_THROW(db_.Execute("DROP TABLE " + table_, {}, 0));
  db_.Commit();
}

TEST(PostgresSession, ServiceSessionsRunWithoutJitAndALostConnectionIsClassified) {
  std::string skip;
  auto target = testing::GetTestDatabase(testing::Target::Postgres, skip);
  if (!target) GTEST_SKIP() << skip;
  TJovDatabase db;
  db.SetDriverName("PG");
  db.SetDatabaseName(target->Host + ":" + target->Database);
  db.SetPort(target->Port);
  db.SetUser(target->User);
  db.SetPassword(target->Password);
  TJovQuery q;
  q.SetDatabase(&db);
  // The backend's process id lets a second connection terminate this session.
  q.SQL().Add("SELECT current_setting('jit') AS JIT, pg_backend_pid() AS PID");
  q.Open();
  EXPECT_EQ(q.FieldByName("JIT").AsString(), "off");
  const int64_t pid = q.FieldByName("PID").AsLargeInt();
  TJovDatabase other;
  other.GetDatabase(&db);
  // Killing the session makes q's next statement fail with ConnectionLost. That category is not
  // transient, so TryExecSQL would not retry it.
  other.Execute("SELECT pg_terminate_backend(" + std::to_string(pid) + ")", {}, 0);
  q.SQL().SetText("SELECT 1 AS N");
  try {
    q.Open();
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.Category(), ErrorCategory::ConnectionLost) << e.what();
    EXPECT_FALSE(e.Transient());
  }
}

INSTANTIATE_TEST_SUITE_P(All, TJovQueryTest, ::testing::ValuesIn(testing::kAllTargets),
                         [](const auto& info) { return testing::TargetName(info.param); });

TEST(TJovQuery, AQueryWithoutDatabaseFails) {
  TJovQuery q;
  q.SQL().Add("SELECT 1 FROM RDB$DATABASE");
  // With no connection set, RequireDatabase raises. Open wraps that error with its prefix, while
  // ExecSQL raises it as it is.
  EXPECT_THROW(q.Open(), DatabaseError);
  EXPECT_THROW(q.ExecSQL(), DatabaseError);
}

}  // namespace
}  // namespace db
