// The filter text of the filter dialog's rows, and what it does to a dataset.
#include "jovlib/desktop/FiltroTexto.h"

#include <gtest/gtest.h>

#include "jovlib/desktop/DesktopTeste.h"

namespace desktop {
namespace {

// The column title and field name are the same string here.
LinhaFiltro L(const char* cond, const char* campo, int op, const char* valor) {
  return LinhaFiltro{cond, campo, op, valor, campo};
}

// NOME and CODIGO are text and get UPPER, PRECO is a number and CADASTRO a date, covering each
// check in MontaFiltro.
const data::FieldDefs kCampos = {{"NOME", data::FieldType::String, 40},
                                 {"PRECO", data::FieldType::Float},
                                 {"CADASTRO", data::FieldType::Date},
                                 {"CODIGO", data::FieldType::String, 10}};

TEST(FiltroTextoTest, BuildsTheFilterTextOfTheRows) {
  struct Caso {
    const char* proprio;
    std::vector<LinhaFiltro> linhas;
    const char* filtro;
  };
  // Each case gives the dataset's own filter, the rows and the text expected; an empty own filter
  // shows up as (1=1).
  const Caso casos[] = {
      {"",
       {L("E", "NOME", 4, "ANA"), L("Ou", "NOME", 0, "BIA")},
       "(1=1) AND (3=3) AND   (UPPER(NOME) LIKE UPPER('ANA%') OR UPPER(NOME) = UPPER('BIA'))"},
      {"ATIVO = 'S'",
       {L("E", "PRECO", 6, "10,5"), L("E", "CADASTRO", 9, "01/02/2024")},
       "ATIVO = 'S' AND (3=3) AND   (PRECO >= '10,5') AND (CADASTRO < '01/02/2024')"},
      // Confirming again rebuilds everything from the marker on.
      {"ATIVO = 'S' AND (3=3) AND   (PRECO >= '1')",
       {L("E", "NOME", 3, "x")},
       "ATIVO = 'S' AND (3=3) AND   (NOT UPPER(NOME) LIKE UPPER('%x%'))"},
      // Values holding ") OR (" and quotes stay as typed.
      {"",
       {L("E", "NOME", 2, "a') OR ('b"), L("E", "CODIGO", 5, "1")},
       "(1=1) AND (3=3) AND   (UPPER(NOME) LIKE UPPER('%a'') OR (''b%')) AND "
       "(UPPER(CODIGO) LIKE UPPER('%1'))"},
      // Rows without a column or operator are skipped; no rows keep the own filter.
      {"ATIVO = 'S'", {L("E", "", 0, "x"), L("E", "NOME", -1, "x")}, "ATIVO = 'S'"},
      {"", {}, "(1=1)"},
  };
  // Every case here must build without an error.
  for (const Caso& c : casos) {
    ResultadoFiltro r = MontaFiltro(kCampos, c.proprio, c.linhas);
    EXPECT_EQ(r.Erro, "");
    EXPECT_EQ(r.Filtro, c.filtro);
  }
  // Colunas equals Filtro once a condition is built, and Campos wraps each field in asterisks in
  // row order.
  ResultadoFiltro r = MontaFiltro(kCampos, "", {L("E", "NOME", 0, "A"), L("Ou", "PRECO", 1, "2")});
  ASSERT_TRUE(r.Colunas.has_value());
  EXPECT_EQ(*r.Colunas, r.Filtro);
  EXPECT_EQ(r.Campos, (std::vector<std::string>{"*NOME*", "*PRECO*"}));
  // No rows means no Colunas.
  EXPECT_FALSE(MontaFiltro(kCampos, "", {}).Colunas.has_value());
}

TEST(FiltroTextoTest, RejectsValuesAndOperatorsThatDoNotFitTheField) {
  const std::string data =
      "Operador inválido.\rOperadores \"Contém\", \"Não contém\", \"Começa "
      "com\" e \"Termina com\" inválidos para campos do tipo Data.";
  const std::string numero =
      "Operador inválido.\rOperadores \"Contém\", \"Não contém\", "
      "\"Começa com\" e \"Termina com\" inválidos para campos Numéricos.";
  // Each bad row comes after a valid NOME row, so the error comes from the second row's check.
  const std::pair<LinhaFiltro, std::string> casos[] = {
      {L("E", "CADASTRO", 0, "32/01/2024"), "Data inválida."},
      {L("E", "CADASTRO", 2, "01/01/2024"), data},
      {L("E", "PRECO", 0, "abc"), "Valor inválido."},
      {L("E", "PRECO", 2, "10"), numero},
  };
  for (const auto& [linha, erro] : casos)
    EXPECT_EQ(MontaFiltro(kCampos, "", {L("E", "NOME", 0, "A"), linha}).Erro, erro);
}

// Applies the text to a real client dataset, checking what it selects and not only its spelling.
TEST(FiltroTextoTest, TheTextFiltersTheDataset) {
  auto cds = teste::Produtos();
  // The description rows select Camiseta, Calça and Jaqueta; the price row then drops Calça at
  // 159.5 and Jaqueta at 289.
  ResultadoFiltro r = MontaFiltro(cds->FieldDefs(), "",
                                  {L("E", "DESCRICAO", 4, "ca"), L("Ou", "DESCRICAO", 2, "jaqueta"),
                                   L("E", "PRECO", 9, "100")});
  ASSERT_EQ(r.Erro, "");
  cds->SetFilter(r.Filtro);
  cds->SetFiltered(true);
  std::string codigos;
  for (cds->First(); !cds->Eof(); cds->Next())
    codigos += cds->FieldByName("CODIGO").AsString() + " ";
  EXPECT_EQ(codigos, "1001 ");  // (starts with CA or has JAQUETA) and costs under 100

  // Passing the current filter rebuilds from the marker, so the date row replaces the earlier
  // rows. That leaves the two records whose dia is 4 or 5.
  r = MontaFiltro(cds->FieldDefs(), cds->Filter(), {L("E", "CADASTRO", 6, "04/01/2024")});
  cds->SetFilter(r.Filtro);
  EXPECT_EQ(cds->RecordCount(), 2);
}

}  // namespace
}  // namespace desktop
