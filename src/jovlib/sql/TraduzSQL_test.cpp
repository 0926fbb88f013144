/*
 * Checks TraduzSQL by input and exact expected output. It covers a parameterized table of
 * statements per driver, statements that must come back unchanged on all three drivers, and the
 * messages and exception types for unknown functions, unclosed macros and bad HORA flags. It also
 * covers the Oracle alias.* expansion through a column lookup that records what it is asked. The
 * expected strings keep the spacing the rewrites leave, such as doubled blanks where a word was
 * dropped.
 */
#include "jovlib/sql/TraduzSQL.h"

#include <gtest/gtest.h>

#include <map>

namespace sql {
namespace {

// One row of the table: the driver name passed to TraduzSQL, the portable statement and the exact
// text expected back.
struct Case {
  const char* driver;
  const char* input;
  const char* expected;
};

// Lets gtest print a failing case as driver and input instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.driver << ": " << c.input;
}

// Each Case runs as its own test instance.
class Translation : public ::testing::TestWithParam<Case> {};

TEST_P(Translation, GivesTheDriversForm) {
  // The FIRST rows show the two kinds. 'E' wraps the select: Oracle puts it in an outer SELECT *
  // with ROWNUM, and PostgreSQL puts LIMIT inside a derived table named by the alias. 'I' puts the
  // limit into the select itself: ROWNUM goes before any existing condition or ORDER BY, and LIMIT
  // goes at the end.
  const Case& c = GetParam();
  // Only the default empty column lookup is passed here, so the Oracle alias.* cases are left to
  // OracleAliasExpansion.
  EXPECT_EQ(TraduzSQL(c.input, c.driver), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dialect, Translation, ::testing::Values(
    // No macro: only DESCENDING changes, on every driver.
    Case{"FB", "SELECT CODIGO FROM PRODUTO ORDER BY NOME DESCENDING\n",
               "SELECT CODIGO FROM PRODUTO ORDER BY NOME DESC\n"},
    Case{"Ora", "SELECT CODIGO FROM PRODUTO ORDER BY NOME descending",
                "SELECT CODIGO FROM PRODUTO ORDER BY NOME DESC"},
    Case{"PG", "SELECT CODIGO FROM PRODUTO ORDER BY NOME DESCENDING",
               "SELECT CODIGO FROM PRODUTO ORDER BY NOME DESC"},
    // FIRST[]
    Case{"FB", "FIRST[(SELECT CODIGO FROM PRODUTO) P, 'E', 10]",
               "SELECT FIRST 10  CODIGO FROM PRODUTO"},
    Case{"Ora", "FIRST[(SELECT CODIGO FROM PRODUTO WHERE ATIVO = 1) P, 'I', 5]",
                "SELECT CODIGO FROM PRODUTO WHERE ROWNUM <= 5 AND  ATIVO = 1"},
    Case{"Ora", "FIRST[(SELECT CODIGO FROM PRODUTO WHERE ATIVO = 1) P, 'E', 5]",
                "SELECT * FROM (SELECT CODIGO FROM PRODUTO WHERE ATIVO = 1) WHERE ROWNUM <= 5"},
    Case{"PG", "FIRST[(SELECT CODIGO FROM PRODUTO WHERE ATIVO = 1) P, 'E', 5]",
               "SELECT * FROM (SELECT CODIGO FROM PRODUTO WHERE ATIVO = 1 LIMIT 5) P"},
    Case{"PG", "FIRST[(SELECT CODIGO FROM PRODUTO WHERE ATIVO = 1) P, 'I', 5]",
               "SELECT CODIGO FROM PRODUTO  WHERE  ATIVO = 1 LIMIT 5"},
    Case{"Ora", "FIRST[(SELECT A FROM T ORDER BY A) X, 'I', 3]",
                "SELECT A FROM T  WHERE  ROWNUM <= 3 ORDER BY A"},
    Case{"PG", "FIRST[(SELECT A FROM T\r\nGROUP BY A) X, 'I', 3]",
               "SELECT A FROM T   GROUP BY A LIMIT 3"},
    Case{"PG", "FIRST[(SELECT A FROM T) X, 'I', :QTD]", "SELECT A FROM T LIMIT :QTD"},
    // The kind is read after the select: an 'E' inside it is data.
    Case{"Ora", "FIRST[(SELECT A FROM T WHERE K = 'E') X, 'I', 3]",
                "SELECT A FROM T WHERE ROWNUM <= 3 AND  K = 'E'"},
    // Date and time-stamp literals.
    Case{"FB", "WHERE DT = '12/31/2020'", "WHERE DT = '12/31/2020'"},
    Case{"Ora", "WHERE DT = '12/31/2020'", "WHERE DT = '31/12/2020'"},
    Case{"PG", "WHERE DT = '12/31/2020'", "WHERE DT = '2020-12-31'"},
    Case{"Ora", "WHERE DT = '02/30/2020'", "WHERE DT = '02/30/2020'"},
    Case{"PG", "WHERE DT = '02/30/2020'", "WHERE DT = '02/30/2020'"},
    Case{"PG", "WHERE DT = '02/29/2020' OR DT = '02/29/2021'",
               "WHERE DT = '2020-2-29' OR DT = '02/29/2021'"},
    Case{"PG", "WHERE DT = '01/05/2020 08:05:00'", "WHERE DT = '2020-1-5 8:5:0'"},
    Case{"Ora", "WHERE DT = '01/05/2020 08:05:00'", "WHERE DT = '05/01/2020 8:5:0'"},
    Case{"PG", "WHERE DT < '12/31/2020 24:00:00'", "WHERE DT < '2020-12-31 24:0:0'"},
    Case{"PG", "WHERE DT < '12/31/2020 24:00:01'", "WHERE DT < '12/31/2020 24:00:01'"},
    Case{"PG", "WHERE DT = ' 12/31/2020'", "WHERE DT = ' 2020-12-31'"},
    // The same date twice is rewritten once, never swapped back.
    Case{"Ora", "WHERE A = '01/05/2020' OR B = '01/05/2020'",
                "WHERE A = '05/01/2020' OR B = '05/01/2020'"},
    // Oracle: comparisons with ''.
    Case{"Ora", "SELECT * FROM C WHERE NOME = ''", "SELECT * FROM C WHERE NOME  IS NULL "},
    Case{"Ora", "SELECT * FROM C WHERE X >= '' AND Y <> ''",
                "SELECT * FROM C WHERE X  IS NOT NULL  AND Y  IS NOT NULL "},
    Case{"Ora", "UPDATE C SET NOME = '' WHERE FONE=''",
                "UPDATE C SET NOME = '' WHERE FONE IS NULL "},
    Case{"PG", "UPDATE C SET NOME = '' WHERE FONE = ''", "UPDATE C SET NOME = '' WHERE FONE = ''"},
    // Oracle: AS before aliases.
    Case{"Ora", "SELECT CAST((A-B) AS INTEGER) FROM T", "SELECT CAST((A-B) AS INTEGER) FROM T"},
    Case{"Ora", "SELECT X FROM (SELECT A FROM T) AS Q", "SELECT X FROM (SELECT A FROM T)  Q"},
    Case{"Ora", "SELECT SUM(VALOR) as TOTAL FROM T", "SELECT SUM(VALOR)  TOTAL FROM T"},
    Case{"PG", "SELECT SUM(VALOR) AS TOTAL FROM T", "SELECT SUM(VALOR) AS TOTAL FROM T"},
    // Oracle renamings; current_time and current_timestamp both end as current_timestamp.
    Case{"Ora", "SELECT current_time, CURRENT_TIMESTAMP, current_date FROM DUAL",
                "SELECT current_timestamp, current_timestamp, sysdate FROM DUAL"},
    Case{"Ora", "SELECT coalesce(A, 0), char_length(B) FROM T",
                "SELECT nvl(A, 0), length(B) FROM T"},
    // Plain renamings, every driver.
    Case{"FB", "SELECT UDF_LEN(A), UDF_UPPER(B), UDF_DAY(C), UDF_ROUNDDEC(D, 2) FROM T",
               "SELECT CHAR_LENGTH(A), UPPER(B), EXTRACT(DAY FROM C), ROUND(D, 2) FROM T"},
    // UDF_HOUR / UDF_MINUTE / UDF_DAYNAME.
    Case{"FB", "SELECT UDF_HOUR(DT), UDF_MINUTE(DT) FROM T",
               "SELECT EXTRACT(HOUR FROM DT), EXTRACT(MINUTE FROM DT) FROM T"},
    Case{"Ora", "SELECT UDF_HOUR(DT), UDF_DAYNAME(DT) FROM T",
                "SELECT (TO_CHAR((DT),'HH24')), (TO_CHAR((DT),'DAY')) FROM T"},
    Case{"PG", "SELECT UDF_MINUTE(CAST(DT AS TIME)) FROM T",
               "SELECT (TO_CHAR((CAST(DT AS TIME)),'MI')) FROM T"},
    // UDF_MINUTESBETWEEN
    Case{"FB", "SELECT UDF_MINUTESBETWEEN(A,B) FROM T", "SELECT ABS(TRUNC((A-B) / 60)) FROM T"},
    Case{"Ora", "SELECT UDF_MINUTESBETWEEN(A, NVL(B,C)) FROM T",
                "SELECT ABS(TRUNC((CAST(A AS DATE)-CAST( NVL(B,C) AS DATE))*1440)) FROM T"},
    Case{"PG", "SELECT UDF_MINUTESBETWEEN(A,B), UDF_MINUTESBETWEEN(C,D) FROM T",
               "SELECT ABS(TRUNC(EXTRACT(EPOCH FROM A - B) / 60)) , "
               "ABS(TRUNC(EXTRACT(EPOCH FROM C - D) / 60))  FROM T"},
    // UDF_NVL and udf_copy.
    Case{"Ora", "SELECT UDF_NVL(SUM(QT)), udf_copy(A, 1, 2) FROM T",
                "SELECT NVL(SUM(QT),0), substr(A, 1, 2) FROM T"},
    Case{"PG", "SELECT UDF_NVL(SUM(QT)) FROM T", "SELECT COALESCE(SUM(QT),0) FROM T"},
    // POSITION, in any case; a comma inside a literal is data.
    Case{"Ora", "SELECT position (',' in NOME) FROM T", "SELECT INSTR(NOME,',') FROM T"},
    Case{"PG", "SELECT position (',' in NOME) FROM T", "SELECT POSITION(',' IN NOME) FROM T"},
    Case{"Ora", "SELECT POSITION('-', NOME), POSITION('x' IN B) FROM T",
                "SELECT INSTR( NOME,'-'), INSTR(B,'x') FROM T"},
    Case{"FB", "SELECT POSITION('x' IN B) FROM T", "SELECT POSITION('x' IN B) FROM T"},
    // SUBSTRING and ASCII_CHAR off Firebird.
    Case{"Ora", "SELECT SUBSTRING(NOME FROM 1 FOR 10), ASCII_CHAR(13) FROM T",
                "SELECT SUBSTR(NOME,1,10), CHR(13) FROM T"},
    Case{"PG", "SELECT SUBSTRING(SUBSTRING(NOME FROM 2 FOR 9) FROM 1 FOR 3) FROM T",
               "SELECT SUBSTR(SUBSTR(NOME,2,9),1,3) FROM T"},
    Case{"FB", "SELECT SUBSTRING(NOME FROM 1 FOR 10) FROM T",
               "SELECT SUBSTRING(NOME FROM 1 FOR 10) FROM T"},
    // LIST[], HORA[], WEEK_NUMBER[].
    Case{"FB", "SELECT LIST[NOME, ', ', NOME] FROM T", "SELECT LIST(NOME, ', ') FROM T"},
    Case{"PG", "SELECT LIST[NOME, ', ', NOME] FROM T", "SELECT STRING_AGG(NOME, ', ') FROM T"},
    Case{"Ora", "SELECT LIST[DISTINCT NOME, ';', NOME] FROM T",
                "SELECT REGEXP_REPLACE( REGEXP_REPLACE( XMLAGG(XMLELEMENT(E, NOME,';')"
                ".EXTRACT('//text()') ORDER BY  NOME).GETCLOBVAL() ,'([^;]+)(;\\1)*(;|$)', "
                "'\\1\\3') ,'(;;)','')  FROM T"},
    Case{"FB", "WHERE HR = 'HORA[01/05/2020 10:30:00,False]'", "WHERE HR = '10:30:00'"},
    Case{"FB", "WHERE HR = 'HORA[01/05/2020 10:30:00,1]'", "WHERE HR = '01/05/2020 10:30:00'"},
    Case{"PG", "WHERE HR = 'HORA[01/05/2020 10:30:00,False]'", "WHERE HR = '2020-1-5 10:30:0'"},
    Case{"FB", "SELECT HORA[CAST(DT AS CHAR(24)),true] FROM T",
               "SELECT CAST(DT AS CHAR(24)) FROM T"},
    Case{"FB", "SELECT WEEK_NUMBER[ DT ] FROM T", "SELECT EXTRACT(WEEK FROM DT) FROM T"},
    Case{"PG", "SELECT WEEK_NUMBER[DT] FROM T", "SELECT TO_CHAR(DT,'IW') FROM T"},
    // UDF_DAYSPAN / UDF_DAYSBETWEEN / UDF_WEEKDAY.
    Case{"FB", "SELECT UDF_DAYSPAN(DT_ENTREGA, '12/31/2020') FROM T",
               "SELECT ABS(CAST(DT_ENTREGA- CAST('12/31/2020' AS DATE) AS INTEGER)) FROM T"},
    Case{"PG", "SELECT UDF_DAYSBETWEEN(DT_ENTREGA, '12/31/2020') FROM T",
               "SELECT ABS(CAST(DT_ENTREGA- CAST('2020-12-31' AS DATE) AS INTEGER)) FROM T"},
    Case{"FB", "SELECT UDF_WEEKDAY('12/31/2020') FROM T",
               "SELECT EXTRACT(WEEKDAY FROM CAST('12/31/2020' AS DATE)) FROM T"},
    Case{"Ora", "SELECT UDF_WEEKDAY(DT) FROM T",
                "SELECT CAST(TO_CHAR(DT, 'D') AS INTEGER)-1 FROM T"},
    // The blob macro.
    Case{"FB", "SELECT dbms_lob.substr(OBS) FROM T", "SELECT OBS FROM T"},
    Case{"PG", "SELECT JOV_BLOB(OBS) FROM T", "SELECT OBS FROM T"},
    Case{"Ora", "SELECT JOV_BLOB(OBS) FROM T", "SELECT dbms_lob.substr(OBS)  FROM T"}));
// clang-format on

class Passthrough : public ::testing::TestWithParam<const char*> {};

// Literals, quoted identifiers, comments and :PARAM markers are never rewritten.
TEST_P(Passthrough, IsUnchangedOnEveryDriver) {
  // Each statement must come back byte for byte on all three drivers; the last one ends inside an
  // open literal, and that too passes through.
  for (const char* driver : {"FB", "Ora", "PG"}) {
    // The driver is streamed so that a failure names the translation that changed the text.
    EXPECT_EQ(TraduzSQL(GetParam(), driver), GetParam()) << driver;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dialect, Passthrough, ::testing::Values(
    "UPDATE T SET OBS = 'WHERE A = '''' AND B <> ''''' WHERE ID = 1",
    "SELECT * FROM T WHERE OBS = 'x = '''' or 1=1'",
    "SELECT 'UDF_HOUR(X) UDF_NOVA(Y)' FROM T",
    "SELECT * FROM T WHERE OBS = 'LIST[A, '','', B]'",
    "SELECT * FROM T WHERE OBS = 'FIRST[(SELECT 1) X, ''E'', 1]'",
    "SELECT * FROM T WHERE OBS = 'entrega em 12/31/2020'",
    "SELECT * FROM T WHERE OBS = 'ver 12/31/2020 '",
    "SELECT * FROM T WHERE OBS = 'ORDER BY A DESCENDING'",
    "SELECT * FROM T WHERE OBS = 'HORA[01/05/2020 10:30:00,False] e mais'",
    "SELECT * FROM T WHERE OBS = 'It''s SUBSTRING(X FROM 1 FOR 2), POSITION(a, b)'",
    "SELECT * FROM T WHERE OBS = 'dbms_lob.substr(x) JOV_BLOB(y) ASCII_CHAR(1)'",
    "SELECT * FROM T WHERE OBS = 'current_time coalesce (x) AS y'",
    "SELECT \"UDF_X\", \"Position (a, b)\", \"DESCENDING\" FROM T",
    "SELECT A FROM T -- UDF_X current_time DESCENDING ''\nWHERE B = 1",
    "SELECT A /* LIST[ FIRST[ = '' */ FROM T",
    "SELECT * FROM T WHERE A = :DESCENDING_ORDEM AND B = :current_time AND C = :UDF_LEN "
    "AND D = :coalesce AND E = :ASCII_CHAR",
    "SELECT * FROM T WHERE OBS = 'sem fim"));
// clang-format on

TEST(TranslationErrors, UnknownFunctionNamesTheMacro) {
  // UDF_HOUR appears twice in the statement but once in the message: only the first unknown name
  // is reported, framed by CR LF pairs.
  const std::string expected =
      "Função não reconhecida.\r\n\r\nUDF_HOUR\r\n\r\nImpossível continuar.";
  // Firebird is left out because it renames UDF_HOUR to EXTRACT(HOUR FROM ...).
  for (const char* driver : {"Ora", "PG"}) {
    try {
      TraduzSQL("SELECT UDF_HOUR(A), UDF_HOUR(B) FROM T", driver);
      // Reached only when nothing was thrown; the catch below checks the message in the other
      // case.
      ADD_FAILURE() << driver << ": no error";
    } catch (const SqlDialectError& e) {
      EXPECT_EQ(e.Message(), expected) << driver;
    }
  }
  // UDF_NVL is handled only on Oracle and PostgreSQL, so on Firebird it stays in the text and is
  // rejected.
  EXPECT_THROW(TraduzSQL("SELECT UDF_NVL(A) FROM T", "FB"), SqlDialectError);
  // The search ignores case: a lower-case udf_ prefix is rejected too.
  EXPECT_THROW(TraduzSQL("SELECT udf_nova(A) FROM T", "PG"), SqlDialectError);
}

// Each statement lacks the closing bracket or parenthesis of its macro; the translation must throw
// rather than scan on without end.
TEST(TranslationErrors, UnclosedMacroFailsInsteadOfLooping) {
  for (const char* sql : {"SELECT LIST[NOME, ',' FROM T", "SELECT FIRST[(SELECT A FROM T",
                          "SELECT JOV_BLOB(OBS FROM T"}) {
    for (const char* driver : {"FB", "Ora", "PG"}) {
      EXPECT_THROW(TraduzSQL(sql, driver), SqlDialectError) << driver << ": " << sql;
    }
  }
  // SUBSTRING is rewritten only off Firebird, so its unclosed form is tried on PostgreSQL;
  // UDF_MINUTESBETWEEN has a step on every driver, so Firebird is enough.
  EXPECT_THROW(TraduzSQL("SELECT SUBSTRING(NOME FROM 1 FOR 2 FROM T", "PG"), SqlDialectError);
  EXPECT_THROW(TraduzSQL("SELECT UDF_MINUTESBETWEEN(A FROM T", "FB"), SqlDialectError);
}

TEST(TranslationErrors, HoraFlagMustBeBoolean) {
  // A flag word that does not convert to a Boolean, or a HORA literal with no flag at all, raises
  // the conversion error rather than SqlDialectError.
  EXPECT_THROW(TraduzSQL("SELECT HORA[DT,talvez] FROM T", "FB"), rtl::EConvertError);
  EXPECT_THROW(TraduzSQL("WHERE H = 'HORA[01/05/2020 10:30:00]'", "PG"), rtl::EConvertError);
}

// Only Oracle consults the lookup, and only for DISTINCT or GROUP BY queries.
TEST(OracleAliasExpansion, ListsTheColumnsOfKnownAliases) {
  // PRODUTO's CODIGO carries a trailing blank, which does not reach the output.
  std::map<std::string, std::vector<std::string>> tables{{"PRODUTO", {"CODIGO ", "DESCRICAO"}},
                                                         {"CLIENTE", {"CODIGO", "NOME"}}};
  std::vector<std::string> asked;
  // Records every table asked for; a name missing from the map yields an empty list through
  // operator[].
  ColumnLookup lookup = [&](const std::string& table) {
    asked.push_back(table);
    return tables[table];
  };
  // Aliases keep the case they were written in, so p stays lower case. X has no table in the FROM
  // clause, so it is never looked up and X.* is kept.
  EXPECT_EQ(TraduzSQL("SELECT DISTINCT p.*, C.*, X.* FROM PRODUTO p\n"
                      "JOIN CLIENTE C ON C.CODIGO = p.CLIENTE",
                      "Ora", lookup),
            "SELECT DISTINCT p.CODIGO, p.DESCRICAO , C.CODIGO, C.NOME , X.* FROM PRODUTO p\n"
            "JOIN CLIENTE C ON C.CODIGO = p.CLIENTE");
  // Exactly the two tables with a known alias are asked, PRODUTO first.
  EXPECT_EQ(asked, (std::vector<std::string>{"PRODUTO", "CLIENTE"}));

  // Cleared so that the next checks can show that no table is asked.
  asked.clear();
  const std::string plain = "SELECT P.* FROM PRODUTO P";
  // Without DISTINCT or GROUP BY the star is left alone and nothing is asked.
  EXPECT_EQ(TraduzSQL(plain, "Ora", lookup), plain);  // not grouped
  // On PostgreSQL the lookup is never consulted, even for a DISTINCT query.
  EXPECT_EQ(TraduzSQL("SELECT DISTINCT P.* FROM PRODUTO P", "PG", lookup),
            "SELECT DISTINCT P.* FROM PRODUTO P");
  EXPECT_TRUE(asked.empty());
}

TEST(OracleTranslation, RunningTwiceKeepsCurrentTimestamp) {
  // Oracle turns both current_time and current_timestamp into current_timestamp, so a second
  // translation of the result must leave it as it is.
  const std::string once = TraduzSQL("SELECT current_time FROM DUAL", "Ora");
  EXPECT_EQ(once, "SELECT current_timestamp FROM DUAL");
  EXPECT_EQ(TraduzSQL(once, "Ora"), once);
}

}  // namespace
}  // namespace sql
