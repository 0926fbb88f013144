// The same driver tests against PostgreSQL, Firebird through the server and Firebird
// embedded.
#include "jovlib/db/drivers/Driver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <thread>

#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/drivers/FirebirdConnection.h"
#include "jovlib/db/drivers/FirebirdStatus.h"
#include "jovlib/db/drivers/OracleConnection.h"
#include "jovlib/db/drivers/PostgresConnection.h"
#include "jovlib/db/drivers/TestDatabases.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace db::drivers {
namespace {

using testing::Target;

// Each test runs once per target in testing::kAllTargets. SetUp skips the test with the reason in
// `skip` when that target has no test database, opens `conn_`, then drops any table left by an
// earlier run under the same name.
class DriverTest : public ::testing::TestWithParam<Target> {
 protected:
  void SetUp() override {
    std::string skip;
    auto found = testing::GetTestDatabase(GetParam(), skip);
    if (!found) GTEST_SKIP() << skip;
    db_ = *found;
    conn_ = testing::ConnectTo(db_);
    // The table name comes from the test name: every character that is not a letter or digit
    // becomes '_', including the '/' before the parameter suffix, and the result is cut to 30
    // characters. For example, "TextParametersRoundTripUnchanged/…" gives
    // "T_TextParametersRoundTripUncha".
    table_ = std::string("T_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (auto& c : table_) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    table_ = table_.substr(0, 30);
    DropTable();
  }

  void TearDown() override {
    // `conn_` is still null when SetUp skipped before connecting.
    if (!conn_) return;
    // The rollback ends whatever transaction the test left open, failed or not, so DROP TABLE
    // starts in a fresh one.
    conn_->Rollback();
    DropTable();
  }

  void DropTable() {
    // DROP TABLE fails when the table does not exist. The commit makes a successful drop final
    // before the next CREATE, and the rollback ends the transaction that the failed statement
    // opened.
    try {
      conn_->Execute("DROP TABLE " + table_, {}, 0);
      conn_->Commit();
    } catch (const DatabaseError&) {
      conn_->Rollback();
    }
  }

  // Creates the test table from a column list, "TEXT" standing for the text blob type.
  void CreateTable(std::string columns) {
    // "MEMO" and "BINBLOB" are placeholders. Each occurrence becomes the engine's text or binary
    // blob type, so "M MEMO, B BINBLOB" turns into "M BLOB SUB_TYPE TEXT, B BLOB SUB_TYPE BINARY"
    // on Firebird and "M TEXT, B BYTEA" elsewhere. Neither replacement contains a placeholder
    // again, so the loop ends.
    const std::string memo = db_.IsFirebird() ? "BLOB SUB_TYPE TEXT" : "TEXT";
    const std::string bin = db_.IsFirebird() ? "BLOB SUB_TYPE BINARY" : "BYTEA";
    for (auto [from, to] : {std::pair{std::string("MEMO"), memo}, {std::string("BINBLOB"), bin}}) {
      for (size_t p; (p = columns.find(from)) != std::string::npos;)
        columns.replace(p, from.size(), to);
    }
    // The commit makes the new table visible to the second connections some tests open. The next
    // statement then starts its own transaction.
    conn_->Execute("CREATE TABLE " + table_ + " (" + columns + ")", {}, 0);
    conn_->Commit();
  }

  // Takes `params` by value so a test can pass a braced list of BindParam directly.
  Result Run(const std::string& sql, std::vector<BindParam> params = {}, int timeoutMs = 0) {
    return conn_->Execute(sql, params, timeoutMs);
  }

  // Takes any connection, so a test can count rows as another session sees them. COUNT(*) arrives
  // as int64_t, following the Result rule that integers are int64; at() throws if no row came
  // back.
  int64_t Count(Connection& conn) {
    auto r = conn.Execute("SELECT COUNT(*) FROM " + table_, {}, 0);
    return std::get<int64_t>(r.Rows.at(0).at(0));
  }

  testing::TestDatabase db_;
  std::unique_ptr<Connection> conn_;
  std::string table_;
};

// Each text must travel only as a bound value. Quotes, SQL-like text, marker-like ":NOTAPARAM",
// "?" and "$1", comments, CR/LF/tab and the empty string must all reach the table as written.
TEST_P(DriverTest, TextParametersRoundTripUnchanged) {
  CreateTable("ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(200), B VARCHAR(200), M MEMO");
  const std::string texts[] = {
      "O'Reilly \"quoted\"",
      "ação, coração, pão, über, ÇÃO",
      "'; DROP TABLE X; --",
      "a = :NOTAPARAM and ? and $1",
      "/* comment */ -- dash",
      "line one\r\nline two\ttab",
      "",
  };
  int id = 0;
  for (const auto& text : texts) {
    // One value fills all three :TXT markers. It is bound under the lower-case name "txt", so the
    // insert also relies on case-insensitive marker matching. `++id` numbers the rows 1 to 7.
    Run("INSERT INTO " + table_ + " (ID, A, B, M) VALUES (:ID, :TXT, :TXT, :TXT)",
        {{"ID", int64_t{++id}, {}}, {"txt", text, {}}});
  }
  // The loop's init-statement resets `id` to 1, so each text is looked up with the ID it was
  // inserted under. Comparing A = :TXT also proves the server compares the bound value equal to
  // the stored one.
  for (id = 1; const auto& text : texts) {
    SCOPED_TRACE(text);
    auto r = Run("SELECT A, B, M FROM " + table_ + " WHERE A = :TXT AND ID = :ID",
                 {{"TXT", text, {}}, {"ID", int64_t{id++}, {}}});
    ASSERT_EQ(r.Rows.size(), 1u);
    // The two VARCHAR columns and the memo must each return the identical string.
    for (const auto& v : r.Rows[0]) EXPECT_EQ(std::get<std::string>(v), text);
  }
  auto nulls = Run("SELECT COUNT(*) FROM " + table_ + " WHERE A IS NULL");
  // After seven inserts, no A is NULL, so the empty text was stored as an empty string.
  EXPECT_EQ(std::get<int64_t>(nulls.Rows[0][0]), 0) << "empty text must not turn into null";
}

TEST_P(DriverTest, LongTextAndBinaryBlobsRoundTrip) {
  CreateTable("ID INTEGER NOT NULL, M MEMO, B BINBLOB");
  std::string longText;
  // `longText` grows one numbered line at a time until it reaches at least 100000 bytes, with
  // multi-byte characters in every line.
  for (int i = 0; longText.size() < 100000; ++i)
    longText += "linha " + std::to_string(i) + " ção\n";
  std::string bytes;
  // The 70000 bytes cycle through every value 0 to 255, zeros included. The Blob type on the
  // parameter makes the driver bind them as binary rather than as text.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i % 256);
  Run("INSERT INTO " + table_ + " VALUES (1, :M, :B)",
      {{"M", longText, {}}, {"B", bytes, data::FieldType::Blob}});
  auto r = Run("SELECT M, B FROM " + table_);
  EXPECT_EQ(std::get<std::string>(r.Rows.at(0)[0]), longText);
  EXPECT_EQ(std::get<std::string>(r.Rows.at(0)[1]), bytes);
  // The binary column is reported as DataType::Blob on every target.
  EXPECT_EQ(r.Columns[1].Type, DataType::Blob);
}

TEST_P(DriverTest, ColumnMetadataAndValues) {
  CreateTable(
      "N2 NUMERIC(15,2), N3 NUMERIC(15,3), D DATE, TS TIMESTAMP, C CHAR(5), V VARCHAR(20), "
      "M MEMO, I INTEGER, BI BIGINT, SI SMALLINT, F DOUBLE PRECISION");
  // Dates and time stamps are doubles. Only the FieldType on their parameters tells the driver
  // they are not plain numbers; the date is the leap day 2024-02-29.
  const double date = rtl::EncodeDate(2024, 2, 29);
  const double stamp = rtl::EncodeDate(1998, 12, 31) + rtl::EncodeTime(23, 59, 58, 0);
  Run("INSERT INTO " + table_ + " VALUES (:N2, :N3, :D, :TS, :C, :V, :M, :I, :BI, :SI, :F)",
      {{"N2", 1234567890123.45, {}},
       {"N3", -0.125, {}},
       {"D", date, data::FieldType::Date},
       {"TS", stamp, data::FieldType::DateTime},
       {"C", std::string("ção"), {}},
       {"V", std::string("várias"), {}},
       {"M", std::string("memo é"), {}},
       {"I", int64_t{-2147483647}, {}},
       {"BI", int64_t{9007199254740993}, {}},
       {"SI", int64_t{-7}, {}},
       {"F", 0.1, {}}});
  auto r = Run("SELECT * FROM " + table_);
  ASSERT_EQ(r.Columns.size(), 11u);
  const bool fb = db_.IsFirebird();
  struct Expect {
    DataType type;
    int size, precision, scale;
    bool fixed;
  };
  // Firebird reports NUMERIC(15,x) with precision 18 and gives the integer types a precision (9,
  // 18, 4), where PostgreSQL reports 15 and 0. Firebird's memo also comes back as WideHMemo, not
  // WideMemo.
  const Expect expected[] = {
      {DataType::BCD, 0, fb ? 18 : 15, 2, false},
      {DataType::BCD, 0, fb ? 18 : 15, 3, false},
      {DataType::Date, 0, 0, 0, false},
      {DataType::DateTimeStamp, 0, 0, 0, false},
      {DataType::WideString, 5, 0, 0, true},
      {DataType::WideString, 20, 0, 0, false},
      {fb ? DataType::WideHMemo : DataType::WideMemo, 0, 0, 0, false},
      {DataType::Int32, 0, fb ? 9 : 0, 0, false},
      {DataType::Int64, 0, fb ? 18 : 0, 0, false},
      {DataType::Int16, 0, fb ? 4 : 0, 0, false},
      {DataType::Double, 0, 0, 0, false},
  };
  for (size_t i = 0; i < r.Columns.size(); ++i) {
    const auto& c = r.Columns[i];
    SCOPED_TRACE(c.Name);
    // Comparing names instead of enum values gives a readable failure message.
    EXPECT_EQ(DataTypeName(c.Type), std::string(DataTypeName(expected[i].type)));
    EXPECT_EQ(c.Size, expected[i].size);
    EXPECT_EQ(c.Precision, expected[i].precision);
    EXPECT_EQ(c.Scale, expected[i].scale);
    EXPECT_EQ(c.FixedLength, expected[i].fixed);
  }
  // SameText ignores case because each engine folds unquoted identifiers to its own case.
  EXPECT_TRUE(rtl::SameText(r.Columns[0].Name, "N2"));
  const auto& row = r.Rows.at(0);
  // NUMERIC columns are typed BCD but their values come back as double. The exact comparison
  // requires the read value to be the same double as the literal.
  EXPECT_EQ(std::get<double>(row[0]), 1234567890123.45);
  EXPECT_EQ(std::get<double>(row[1]), -0.125);
  EXPECT_EQ(std::get<double>(row[2]), date);
  // A tolerance of 1e-9 day is about 86 microseconds. It allows for rounding in how the time of
  // day is encoded.
  EXPECT_NEAR(std::get<double>(row[3]), stamp, 1e-9) << "a time stamp keeps its date and time";
  // "ção" is 3 characters but 5 bytes. Padding to 5 characters adds two spaces, which shows Size
  // and padding count characters, not bytes.
  EXPECT_EQ(std::get<std::string>(row[4]), "ção  ") << "CHAR(5) keeps its padding to 5 characters";
  EXPECT_EQ(std::get<std::string>(row[5]), "várias");
  EXPECT_EQ(std::get<std::string>(row[6]), "memo é");
  EXPECT_EQ(std::get<int64_t>(row[7]), -2147483647);
  EXPECT_EQ(std::get<int64_t>(row[8]), 9007199254740993);
  EXPECT_EQ(std::get<int64_t>(row[9]), -7);
  EXPECT_EQ(std::get<double>(row[10]), 0.1);
}

TEST_P(DriverTest, NullParametersAndNullValues) {
  CreateTable("I INTEGER, D DATE, V VARCHAR(10), M MEMO");
  // A value-less data::Value binds NULL. Typing one of the nulls as Date checks that the FieldType
  // does not stop a null from being bound.
  Run("INSERT INTO " + table_ + " VALUES (:I, :D, :V, :M)",
      {{"I", {}, {}}, {"D", {}, data::FieldType::Date}, {"V", {}, {}}, {"M", {}, {}}});
  auto r = Run("SELECT * FROM " + table_);
  for (const auto& v : r.Rows.at(0)) EXPECT_TRUE(data::IsNull(v));
}

TEST_P(DriverTest, FailedStatementReportsTheServerMessage) {
  try {
    Run("SELECT * FROM NO_SUCH_TABLE_X");
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    // The name is searched in upper case because the server may echo it in another case. Code must
    // carry the server's error code, and a plain failure must not be flagged as a time-out.
    EXPECT_NE(rtl::UpperCase(e.what()).find("NO_SUCH_TABLE_X"), std::string::npos) << e.what();
    EXPECT_FALSE(e.Code().empty());
    EXPECT_FALSE(e.TimedOut());
  }
}

TEST_P(DriverTest, MissingParameterIsAnError) {
  // :P has no BindParam, and that must raise an error instead of binding NULL. Firebird needs
  // RDB$DATABASE as a FROM source; PostgreSQL gets a one-row derived table.
  EXPECT_THROW(
      Run("SELECT 1 FROM " + std::string(db_.IsFirebird() ? "RDB$DATABASE" : "(SELECT 1) X") +
          " WHERE 1 = :P"),
      DatabaseError);
}

TEST_P(DriverTest, TimeOutCancelsAStatementWaitingForALock) {
  // The row is committed first so the second connection can lock it. `other` then leaves its
  // update uncommitted, and our update blocks on that lock until the 300 ms time-out cancels it.
  CreateTable("ID INTEGER NOT NULL PRIMARY KEY, V INTEGER");
  Run("INSERT INTO " + table_ + " VALUES (1, 0)");
  conn_->Commit();
  auto other = testing::ConnectTo(db_);
  other->Execute("UPDATE " + table_ + " SET V = 1 WHERE ID = 1", {}, 0);  // holds the row lock
  auto start = std::chrono::steady_clock::now();
  try {
    Run("UPDATE " + table_ + " SET V = 2 WHERE ID = 1", {}, 300);
    FAIL() << "the update did not wait for the lock";
  } catch (const DatabaseError& e) {
    EXPECT_TRUE(e.TimedOut()) << e.what();
    // The message text must contain what TimeoutMessage promises callers.
    EXPECT_NE(rtl::UpperCase(e.what()).find("TIMEOUT EXPIRED"), std::string::npos);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The upper bound shows the time-out fired instead of the wait going on. The 250 ms lower bound,
  // below the 300 ms asked for, shows the statement really waited and did not fail at once.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  // Releasing the other session's lock and ending our failed transaction leaves both connections
  // clean.
  other->Rollback();
  conn_->Rollback();
  // The connection is still usable, and a later statement without time-out is not cancelled.
  Run("UPDATE " + table_ + " SET V = 3 WHERE ID = 1");
  // The sleep outlasts the earlier 300 ms time-out, so a timer still armed from the cancelled
  // statement would fire here. The read afterwards must succeed and see the 3 written in this
  // transaction.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(std::get<int64_t>(Run("SELECT V FROM " + table_).Rows.at(0).at(0)), 3);
}

TEST_P(DriverTest, CommitRetainingKeepsTheTransactionOpen) {
  CreateTable("ID INTEGER NOT NULL");
  auto other = testing::ConnectTo(db_);
  Run("INSERT INTO " + table_ + " VALUES (1)");
  // After CommitRetaining, row 1 must be committed, so the other session counts it, while `conn_`
  // still reports a transaction.
  conn_->CommitRetaining();
  EXPECT_TRUE(conn_->InTransaction());
  EXPECT_EQ(Count(*other), 1);
  // Ends the transaction that Count opened on `other`.
  other->Rollback();
  Run("INSERT INTO " + table_ + " VALUES (2)");
  // RollbackRetaining undoes only row 2, inserted after the retaining commit. That leaves a count
  // of 1 in the still-open transaction.
  conn_->RollbackRetaining();
  EXPECT_TRUE(conn_->InTransaction());
  EXPECT_EQ(Count(*conn_), 1);
  conn_->Commit();
  EXPECT_FALSE(conn_->InTransaction());
}

TEST_P(DriverTest, SavepointRollbackUndoesOnlyTheLaterWork) {
  CreateTable("ID INTEGER NOT NULL PRIMARY KEY");
  Run("INSERT INTO " + table_ + " VALUES (1)");
  conn_->Savepoint("ORDER_1");
  Run("INSERT INTO " + table_ + " VALUES (2)");
  // The duplicate key fails inside the savepoint's scope. Rolling back to it must undo row 2 and
  // also make the transaction usable again, since PostgreSQL refuses further statements in a
  // failed transaction until then.
  EXPECT_THROW(Run("INSERT INTO " + table_ + " VALUES (1)"), DatabaseError);
  conn_->RollbackToSavepoint("ORDER_1");
  Run("INSERT INTO " + table_ + " VALUES (3)");
  conn_->Savepoint("ORDER_2");
  Run("INSERT INTO " + table_ + " VALUES (4)");
  // A released savepoint keeps its work: row 4 survives, and the final rows are 1, 3 and 4.
  conn_->ReleaseSavepoint("ORDER_2");
  conn_->Commit();
  auto r = Run("SELECT ID FROM " + table_ + " ORDER BY ID");
  ASSERT_EQ(r.Rows.size(), 3u);
  EXPECT_EQ(std::get<int64_t>(r.Rows[0][0]), 1);
  EXPECT_EQ(std::get<int64_t>(r.Rows[1][0]), 3);
  EXPECT_EQ(std::get<int64_t>(r.Rows[2][0]), 4);
  // Contains ';' and spaces, so it is not a plain identifier. It is refused before any SQL is
  // sent.
  EXPECT_THROW(conn_->Savepoint("X; DROP TABLE Y"), DatabaseError);
}

// A savepoint nothing ran after yet (one driver holds it back until the next statement)
// is rolled back to, released and read under like any other, and still guards the work
// after it.
TEST_P(DriverTest, ASavepointWithNothingAfterItBehavesAsAnyOther) {
  CreateTable("ID INTEGER NOT NULL PRIMARY KEY");
  // Sequence: A is set and at once rolled back to (A stays set), and B is set and released with
  // nothing in between. A failing insert then must still be undone by rolling back to A.
  Run("INSERT INTO " + table_ + " VALUES (1)");
  conn_->Savepoint("A");
  conn_->RollbackToSavepoint("A");
  conn_->Savepoint("B");
  conn_->ReleaseSavepoint("B");
  EXPECT_THROW(Run("INSERT INTO " + table_ + " VALUES (1)"), DatabaseError);
  conn_->RollbackToSavepoint("A");
  Run("INSERT INTO " + table_ + " VALUES (2)");
  // The count runs right after C is set with nothing before it, so the held-back savepoint must
  // not disturb the read.
  conn_->Savepoint("C");
  EXPECT_EQ(Count(*conn_), 2);
  conn_->ReleaseSavepoint("C");
  conn_->ReleaseSavepoint("A");
  conn_->Commit();
  // Rows 1 and 2 are committed.
  EXPECT_EQ(Count(*conn_), 2);
}

// A savepoint released and set again under its name (one order after another) guards only
// the work after it; a released savepoint cannot be rolled back to, and its release does
// not outlive its transaction.
TEST_P(DriverTest, ASavepointSetAgainAfterItsReleaseGuardsOnlyTheLaterWork) {
  CreateTable("ID INTEGER NOT NULL PRIMARY KEY");
  const std::string insert = "INSERT INTO " + table_ + " VALUES (:ID)";
  auto row = [&](int64_t id) { Run(insert, {{"ID", id, {}}}); };
  // The same sequence runs without and then with the statement cache, since cached statements must
  // survive savepoint rollbacks too.
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "statement cache" : "no statement cache");
    conn_->SetStatementCache(cache);
    // Clears the rows committed by the previous pass. The commit further down makes the delete
    // final.
    Run("DELETE FROM " + table_);
    conn_->Savepoint("ORDER_1");
    row(1);
    conn_->ReleaseSavepoint("ORDER_1");
    conn_->Commit();
    // A new transaction begins here. Setting and releasing another savepoint first checks that
    // releases in one transaction do not shift names in the next.
    conn_->Savepoint("OTHER");
    conn_->ReleaseSavepoint("OTHER");
    conn_->Savepoint("ORDER_1");
    row(2);
    conn_->ReleaseSavepoint("ORDER_1");
    conn_->Savepoint("ORDER_1");
    row(3);
    // Only row 3 is undone. Rows 1 and 2 stay, so the count is 2.
    conn_->RollbackToSavepoint("ORDER_1");
    EXPECT_EQ(Count(*conn_), 2);
    conn_->ReleaseSavepoint("ORDER_1");
    conn_->Commit();
    EXPECT_EQ(Count(*conn_), 2);
    conn_->Savepoint("ORDER_1");
    conn_->ReleaseSavepoint("ORDER_1");
    row(4);
    // ORDER_1 was released in this transaction, so rolling back to it must fail. The rollback that
    // follows discards row 4.
    EXPECT_THROW(conn_->RollbackToSavepoint("ORDER_1"), DatabaseError);
    conn_->Rollback();
  }
  // Switching the cache off frees every cached statement before TearDown drops the table they were
  // prepared against.
  conn_->SetStatementCache(false);
}

// A batch that is not asked its row counts still writes every row; asked, they are right.
TEST_P(DriverTest, BatchWithoutRowCountsWritesEveryRow) {
  CreateTable("ID INTEGER NOT NULL");
  const std::string insert = "INSERT INTO " + table_ + " VALUES (:ID)";
  std::vector<BatchStatement> batch;
  // Trace: three inserts with ids 1 to 3, then an update adding 10 to every ID above 1.
  for (int64_t id = 1; id <= 3; ++id) batch.push_back({insert, {{"ID", id, {}}}});
  batch.push_back({"UPDATE " + table_ + " SET ID = ID + 10 WHERE ID > 1", {}});
  for (bool cache : {false, true}) {
    conn_->SetStatementCache(cache);
    Run("DELETE FROM " + table_);
    // Without counts the values may be -1, but there is still one per statement.
    EXPECT_EQ(conn_->ExecuteBatch(batch, 0, false).size(), 4u);
    // The second run inserts 1, 2 and 3 next to 1, 12 and 13. Its update then changes 12, 13, 2
    // and 3 (four rows), giving 22, 23, 12, 13, 1 and 1, which is 6 rows.
    EXPECT_EQ(conn_->ExecuteBatch(batch, 0, true), (std::vector<int64_t>{1, 1, 1, 4}));
    EXPECT_EQ(Count(*conn_), 6);
  }
  conn_->SetStatementCache(false);
}

TEST_P(DriverTest, RowsAffectedOfDataChangingStatements) {
  CreateTable("ID INTEGER NOT NULL");
  for (int i = 0; i < 3; ++i)
    Run("INSERT INTO " + table_ + " VALUES (:I)", {{"I", int64_t{i}, {}}});
  // Rows 0, 1 and 2 exist, and ID > 0 matches 1 and 2, hence RowsAffected 2 and no rows returned.
  auto r = Run("UPDATE " + table_ + " SET ID = ID + 10 WHERE ID > :I", {{"I", int64_t{0}, {}}});
  EXPECT_FALSE(r.HasRows);
  EXPECT_EQ(r.RowsAffected, 2);
}

// A duplicate key at each place of a batch, with and without prepared statements, asked
// its row counts or not (on Firebird: one EXECUTE BLOCK): the error names it, the
// statements before it are undone with the savepoint, none after it ran, and the
// connection goes on with single statements and batches.
TEST_P(DriverTest, BatchNamesTheFailingStatementAndLeavesTheConnectionUsable) {
  CreateTable("ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(20)");
  // The committed row with ID 1 is the key every failing batch collides with.
  Run("INSERT INTO " + table_ + " (ID, V) VALUES (1, 'kept')");
  conn_->Commit();
  const std::string insert = "INSERT INTO " + table_ + " (ID, V) VALUES (:ID, :V)";
  auto row = [&insert](int64_t id) {
    return BatchStatement{insert,
                          {{"ID", id, {}}, {"V", std::string("v") + std::to_string(id), {}}}};
  };
  int64_t next = 10;
  for (bool cache : {false, true}) {
    conn_->SetStatementCache(cache);
    for (bool counts : {true, false}) {
      // There are 12 cases: cache on or off, counts asked or not, failing at the first, a middle
      // or the last place.
      for (size_t failing : {size_t{0}, size_t{2}, size_t{3}}) {
        SCOPED_TRACE("cache " + std::to_string(cache) + ", counts " + std::to_string(counts) +
                     ", failing " + std::to_string(failing));
        std::vector<BatchStatement> batch;
        // Only the non-failing places consume `next`. In the first case the batch is ids 1, 10,
        // 11, 12, `next` becomes 13, and the error must carry index 0.
        for (size_t i = 0; i < 4; ++i) batch.push_back(row(i == failing ? 1 : next++));
        conn_->Savepoint("BATCH");
        try {
          conn_->ExecuteBatch(batch, 0, counts);
          ADD_FAILURE() << "no error";
        } catch (const BatchError& e) {
          EXPECT_EQ(e.Index(), failing);
          EXPECT_EQ(e.Category(), ErrorCategory::Constraint) << e.what();
        }
        // Rolling back to the savepoint removes the rows the batch wrote before the failure,
        // leaving only the committed row.
        conn_->RollbackToSavepoint("BATCH");
        EXPECT_EQ(Count(*conn_), 1);
        const std::vector<int64_t> changed =
            conn_->ExecuteBatch({row(next), row(next + 1)}, 0, counts);
        if (counts) {
          EXPECT_EQ(changed, (std::vector<int64_t>{1, 1}));
        }
        conn_->ReleaseSavepoint("BATCH");
        auto r =
            Run("SELECT V FROM " + table_ + " WHERE ID >= :ID ORDER BY ID", {{"ID", next, {}}});
        ASSERT_EQ(r.Rows.size(), 2u);
        EXPECT_EQ(std::get<std::string>(r.Rows[1][0]), "v" + std::to_string(next + 1));
        // Removes this case's rows, so every case starts from the single committed row. `next`
        // skips the two ids just used.
        Run("DELETE FROM " + table_ + " WHERE ID <> 1");
        next += 2;
      }
    }
  }
  conn_->SetStatementCache(false);
  // Only the committed row remains after all cases.
  conn_->Commit();
  EXPECT_EQ(Count(*conn_), 1);
}

// Rows of every column type written by a batch without row counts (on Firebird with the
// statement cache: in EXECUTE BLOCKs, as many as fit each) read back the same as rows
// written by single statements: text in and beyond the basic Latin range, a long memo,
// rounded numerics, dates, nulls; an update and a delete among them.
TEST_P(DriverTest, BatchWritesEveryTypeAsSingleStatementsDo) {
  CreateTable(
      "ID INTEGER NOT NULL, LADO CHAR(1), S VARCHAR(1500), C CHAR(3), N NUMERIC(15,2), "
      "SM NUMERIC(4,1), D DOUBLE PRECISION, BIG BIGINT, DT DATE, TS TIMESTAMP, M MEMO");
  const std::string insert = "INSERT INTO " + table_ +
                             " (ID, LADO, S, C, N, SM, D, BIG, DT, TS, M) VALUES (:ID, :LADO, "
                             ":S, :C, :N, :SM, :D, :BIG, :DT, :TS, :M)";
  auto row = [&](int64_t id, const std::string& lado) {
    // Every fifth id (5, 10, …, 40) has NULL in every value column.
    const bool nulo = id % 5 == 0;
    auto valor = [nulo](data::Value v) { return nulo ? data::Value{} : v; };
    return BatchStatement{
        insert,
        {{"ID", id, {}},
         {"LADO", lado, {}},
         {"S", valor(std::string("Pão de açúcar ") + std::string(id * 30, 'x')), {}},
         {"C", valor(std::string("ç") + std::to_string(id % 10)), {}},
         {"N", valor(1234.565 + static_cast<double>(id)), {}},
         {"SM", valor(std::string("12.35")), {}},
         {"D", valor(0.1 * static_cast<double>(id)), {}},
         {"BIG", valor(int64_t{5000000000} + id), {}},
         {"DT", valor(45000.75 + static_cast<double>(id)), data::FieldType::Date},
         {"TS", valor(45000.5 + static_cast<double>(id)), data::FieldType::DateTime},
         {"M", valor(std::string(id == 3 ? 40000 : 10, 'm')), data::FieldType::Memo}}};
  };
  conn_->SetStatementCache(true);
  std::vector<BatchStatement> batch;
  for (int64_t id = 1; id <= 40; ++id) batch.push_back(row(id, "B"));
  batch.push_back({"UPDATE " + table_ + " SET S = :S WHERE ID = :ID AND LADO = :LADO",
                   {{"S", std::string("mudou"), {}}, {"ID", int64_t{7}, {}}, {"LADO", "B", {}}}});
  batch.push_back({"DELETE FROM " + table_ + " WHERE ID = :ID AND LADO = :LADO",
                   {{"ID", int64_t{8}, {}}, {"LADO", std::string("B"), {}}}});
  // Side B is written in one batch without counts and with the statement cache on. Side A then
  // gets the same values through single statements, with the same update and delete done by
  // literal SQL.
  conn_->ExecuteBatch(batch, 0, false);
  for (int64_t id = 1; id <= 40; ++id) {
    const BatchStatement s = row(id, "A");
    Run(s.Sql, s.Params);
  }
  Run("UPDATE " + table_ + " SET S = 'mudou' WHERE ID = 7 AND LADO = 'A'");
  Run("DELETE FROM " + table_ + " WHERE ID = 8 AND LADO = 'A'");
  conn_->SetStatementCache(false);
  const std::string colunas = "SELECT ID, S, C, N, SM, D, BIG, DT, TS, M FROM " + table_;
  auto a = Run(colunas + " WHERE LADO = 'A' ORDER BY ID");
  auto b = Run(colunas + " WHERE LADO = 'B' ORDER BY ID");
  // Forty ids minus the deleted id 8 leaves 39 rows per side.
  ASSERT_EQ(a.Rows.size(), 39u);
  ASSERT_EQ(b.Rows.size(), a.Rows.size());
  for (size_t r = 0; r < a.Rows.size(); ++r)
    for (size_t c = 0; c < a.Columns.size(); ++c)
      EXPECT_EQ(a.Rows[r][c], b.Rows[r][c]) << "row " << r << ", column " << a.Columns[c].Name;
  // Ids 1 to 7 precede the deleted 8, so row index 6 is id 7, the one the update changed.
  EXPECT_EQ(std::get<std::string>(b.Rows[6][1]), "mudou");
}

// TargetName gives each instantiation a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(All, DriverTest, ::testing::ValuesIn(testing::kAllTargets),
                         [](const auto& info) { return testing::TargetName(info.param); });

TEST(PostgresDriver, CommitOfAFailedTransactionIsAnError) {
  std::string skip;
  auto db = testing::GetTestDatabase(Target::Postgres, skip);
  if (!db) GTEST_SKIP() << skip;
  auto conn = testing::ConnectTo(*db);
  // The failed statement leaves the PostgreSQL transaction aborted. Commit must then raise an
  // error, and afterwards no transaction may be active.
  EXPECT_THROW(conn->Execute("SELECT * FROM NO_SUCH_TABLE", {}, 0), DatabaseError);
  EXPECT_THROW(conn->Commit(), DatabaseError);
  EXPECT_FALSE(conn->InTransaction());
}

TEST(FirebirdDriver, ErrorsAreClassifiedFromEveryCodeOfTheStatusVector) {
  struct Case {
    std::vector<ISC_STATUS> status;
    ErrorCategory category;
  } cases[] = {
      {{isc_arg_gds, isc_deadlock, isc_arg_gds, isc_update_conflict, isc_arg_gds,
        isc_concurrent_transaction, isc_arg_number, 42},
       ErrorCategory::Conflict},
      {{isc_arg_gds, isc_lock_conflict, isc_arg_gds, isc_deadlock}, ErrorCategory::Conflict},
      {{isc_arg_gds, isc_deadlock}, ErrorCategory::Deadlock},
      {{isc_arg_gds, isc_lock_timeout, isc_arg_gds, isc_deadlock}, ErrorCategory::Timeout},
      {{isc_arg_gds, isc_network_error, isc_arg_string, 0, isc_arg_gds, isc_net_read_err},
       ErrorCategory::ConnectionLost},
      {{isc_arg_gds, isc_unique_key_violation, isc_arg_string, 0, isc_arg_string, 0},
       ErrorCategory::Constraint},
      {{isc_arg_gds, isc_dsql_error, isc_arg_gds, isc_sqlerr, isc_arg_number, -104},
       ErrorCategory::Other},
      // A warning after the error says nothing about the error.
      {{isc_arg_gds, isc_dsql_error, isc_arg_warning, isc_deadlock}, ErrorCategory::Other},
  };
  for (auto& c : cases) {
    // The status vectors are pairs of argument kind and value, so each case needs the end marker
    // before it is classified. The failure message shows the first error code.
    c.status.push_back(isc_arg_end);
    EXPECT_EQ(FirebirdCategory(c.status.data()), c.category) << c.status[1];
  }
}

TEST(PostgresDriver, ErrorsAreClassifiedFromTheSqlState) {
  // Connection-class states and 57P01 count as a lost connection, and integrity states as
  // constraints. The undefined-table state 42P01 and an empty state fall back to Other.
  const std::pair<const char*, ErrorCategory> cases[] = {
      {"40001", ErrorCategory::Conflict},       {"55P03", ErrorCategory::Conflict},
      {"40P01", ErrorCategory::Deadlock},       {"57014", ErrorCategory::Timeout},
      {"08006", ErrorCategory::ConnectionLost}, {"57P01", ErrorCategory::ConnectionLost},
      {"23505", ErrorCategory::Constraint},     {"23503", ErrorCategory::Constraint},
      {"42P01", ErrorCategory::Other},          {"", ErrorCategory::Other},
  };
  for (const auto& [state, category] : cases) EXPECT_EQ(PostgresCategory(state), category) << state;
}

TEST(FirebirdDriver, ConnectionStringChoosesEmbeddedOrServerAccess) {
  struct Case {
    ParamList params;
    const char* expected;
  };
  // Without Server the path is used as it stands. With Server it becomes "srv:path", and Port is
  // added as "srv/port:". A port already in Server wins over Port, and a Server of only blanks
  // counts as absent.
  const Case cases[] = {
      {{"Database=/var/db/erp.fdb"}, "/var/db/erp.fdb"},
      {{"Server=srv", "Database=/var/db/erp.fdb"}, "srv:/var/db/erp.fdb"},
      {{"Server=srv", "Database=C:\\DADOS\\BASE.FDB", "Port=3051"}, "srv/3051:C:\\DADOS\\BASE.FDB"},
      {{"Server=srv/3052", "Database=/x.fdb", "Port=3051"}, "srv/3052:/x.fdb"},
      {{"Server= ", "Database=/x.fdb", "Port=3051"}, "/x.fdb"},
  };
  for (const auto& c : cases) EXPECT_EQ(FirebirdConnection::ConnectionString(c.params), c.expected);
}

// Keepalive, idle, interval and count of this process's TCP sockets connected to `port`.
std::vector<std::array<int, 4>> KeepalivesTo(int port) {
  std::vector<std::array<int, 4>> sockets;
  // Every open descriptor of the process is listed by its number. Those that are not sockets, or
  // whose peer is not IPv4 on `port`, fail the check and are skipped.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != port)
      continue;
    // Zero-initialized, so an option that getsockopt cannot read stays 0 and shows up in the
    // comparison.
    std::array<int, 4> v{};
    const std::pair<int, int> options[] = {{SOL_SOCKET, SO_KEEPALIVE},
                                           {IPPROTO_TCP, TCP_KEEPIDLE},
                                           {IPPROTO_TCP, TCP_KEEPINTVL},
                                           {IPPROTO_TCP, TCP_KEEPCNT}};
    for (size_t i = 0; i < v.size(); ++i) {
      socklen_t n = sizeof(int);
      getsockopt(fd, options[i].first, options[i].second, &v[i], &n);
    }
    sockets.push_back(v);
  }
  return sockets;
}

// A client machine gone without a word is found in minutes on both ends: the client's
// socket probes the server, and the server's session probes the client (and frees its
// locks).
TEST(PostgresDriver, ConnectionsKeepTcpAliveBothWays) {
  std::string skip;
  auto db = testing::GetTestDatabase(Target::Postgres, skip);
  if (!db) GTEST_SKIP() << skip;
  auto conn = testing::ConnectTo(*db);
  for (const auto& [setting, value] : {std::pair{"tcp_keepalives_idle", "60"},
                                       {"tcp_keepalives_interval", "10"},
                                       {"tcp_keepalives_count", "6"}}) {
    // The server-side session settings make the server probe the client.
    auto r = conn->Execute(std::string("SHOW ") + setting, {}, 0);
    EXPECT_EQ(std::get<std::string>(r.Rows.at(0).at(0)), value) << setting;
  }
  auto sockets = KeepalivesTo(db->Port);
  ASSERT_FALSE(sockets.empty());
  // On the client socket, keepalive is on, with 60 s idle, 10 s between probes and 6 probes. A
  // silent peer is therefore dropped after about 60 + 6 × 10 = 120 seconds.
  for (const auto& s : sockets) EXPECT_EQ(s, (std::array<int, 4>{1, 60, 10, 6}));
}

// Through a server the attachment asks for a dummy packet to an idle connection every
// minute; embedded there is no connection to watch.
TEST(FirebirdDriver, ServerAttachmentAsksForDummyPackets) {
  const std::string item("\x3A\x04\x3C\x00\x00\x00", 6);
  // Dpb builds the attachment parameters from the list. The item must be there when a Server is
  // given and absent for a database path alone; a real server attachment then has to open with it.
  EXPECT_NE(FirebirdConnection::Dpb({"Server=srv/3051", "Database=/x.fdb"}).find(item),
            std::string::npos);
  EXPECT_EQ(FirebirdConnection::Dpb({"Database=/x.fdb"}).find(item), std::string::npos);
  std::string skip;
  auto db = testing::GetTestDatabase(Target::FirebirdServer, skip);
  if (!db) GTEST_SKIP() << skip;
  auto conn = testing::ConnectTo(*db);
  auto r = conn->Execute("SELECT 1 FROM RDB$DATABASE", {}, 0);
  EXPECT_EQ(r.Rows.size(), 1u);
}

TEST(OracleDriver, OpeningNamesTheMissingClientLibrary) {
  auto conn = CreateConnection("Ora");
  try {
    // Opening must fail with a message that names the client library, and it must leave the
    // connection marked as not connected.
    conn->Open({"Server=srv", "Database=ORCL"});
    FAIL() << "opened";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("libclntsh"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(conn->Connected());
}

TEST(Drivers, UnknownDriverIsRefused) {
  // Any identifier other than "FB", "PG" or "Ora" is refused when the connection is created.
  EXPECT_THROW(CreateConnection("XX"), DatabaseError);
}

}  // namespace
}  // namespace db::drivers
