// Translated statements run on a real PostgreSQL server and give the expected values.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>

#include "jovlib/sql/TraduzSQL.h"

namespace sql {
namespace {

// An unset variable reads as the empty string, which SetUp takes to mean that no server is
// configured.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class PostgresDialect : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a port the fixture skips instead of failing, so the suite passes on machines without
    // a server.
    if (Env("JOV_TEST_PG_PORT").empty()) GTEST_SKIP() << "JOV_TEST_PG_* not set: no server";
    // PQconnectdbParams takes two parallel null-terminated arrays; raw only points into values, so
    // those strings must live until the call.
    const char* keys[] = {"host", "port", "user", "password", "dbname", nullptr};
    const std::string values[] = {Env("JOV_TEST_PG_HOST"), Env("JOV_TEST_PG_PORT"),
                                  Env("JOV_TEST_PG_USER"), Env("JOV_TEST_PG_PASSWORD"),
                                  Env("JOV_TEST_PG_DB")};
    const char* raw[] = {values[0].c_str(), values[1].c_str(), values[2].c_str(),
                         values[3].c_str(), values[4].c_str(), nullptr};
    conn_.reset(PQconnectdbParams(keys, raw, 0));
    ASSERT_EQ(PQstatus(conn_.get()), CONNECTION_OK) << PQerrorMessage(conn_.get());
    // A temporary table belongs to this session and disappears with the connection, so each test
    // starts from the same two rows.
    Exec(
        "CREATE TEMP TABLE PEDIDO (NOME VARCHAR(20), DT DATE, INICIO TIMESTAMP, "
        "FIM TIMESTAMP, QT INTEGER)");
    // The dates are written in the portable MM/DD/YYYY form and reach the server rewritten by
    // Exec; 'ana,b' puts a comma in the data for POSITION and LIST.
    Exec(
        "INSERT INTO PEDIDO VALUES ('ana,b', '12/31/2020', '12/31/2020 10:30:00', "
        "'12/31/2020 12:00:00', NULL), ('bia', '12/25/2020', '12/25/2020 08:00:00', "
        "'12/25/2020 08:10:00', 2)");
  }

  PGresult* Exec(const std::string& portable) {
    // Every statement, setup included, goes through the PostgreSQL translation before it runs.
    const std::string sql = TraduzSQL(portable, "PG");
    // Results are kept until the fixture ends, so the text that PQgetvalue points into stays valid
    // while the caller reads it.
    results_.emplace_back(PQexec(conn_.get(), sql.c_str()), PQclear);
    PGresult* r = results_.back().get();
    const auto status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << sql << "\n"
                                                                         << PQresultErrorMessage(r);
    return r;
  }

  // The first column of the first row, as text.
  std::string Value(const std::string& portable) {
    PGresult* r = Exec(portable);
    return PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "<no row>";
  }

  // Declared before results_, so when the fixture is destroyed the results are cleared before the
  // connection is finished.
  std::unique_ptr<PGconn, decltype(&PQfinish)> conn_{nullptr, PQfinish};
  std::vector<std::unique_ptr<PGresult, decltype(&PQclear)>> results_;
};

TEST_F(PostgresDialect, MacrosRunAndAnswer) {
  struct Row {
    const char* portable;
    const char* expected;
  };
  // Worked values: 12/31 minus 12/25 is 6 days, and 12:00 minus 10:30 is 90 minutes. The last row
  // checks that macro words inside a literal reach the server unchanged, with each doubled quote
  // coming back single.
  const Row rows[] = {
      {"SELECT COUNT(*) FROM PEDIDO WHERE DT = '12/31/2020'", "1"},
      {"SELECT LIST[NOME, '; ', NOME] FROM (SELECT NOME FROM PEDIDO ORDER BY NOME) X",
       "ana,b; bia"},
      {"FIRST[(SELECT NOME FROM PEDIDO ORDER BY NOME DESCENDING) P, 'E', 1]", "bia"},
      {"FIRST[(SELECT NOME FROM PEDIDO WHERE QT IS NULL) P, 'I', 1]", "ana,b"},
      {"SELECT UDF_DAYSPAN(DT, '12/25/2020') FROM PEDIDO WHERE NOME = 'ana,b'", "6"},
      {"SELECT UDF_WEEKDAY('12/31/2020')", "4"},
      {"SELECT UDF_MINUTESBETWEEN(FIM,INICIO) FROM PEDIDO WHERE NOME = 'ana,b'", "90"},
      {"SELECT UDF_HOUR(INICIO) FROM PEDIDO WHERE NOME = 'ana,b'", "10"},
      {"SELECT WEEK_NUMBER[DT] FROM PEDIDO WHERE NOME = 'bia'", "52"},
      {"SELECT POSITION(',' IN NOME) FROM PEDIDO WHERE NOME = 'ana,b'", "4"},
      {"SELECT SUBSTRING(NOME FROM 1 FOR 2) || ASCII_CHAR(33) FROM PEDIDO WHERE QT = 2", "bi!"},
      {"SELECT UDF_NVL(SUM(QT)) FROM PEDIDO WHERE QT IS NULL", "0"},
      {"SELECT CAST('HORA[12/31/2020 10:30:00,False]' AS TIMESTAMP)", "2020-12-31 10:30:00"},
      {"SELECT 'UDF_X = '''' DESCENDING LIST[ 12/31/2020'",
       "UDF_X = '' DESCENDING LIST[ 12/31/2020"},
  };
  for (const Row& row : rows) EXPECT_EQ(Value(row.portable), row.expected) << row.portable;
}

}  // namespace
}  // namespace sql
