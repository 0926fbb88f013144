// The table component: index names, schema, opening and Append.
#include "jovlib/desktop/JovTable.h"

#include <gtest/gtest.h>

#include "ErpTeste.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

TEST(JovTableTest, IndexNamesLoseATrailingAsc) {
  const std::pair<const char*, const char*> casos[] = {
      {"NOME ASC", "NOME"}, {"nome asc", "nome"}, {"NOME DESC", "NOME DESC"},
      {" ASC", " ASC"},     {"A;B ASC  ", "A;B"}, {"CODIGO", "CODIGO"}};
  for (const auto& [entrada, saida] : casos) EXPECT_EQ(LimpaIndice(entrada), saida) << entrada;
}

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
  ruim.SetTableName("REGIAO_001; DROP TABLE ARQLOCAL");
  EXPECT_THROW(ruim.Open(), db::DatabaseError);
}

}  // namespace
}  // namespace desktop
