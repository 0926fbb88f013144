// The filter dialog's rows, confirmation, cancelling and emptying.
#include "jovlib/desktop/JovDBFilterDialog.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "jovlib/desktop/DesktopTeste.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovDBGridHeader.h"

namespace desktop {
namespace {

// Each test starts from a fresh product dataset shown by a grid with filtering on and column 1
// titled "Descrição", and with the dialog already prepared.
class JovDBFilterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    teste::GaranteAplicacao();
    cds_ = teste::Produtos();
    grid_ = std::make_unique<TJovDBGrid>();
    grid_->SetDataSet(cds_.get());
    grid_->SetFiltrar(true);
    grid_->SetTitulo(1, "Descrição");
    filtro_ = grid_->FilterDialog();
    form_ = filtro_->Form();
    // Prepara must run before the first test reads oListColumns and titulosColunas, because it is
    // the step that fills the column lists when they are empty.
    form_->Prepara();
  }

  std::unique_ptr<data::ClientDataSet> cds_;
  std::unique_ptr<TJovDBGrid> grid_;
  TJovDBFilterDialog* filtro_ = nullptr;
  TFmDBFilterDialog* form_ = nullptr;
};

TEST_F(JovDBFilterDialogTest, RowsAreAtMostThreeAndTheFirstJoinsWithE) {
  EXPECT_EQ(form_->oListColumns.front(), "CODIGO");
  EXPECT_EQ(form_->titulosColunas.at(1), "Descrição");
  form_->AdicionaLinha();
  form_->AdicionaLinha();
  form_->AdicionaLinha();  // a fourth is refused
  ASSERT_EQ(form_->TbColunas.size(), 3u);
  // Marking the second row "Ou" and then removing the first row checks that whichever row becomes
  // first is reset to the "E" join.
  form_->TbColunas[1].Condicao = "Ou";
  form_->RemoveLinha(0);
  ASSERT_EQ(form_->TbColunas.size(), 2u);
  EXPECT_EQ(form_->TbColunas[0].Condicao, "E");
}

TEST_F(JovDBFilterDialogTest, ConfirmingFiltersAndMarksTheColumn) {
  teste::GravadorMensagens mensagens;
  cds_->SetFilter("PRECO > 20");
  // With operator 2 and value "ca", the expected text appends a case-insensitive UPPER(...) LIKE
  // '%ca%' term. It comes after the dataset's own filter and the fixed (3=3) term.
  form_->TbColunas = {{"E", "Descrição", 2, "ca", "DESCRICAO"}};
  ASSERT_TRUE(form_->Confirma());
  EXPECT_EQ(cds_->Filter(), "PRECO > 20 AND (3=3) AND   (UPPER(DESCRICAO) LIKE UPPER('%ca%'))");
  EXPECT_TRUE(cds_->Filtered());
  EXPECT_EQ(cds_->RecordCount(), 2);  // Camiseta, Calça
  EXPECT_EQ(grid_->Modelo()->rowCount(), 2);
  // Colunas() keeps the whole text that was applied, including the dataset's own part, not only
  // the dialog's conditions.
  EXPECT_EQ(filtro_->Colunas(), cds_->Filter());
  auto* header = static_cast<JovDBGridHeader*>(grid_->horizontalHeader());
  EXPECT_TRUE(header->ColunaFiltrada(1));
  EXPECT_FALSE(header->ColunaFiltrada(2));

  // Confirming again keeps the dataset's own filter once.
  form_->TbColunas[0].Valor = "jeans";
  // The second confirm must strip the dialog's earlier conditions, or "PRECO > 20" would appear
  // twice.
  ASSERT_TRUE(form_->Confirma());
  EXPECT_EQ(cds_->Filter(), "PRECO > 20 AND (3=3) AND   (UPPER(DESCRICAO) LIKE UPPER('%jeans%'))");

  // A stop leaves the dataset as it was, with a message.
  form_->TbColunas.push_back({"E", "CADASTRO", 0, "32/01/2024", "CADASTRO"});
  EXPECT_FALSE(form_->Confirma());
  EXPECT_EQ(mensagens.Ultima(), "Data inválida.");
  EXPECT_EQ(mensagens.Mensagens.back().Titulo, "Filtrar dados");
  EXPECT_TRUE(cds_->Filtered());
  EXPECT_EQ(cds_->RecordCount(), 1);

  // EmptyFilter also clears the rows and the header's mark on the filtered column, not only the
  // dataset's filter.
  filtro_->EmptyFilter();
  EXPECT_FALSE(cds_->Filtered());
  EXPECT_EQ(cds_->Filter(), "");
  EXPECT_TRUE(filtro_->Colunas().empty());
  EXPECT_TRUE(form_->TbColunas.empty());
  EXPECT_FALSE(header->ColunaFiltrada(1));
}

// With no rows, the dataset's own filter is kept as the whole text. With no own filter either, the
// text becomes "(1=1)", which keeps all five records.
TEST_F(JovDBFilterDialogTest, NoRowsKeepTheOwnFilterOn) {
  cds_->SetFilter("ATIVO = 'S'");
  ASSERT_TRUE(form_->Confirma());
  EXPECT_EQ(cds_->Filter(), "ATIVO = 'S'");
  EXPECT_TRUE(cds_->Filtered());
  cds_->SetFiltered(false);
  cds_->SetFilter("");
  ASSERT_TRUE(form_->Confirma());
  EXPECT_EQ(cds_->Filter(), "(1=1)");
  EXPECT_EQ(cds_->RecordCount(), 5);
}

TEST_F(JovDBFilterDialogTest, CancellingRestoresTheRowsAndLeavesTheDataset) {
  form_->TbColunas = {{"E", "Descrição", 0, "x", "DESCRICAO"}};
  // Execute shows the dialog modally; Esc-like closing cancels.
  QTimer::singleShot(0, [this] {
    form_->TbColunas.push_back({"Ou", "Descrição", 1, "y", "DESCRICAO"});
    form_->reject();
  });
  EXPECT_FALSE(filtro_->Execute());
  // Cancelling restores TbColunas from the copy taken when the dialog was shown, so the row pushed
  // in the lambda is gone.
  ASSERT_EQ(form_->TbColunas.size(), 1u);
  EXPECT_EQ(form_->TbColunas[0].Valor, "x");
  EXPECT_FALSE(cds_->Filtered());

  // Confirming through the dialog answers true.
  QTimer::singleShot(0, [this] {
    // The rows are emptied and laid out again before accept, so the panels match the rows when the
    // dialog closes as confirmed.
    form_->TbColunas.clear();
    form_->MostraLinhas();
    form_->accept();
  });
  EXPECT_TRUE(filtro_->Execute());
}

}  // namespace
}  // namespace desktop
