// The table model over a client dataset.
#include "jovlib/desktop/DataSetModel.h"

#include <gtest/gtest.h>

#include "jovlib/desktop/DesktopTeste.h"

namespace desktop {
namespace {

TEST(DataSetModelTest, ShowsTheVisibleRowsWithTheFieldsTexts) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  DataSetModel model;
  model.SetDataSet(cds.get());
  ASSERT_EQ(model.rowCount(), 5);
  ASSERT_EQ(model.columnCount(), 6);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "DESCRICAO");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), "Camiseta Básica");
  EXPECT_EQ(model.data(model.index(0, 2)).toString(), "49,9");        // regional decimal comma
  EXPECT_EQ(model.data(model.index(1, 3)).toString(), "01/01/2024");  // short date format
  EXPECT_EQ(model.data(model.index(1, 5)).toString(), "");

  // A filter and an index show after a refresh, in their order.
  cds->SetFilter("ATIVO = 'S'");
  cds->SetFiltered(true);
  cds->SetIndexFieldNames("PRECO");
  model.Refresh();
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.data(model.index(0, 0)).toString(), "4001");
  EXPECT_EQ(model.data(model.index(2, 0)).toString(), "1001");
}

TEST(DataSetModelTest, WritesThroughTheDatasetAndFollowsTheCursor) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  DataSetModel model;
  model.SetDataSet(cds.get());
  model.SetTitulo(1, "Descrição");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Descrição");

  ASSERT_TRUE(model.setData(model.index(2, 2), "41,5"));
  cds->SetRecNo(3);
  EXPECT_DOUBLE_EQ(cds->FieldByName("PRECO").AsFloat(), 41.5);
  EXPECT_EQ(model.data(model.index(2, 2)).toString(), "41,5");
  // Empty text makes a non-text field null.
  ASSERT_TRUE(model.setData(model.index(2, 3), ""));
  EXPECT_TRUE(cds->FieldByName("CADASTRO").IsNull());

  model.GoToRow(4);
  EXPECT_EQ(cds->RecNo(), 5);
  // The titles stay while the fields stay.
  model.Refresh();
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Descrição");

  model.SetReadOnly(true);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 0), "x"));
}

}  // namespace
}  // namespace desktop
