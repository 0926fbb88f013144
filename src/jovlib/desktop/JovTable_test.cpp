// The table component: index names, schema, opening and Append.
#include "jovlib/desktop/JovTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ErpTeste.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

// In these LimpaIndice cases, only a trailing " ASC" on more than four trimmed characters is
// removed. " DESC" stays, and a bare " ASC" comes back unchanged.
TEST(JovTableTest, IndexNamesLoseATrailingAsc) {
  const std::pair<const char*, const char*> casos[] = {
      {"NOME ASC", "NOME"}, {"nome asc", "nome"}, {"NOME DESC", "NOME DESC"},
      {" ASC", " ASC"},     {"A;B ASC  ", "A;B"}, {"CODIGO", "CODIGO"}};
  for (const auto& [entrada, saida] : casos) EXPECT_EQ(LimpaIndice(entrada), saida) << entrada;
}

// Only the "Ora" driver with a non-blank user gives a schema. A blank user or any other driver
// leaves it empty.
TEST(JovTableTest, TheSchemaIsTheUserOnOracleOnly) {
  const std::tuple<const char*, const char*, const char*> casos[] = {
      {"Ora", "APP", "APP"}, {"Ora", "  ", ""}, {"FB", "SYSDBA", ""}, {"PG", "postgres", ""}};
  for (const auto& [driver, usuario, esquema] : casos) {
    db::TJovDatabase base;
    base.SetDriverName(driver);
    base.SetUser(usuario);
    TJovTable tabela;
    tabela.SetDatabase(&base);
    EXPECT_EQ(tabela.SchemaName(), esquema) << driver;
  }
}

// This runs on an embedded Firebird base whose REGIAO_001 holds two rows. " ASC" is dropped from
// the stored index names, and after Append and Post the new row is the third.
TEST(JovTableTest, OpensInIndexOrderAndAppendsAtTheEnd) {
  erpteste::BaseErp base = erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "desktop_tabela");
  auto conexao = base.Conecta();
  TJovTable tabela;
  tabela.SetDatabase(conexao.get());
  tabela.SetTableName("REGIAO_001");
  tabela.SetIndexFieldNames("DESCRICAO ASC");
  tabela.Open();
  EXPECT_EQ(tabela.IndexFieldNames(), "DESCRICAO");
  ASSERT_EQ(tabela.RecordCount(), 2);
  EXPECT_EQ(rtl::Trim(tabela.FieldByName("DESCRICAO").AsString()), "Atacado");
  tabela.Append();
  EXPECT_EQ(tabela.State(), data::DataSetState::Insert);
  tabela.FieldByName("REGIAO").SetAsString("03");
  tabela.Post();
  EXPECT_EQ(tabela.RecNo(), 3);

  TJovTable ruim;
  ruim.SetDatabase(conexao.get());
  // A name with a semicolon and spaces is no plain identifier, so Open raises before any SELECT is
  // built.
  ruim.SetTableName("REGIAO_001; DROP TABLE ARQLOCAL");
  EXPECT_THROW(ruim.Open(), db::DatabaseError);
}

// Runs the write tests once for each base type in erpteste::Todas(), skipping those without a
// reachable server. The table is opened keyed by REGIAO.
class JovTableGravaTest : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  void SetUp() override {
    if (!erpteste::Disponivel(GetParam()))
      GTEST_SKIP() << "no server for " << erpteste::Nome(GetParam());
    // Each test process has its own: ctest runs the tests side by side on one server.
    base_ = erpteste::Cria(GetParam(), "desktop_tabela_grava_" + std::to_string(getpid()));
    conexao_ = base_.Conecta();
    tabela_.SetDatabase(conexao_.get());
    tabela_.SetTableName("REGIAO_001");
    tabela_.SetIndexFieldNames("REGIAO");
    tabela_.Open();
  }
  // Reads the rows straight from the connection rather than through the dataset, so the checks see
  // what was written to the table.
  std::vector<std::vector<std::string>> Regioes() {
    return erpteste::Linhas(*conexao_, "SELECT REGIAO, DESCRICAO FROM REGIAO_001 ORDER BY REGIAO");
  }
  erpteste::BaseErp base_;
  std::unique_ptr<db::TJovDatabase> conexao_;
  TJovTable tabela_;
};

TEST_P(JovTableGravaTest, PostInsertsAndUpdatesAndDeleteDeletesByTheKey) {
  using Linhas = std::vector<std::vector<std::string>>;
  const Linhas antes = Regioes();
  ASSERT_EQ(antes.size(), 2u);

  tabela_.Append();
  tabela_.FieldByName("REGIAO").SetAsString("09");
  tabela_.FieldByName("DESCRICAO").SetAsString("Norte d'Oeste");  // a quote, bound
  tabela_.Post();
  Linhas depois = Regioes();
  ASSERT_EQ(depois.size(), 3u);
  EXPECT_EQ(depois.back(), (std::vector<std::string>{"09", "Norte d'Oeste"}));

  // An update finds the row by its key as it was, even when the key changes.
  ASSERT_TRUE(tabela_.Locate("REGIAO", std::string("09")));
  tabela_.Edit();
  tabela_.FieldByName("REGIAO").SetAsString("08");
  tabela_.FieldByName("DESCRICAO").SetAsString("Noroeste");
  tabela_.Post();
  depois = Regioes();
  EXPECT_EQ(depois.back(), (std::vector<std::string>{"08", "Noroeste"}));
  // The two original rows are untouched, because the update's WHERE matched only the edited key.
  EXPECT_EQ(depois[0], antes[0]);
  EXPECT_EQ(depois[1], antes[1]);

  tabela_.Delete();
  // Deleting the edited row brings the table back to its original two rows.
  EXPECT_EQ(Regioes(), antes);
  EXPECT_EQ(tabela_.RecordCount(), 2);
}

TEST_P(JovTableGravaTest, RefusedWritesRaiseAndLeaveTheDatasetAsItWas) {
  // A key that is already there.
  tabela_.Append();
  tabela_.FieldByName("REGIAO").SetAsString("01");
  tabela_.FieldByName("DESCRICAO").SetAsString("Repetida");
  // The insert fails in the database and the dataset stays in Insert, so Cancel is needed before
  // moving on.
  EXPECT_THROW(tabela_.Post(), db::DatabaseError);
  EXPECT_EQ(tabela_.State(), data::DataSetState::Insert);
  tabela_.Cancel();
  EXPECT_EQ(tabela_.RecordCount(), 2);

  // A row deleted by someone else meanwhile.
  tabela_.First();
  ASSERT_EQ(tabela_.FieldByName("REGIAO").AsString(), "01");
  erpteste::Executa(*conexao_, "DELETE FROM REGIAO_001 WHERE REGIAO = '01'");
  try {
    // The DELETE matches no row, so Run raises with the table name in its message, and the dataset
    // keeps its record.
    tabela_.Delete();
    FAIL();
  } catch (const db::DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("REGIAO_001"), std::string::npos) << e.what();
  }
  EXPECT_EQ(tabela_.RecordCount(), 2);

  // Without key fields there is no row to aim at.
  tabela_.SetIndexFieldNames("");
  tabela_.Last();
  tabela_.Edit();
  tabela_.FieldByName("DESCRICAO").SetAsString("Sem chave");
  // With no key fields, KeyCondition raises after the UPDATE text is built but before it is
  // executed.
  EXPECT_THROW(tabela_.Post(), db::DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Bases, JovTableGravaTest, ::testing::ValuesIn(erpteste::Todas()),
                         [](const auto& info) { return erpteste::NomeTeste(info.param); });

}  // namespace
}  // namespace desktop
