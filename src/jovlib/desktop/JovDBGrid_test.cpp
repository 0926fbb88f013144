// The data grid: sorting, check-all, titles, the pop-up menu, hiding and showing columns,
// the colour scale, and the column choices stored in the ERP.
#include "jovlib/desktop/JovDBGrid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <filesystem>
#include <unistd.h>
#include <QTest>

#include "ErpTeste.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/desktop/DesktopTeste.h"
#include "jovlib/desktop/JovDBGridDelegate.h"
#include "jovlib/desktop/JovDBGridHeader.h"

namespace desktop {
namespace {

// Walks the dataset from First to Eof and joins each record's CODIGO with a trailing space, so the
// string shows the order the current index gives; the cursor is left at Eof.
std::string Codigos(data::DataSet& ds) {
  std::string out;
  for (ds.First(); !ds.Eof(); ds.Next()) out += ds.FieldByName("CODIGO").AsString() + " ";
  return out;
}

// Returns the first action whose text matches exactly, or nullptr. Tests compare the result with
// nullptr to prove an item is absent, and dereference it directly only where it must exist.
QAction* Item(QMenu* menu, const QString& texto) {
  for (QAction* a : menu->actions())
    if (a->text() == texto) return a;
  return nullptr;
}

TEST(JovDBGridTest, TitleClicksSortOneKeyAndCtrlAddsKeys) {
  // Each case is the sort state before a title click, the clicked field, whether Ctrl was held and
  // the state after. Campos lists the keys and Descendentes the keys sorted downwards, each name
  // ending in ";".
  struct Caso {
    IndiceOrdenacao antes;
    const char* campo;
    bool ctrl;
    IndiceOrdenacao depois;
  };
  const Caso casos[] = {
      {{"", ""}, "NOME", false, {"NOME;", ""}},                // first click: ascending
      {{"NOME;", ""}, "NOME", false, {"NOME;", "NOME;"}},      // second: descending
      {{"NOME;", "NOME;"}, "NOME", false, {"NOME;", ""}},      // third: ascending again
      {{"NOME;", "NOME;"}, "CODIGO", false, {"CODIGO;", ""}},  // another title starts over
      {{"NOME;", ""}, "CODIGO", true, {"NOME;CODIGO;", ""}},   // Ctrl adds a key
      {{"NOME;CODIGO;", ""}, "CODIGO", true, {"NOME;CODIGO;", "CODIGO;"}},
      {{"NOME;CODIGO;", "NOME;CODIGO;"}, "CODIGO", true, {"NOME;CODIGO;", "NOME;"}},
      {{"NOME;CODIGO;", "NOME;CODIGO;"}, "NOME", true, {"NOME;CODIGO;", "CODIGO;"}},
  };
  // Without Ctrl, a click on the sole key toggles its direction and any other field replaces the
  // keys. With Ctrl, a new field is appended ascending and an existing key is only toggled in
  // Descendentes: with "NOME;CODIGO;" both descending, Ctrl on CODIGO leaves "NOME;".
  for (const Caso& c : casos) {
    IndiceOrdenacao r = p_OrdenaIndice(c.antes, c.campo, c.ctrl);
    EXPECT_EQ(r.Campos, c.depois.Campos) << c.antes.Campos << " + " << c.campo;
    EXPECT_EQ(r.Descendentes, c.depois.Descendentes) << c.antes.Campos << " + " << c.campo;
  }
  // PosicaoNaLista gives the zero-based place of a name in a ";"-ended list, regardless of case
  // ("codigo" finds CODIGO at 1), and -1 when the name is absent.
  EXPECT_EQ(PosicaoNaLista("NOME;CODIGO;", "codigo"), 1);
  EXPECT_EQ(PosicaoNaLista("NOME;CODIGO;", "PRECO"), -1);
}

// Column indexes used below: 0 CODIGO, 2 PRECO, 4 ATIVO and 5 a memo. p_Ordena takes a column
// index and whether Ctrl is held.
TEST(JovDBGridTest, SortsTheDatasetAndMarksTheKeys) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.SetDataSet(cds.get());
  grid.SetOrdenacao(true);
  auto* header = static_cast<JovDBGridHeader*>(grid.horizontalHeader());

  grid.p_Ordena(2, false);  // PRECO ascending
  // With the prices from the colour-scale test: 4001 costs 12.75, 3001 39, 1001 49.9, 2001 159.5
  // and 5001 289.
  EXPECT_EQ(Codigos(*cds), "4001 3001 1001 2001 5001 ");
  // The model reads through the dataset, so row 0 of the view follows the new order, not the
  // loaded one.
  EXPECT_EQ(grid.Modelo()->data(grid.Modelo()->index(0, 0)).toString(), "4001");
  grid.p_Ordena(2, false);  // descending
  EXPECT_EQ(Codigos(*cds), "5001 2001 1001 3001 4001 ");
  bool desc = false;
  // PosicaoOrdenacao returns the column's place among the sort keys and reports its direction
  // through the pointer.
  EXPECT_EQ(header->PosicaoOrdenacao(2, &desc), 0);
  EXPECT_TRUE(desc);

  grid.p_Ordena(4, false);  // ATIVO, then Ctrl: PRECO as second key
  grid.p_Ordena(2, true);
  // ATIVO puts 2001 and 5001 ahead of the other three. Inside each group PRECO ascending orders
  // 159.5 before 289, and 12.75, 39, 49.9.
  EXPECT_EQ(Codigos(*cds), "2001 5001 4001 3001 1001 ");
  // A null direction pointer is accepted when only the position is wanted.
  EXPECT_EQ(header->PosicaoOrdenacao(4, nullptr), 0);
  EXPECT_EQ(header->PosicaoOrdenacao(2, &desc), 1);
  EXPECT_FALSE(desc);

  // A title click on a memo column does not sort; "Limpar ordenação" restores the order.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(5) + 5, 5));
  // The keys are still those the two p_Ordena calls left, so the memo title click was ignored.
  EXPECT_EQ(cds->IndexFieldNames(), "ATIVO;PRECO;");
  // Clearing drops every key and mark, and the records go back to the order they were loaded in.
  grid.LimparOrdenacao();
  EXPECT_EQ(Codigos(*cds), "1001 2001 3001 4001 5001 ");
  EXPECT_EQ(header->PosicaoOrdenacao(2, nullptr), -1);

  // Without Ordenacao a title click does nothing.
  grid.SetOrdenacao(false);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, 5));
  // The key list is still the empty one LimparOrdenacao left, so the click on PRECO added none.
  EXPECT_EQ(cds->IndexFieldNames(), "");
}

// The double triangle of the top-left corner shows while title clicks can sort: Ordenacao
// on and the dataset open. Counts the pixels of the mark the corner button shows: both
// triangles' bases (x 3 to 8, either side of the middle row) in the shadow colour and the
// window-colour edge's end (9, middle − 1); 13 when the mark is there.
TEST(JovDBGridTest, CornerMarkShowsWhileTheGridCanSort) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.resize(400, 200);
  grid.SetDataSet(cds.get());
  grid.show();
  // The corner button is looked up as a direct child QAbstractButton, with no name to match.
  auto* canto = grid.findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(canto, nullptr);
  // The sampled rows, middle − 1 and middle + 1, must lie inside the grabbed image with room for
  // the triangles.
  ASSERT_GT(canto->height(), 8);
  const QRgb sombra = grid.palette().color(QPalette::Dark).rgb();
  const QRgb janela = grid.palette().color(QPalette::Base).rgb();
  // Grabs the button afresh on each call, so every check sees what it paints after the latest
  // change.
  auto pixelsDaMarca = [&] {
    const QImage imagem = canto->grab().toImage();
    const int meio = imagem.height() / 2;
    // Each comparison adds 1 or 0; with the edge pixel and all twelve base pixels matching, the
    // count is 1 + 6 × 2 = 13.
    int n = imagem.pixel(9, meio - 1) == janela;
    for (int x = 3; x <= 8; ++x)
      n += (imagem.pixel(x, meio - 1) == sombra) + (imagem.pixel(x, meio + 1) == sombra);
    return n;
  };
  EXPECT_EQ(pixelsDaMarca(), 0) << "Ordenacao off";
  grid.SetOrdenacao(true);
  EXPECT_EQ(pixelsDaMarca(), 13) << "Ordenacao on, dataset open";
  grid.p_Ordena(2, false);
  EXPECT_EQ(pixelsDaMarca(), 13) << "sorted by a column";
  grid.SetOrdenacao(false);
  EXPECT_EQ(pixelsDaMarca(), 0) << "Ordenacao off again";
  grid.SetOrdenacao(true);
  // Closing the dataset removes the mark even though Ordenacao is still on.
  cds->Close();
  EXPECT_EQ(pixelsDaMarca(), 0) << "dataset closed";
}

TEST(JovDBGridTest, CheckAllSetsEveryRecordAndReturnsToTheRecord) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.SetDataSet(cds.get());
  // Column 4 becomes a check box that stores "S" when checked and "N" when not.
  TJovColumn& ativo = grid.Coluna(4);
  ativo.CheckBox = true;
  ativo.ValueChecked = "S";
  ativo.ValueUnChecked = "N";
  int antes = 0, depois = 0;
  QObject::connect(&grid, &TJovDBGrid::BeforeCheckAllClick, [&] { ++antes; });
  QObject::connect(&grid, &TJovDBGrid::AfterCheckAllClick, [&] { ++depois; });
  grid.resize(600, 300);
  grid.show();
  // Row 2 of the view is record 3, since RecNo counts from 1; the check-all must bring the cursor
  // back to it.
  grid.setCurrentIndex(grid.Modelo()->index(2, 0));
  ASSERT_EQ(cds->RecNo(), 3);

  auto* header = grid.horizontalHeader();
  // A click on the check-box column's title writes ValueChecked to every record, emits
  // BeforeCheckAllClick and AfterCheckAllClick once each, and restores the current row.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(4) + 5, 5));
  std::string valores;
  for (cds->First(); !cds->Eof(); cds->Next()) valores += cds->FieldByName("ATIVO").AsString();
  EXPECT_EQ(valores, "SSSSS");
  EXPECT_EQ(antes, 1);
  EXPECT_EQ(depois, 1);
  EXPECT_EQ(grid.currentIndex().row(), 2);

  // With every record already "S", CheckAll on the same column writes "N" to all of them.
  grid.CheckAll(4);
  valores.clear();
  for (cds->First(); !cds->Eof(); cds->Next()) valores += cds->FieldByName("ATIVO").AsString();
  EXPECT_EQ(valores, "NNNNN");

  // A click on a cell toggles it; a read-only grid leaves it.
  grid.AlternaCheck(1, 4);
  cds->SetRecNo(2);
  EXPECT_EQ(cds->FieldByName("ATIVO").AsString(), "S");
  grid.SetReadOnly(true);
  // With the grid read-only the same toggle changes nothing, and record 2 keeps "S".
  grid.AlternaCheck(1, 4);
  cds->SetRecNo(2);
  EXPECT_EQ(cds->FieldByName("ATIVO").AsString(), "S");
}

TEST(JovDBGridTest, AutomaticTitles) {
  // Underscores become word breaks and each word gets a capital followed by lower case.
  // Surrounding underscores vanish ("_X_" gives "X"), blank and empty text come back as they are,
  // and a mixed-case title such as "Já tem" is left alone.
  const std::pair<const char*, const char*> casos[] = {{"CODIGO", "Codigo"},
                                                       {"ID_ECOM", "Id Ecom"},
                                                       {"PRECO_ORIG_TOTAL", "Preco Orig Total"},
                                                       {" ", " "},
                                                       {"", ""},
                                                       {"Já tem", "Já tem"},
                                                       {"_X_", "X"}};
  for (const auto& [entrada, saida] : casos)
    EXPECT_EQ(TJovDBGrid::AjustaTitulo(QString::fromUtf8(entrada)), QString::fromUtf8(saida))
        << entrada;

  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  // With automatic titles on when the dataset is bound, column 1's title is derived from its field
  // name.
  grid.SetTituloAutomatico(true);
  grid.SetDataSet(cds.get());
  EXPECT_EQ(grid.Titulo(1), "Descricao");
}

TEST(JovDBGridTest, MenuHidesAndShowsColumns) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.SetDataSet(cds.get());
  grid.SetOrdenacao(true);

  // The menu is the caller's to delete. With no column under the click, the column items and
  // "Limpar ordenação" exist but are disabled, while Importar is there all the same.
  std::unique_ptr<QMenu> menu(grid.MontaMenu(-1));  // outside any column
  EXPECT_FALSE(Item(menu.get(), "Ocultar coluna")->isEnabled());
  EXPECT_FALSE(Item(menu.get(), "Exibir coluna")->isEnabled());
  EXPECT_FALSE(Item(menu.get(), "Limpar ordenação")->isEnabled());
  EXPECT_EQ(Item(menu.get(), "Filtrar"), nullptr);  // Filtrar is off
  EXPECT_NE(Item(menu.get(), "Importar"), nullptr);

  menu.reset(grid.MontaMenu(1));
  // Hiding column 1 also moves it to the last visual place, 5 of the six columns.
  Item(menu.get(), "Ocultar coluna")->trigger();
  EXPECT_TRUE(grid.isColumnHidden(1));
  EXPECT_EQ(grid.horizontalHeader()->visualIndex(1), 5);  // moved to the end

  menu.reset(grid.MontaMenu(0));
  // The submenu lists the hidden columns. Triggering one shows it at the visual place of the
  // column the menu was built for, 0 here.
  QMenu* exibir = Item(menu.get(), "Exibir coluna")->menu();
  ASSERT_TRUE(exibir->isEnabled());
  EXPECT_EQ(exibir->actions().size(), 1);  // one hidden column: no "Todas"
  exibir->actions().front()->trigger();
  EXPECT_FALSE(grid.isColumnHidden(1));
  EXPECT_EQ(grid.horizontalHeader()->visualIndex(1), 0);  // shown where the click was

  grid.OcultarColuna(2);
  grid.OcultarColuna(3);
  menu.reset(grid.MontaMenu(0));
  exibir = Item(menu.get(), "Exibir coluna")->menu();
  // Two hidden columns give four actions ending in "Todas", which shows them all at once.
  ASSERT_EQ(exibir->actions().size(), 4);
  EXPECT_EQ(exibir->actions().back()->text(), "Todas");
  exibir->actions().back()->trigger();
  EXPECT_FALSE(grid.isColumnHidden(2));
  EXPECT_FALSE(grid.isColumnHidden(3));

  // Exporta off removes Imprimir; Filtrar on adds its item.
  grid.SetExporta(false);
  grid.SetFiltrar(true);
  menu.reset(grid.MontaMenu(0));
  EXPECT_EQ(Item(menu.get(), "Imprimir"), nullptr);
  EXPECT_NE(Item(menu.get(), "Filtrar"), nullptr);
}

TEST(JovDBGridTest, TitlesOfHiddenColumnsLeaveTheWidthsAlone) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.SetDataSet(cds.get());
  // The title changes while column 1 is hidden, and the dataset is then bound again; the column
  // must stay hidden through both.
  grid.OcultarColuna(1);
  grid.SetTitulo(1, "Um título bem mais longo do que a coluna que o mostraria");
  grid.SetDataSet(cds.get());
  EXPECT_TRUE(grid.isColumnHidden(1));
  // Once shown, setting the title on the visible column makes it wider than the title's text.
  grid.ExibirColuna(1);
  grid.SetTitulo(1, grid.Titulo(1));
  EXPECT_GT(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(grid.Titulo(1)));
}

TEST(JovDBGridTest, ColourScaleGoesFromWhiteThroughYellowToRed) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.SetDataSet(cds.get());
  // The colour follows the value's rank among the five, not its size. Rank k takes 102 × k away,
  // first from blue and then from green, so rank 5 takes 510 and reaches pure red.
  grid.EscalaCor(2);  // PRECO: 12.75 39 49.9 159.5 289; step 102
  ASSERT_TRUE(grid.Coluna(2).FEscalaCor);
  QColor fonte;
  EXPECT_EQ(grid.CorEscala(3, 2, &fonte), QColor(255, 255, 153));  // smallest: 255-102
  // Rank 3 takes 306: blue drops to 0, and the 51 left over comes off green, 255 − 51 = 204.
  EXPECT_EQ(grid.CorEscala(0, 2, &fonte), QColor(255, 204, 0));    // middle: 255-306 < 0
  EXPECT_EQ(grid.CorEscala(4, 2, &fonte), QColor(255, 0, 0));      // largest: 255-510
  // None of these colours changes the font colour, so the out parameter stays invalid.
  EXPECT_FALSE(fonte.isValid());
  // A second call on the same column turns its scale off, and the cell gets no colour.
  grid.EscalaCor(2);
  EXPECT_FALSE(grid.CorEscala(3, 2, nullptr).isValid());
  grid.EscalaCor(5);  // memo: never
  EXPECT_FALSE(grid.Coluna(5).FEscalaCor);
}

class JovDBGridOpcoesTest : public ::testing::Test {
 protected:
  // One database for the suite (making one takes seconds).
  // Each test runs in a process of its own beside the others: its own settings folder and
  // database.
  static void SetUpTestSuite() {
    // The process id in the folder and database names keeps tests running in parallel processes
    // apart.
    const std::string pid = std::to_string(getpid());
    const auto config = std::filesystem::temp_directory_path() / ("jov_desktop_cfg_" + pid);
    std::filesystem::create_directories(config);
    teste::GaranteAplicacao();
    // Qt caches the user settings path on first use; set it for this process outright.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(config.string()));
    base_ = new erpteste::BaseErp(
        erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "desktop_opcoes_" + pid, true));
    auto conexao = base_->Conecta();
    // Options rows are keyed by form (TELA), user and grid (COMPONENTE), with the stored text in
    // VALOR.
    erpteste::Executa(*conexao,
                      "CREATE TABLE OPCOES_USUARIO_001 (TELA VARCHAR(60), USUARIO VARCHAR(30), "
                      "COMPONENTE VARCHAR(60), VALOR VARCHAR(1024))");
    // ARQLOCAL lists the real table names that TraduzTabelas resolves "{OPCOES_USUARIO}" and
    // "{PEDIDO}" against.
    erpteste::Executa(*conexao, "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('OPCOES_USUARIO_001')");
    erpteste::Executa(*conexao, "INSERT INTO ARQLOCAL (ARQUIVO) VALUES ('PEDIDO_001')");
  }
  static void TearDownTestSuite() {
    // Removes the database file and the settings folder this process made.
    std::filesystem::remove(base_->base);
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                ("jov_desktop_cfg_" + std::to_string(getpid())));
    delete base_;
    base_ = nullptr;
  }
  void SetUp() override {
    conexao_ = base_->Conecta();
    // Every test starts with no stored options, while all of them share the suite's database.
    erpteste::Executa(*conexao_, "DELETE FROM OPCOES_USUARIO_001");
    // The user name carries a quote and SQL text; the tests check that it is stored as plain data
    // and that ARQLOCAL keeps its two rows.
    QSettings("Venda", "Parametros").setValue("Usuario", "ANA'; DROP TABLE ARQLOCAL; --");
  }
  void TearDown() override { QSettings("Venda", "Parametros").remove("Usuario"); }

  static erpteste::BaseErp* base_;
  std::unique_ptr<db::TJovDatabase> conexao_;
};

erpteste::BaseErp* JovDBGridOpcoesTest::base_ = nullptr;

TEST_F(JovDBGridOpcoesTest, TableNamesCarryThePreviousReplacementOver) {
  TJovDBGrid grid;
  grid.SetBaseDados(conexao_.get());
  EXPECT_EQ(grid.TraduzTabelas("{OPCOES_USUARIO}"), "OPCOES_USUARIO_001");
  // A name without rows takes the pair before it; the first pair starts empty.
  EXPECT_EQ(grid.TraduzTabelas("SELECT * FROM {PEDIDO} JOIN {NADA} X"),
            "SELECT * FROM PEDIDO_001 JOIN PEDIDO_001 X");
  // {NADA} comes first with no pair before it and gives "". {PEDIDO} gives PEDIDO_001. "{ }" and
  // the last {NADA} have no rows and repeat PEDIDO_001.
  EXPECT_EQ(grid.TraduzTabelas("{NADA} {PEDIDO} { } {NADA}"), " PEDIDO_001 PEDIDO_001 PEDIDO_001");
}

TEST_F(JovDBGridOpcoesTest, HidingAColumnStoresTheVisibleColumnsPerFormUserAndGrid) {
  teste::GravadorMensagens mensagens;
  QWidget janela;
  auto cds = teste::Produtos();
  // The grid's parent is a plain QWidget, whose class name becomes TELA, and the grid's object
  // name becomes COMPONENTE.
  auto* grid = new TJovDBGrid(&janela);
  grid->setObjectName("GridProdutos");
  grid->SetBaseDados(conexao_.get());
  grid->SetDataSet(cds.get());
  // Two hides leave one row, replaced rather than added, holding the field names of the visible
  // columns, each followed by a comma.
  grid->OcultarColuna(1);
  grid->OcultarColuna(3);
  EXPECT_TRUE(mensagens.Mensagens.empty()) << mensagens.Ultima().toStdString();
  auto linhas = erpteste::Linhas(*conexao_,
                                 "SELECT TELA, USUARIO, COMPONENTE, VALOR FROM OPCOES_USUARIO_001");
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0][0], "QWidget");
  EXPECT_EQ(linhas[0][1], "ANA'; DROP TABLE ARQLOCAL; --");
  EXPECT_EQ(linhas[0][2], "GridProdutos");
  EXPECT_EQ(linhas[0][3], "CODIGO,PRECO,ATIVO,OBS,");
  EXPECT_EQ(erpteste::Linhas(*conexao_, "SELECT COUNT(*) FROM ARQLOCAL")[0][0], "2");
}

TEST_F(JovDBGridOpcoesTest, NothingIsStoredWithoutAUser) {
  // Without a user name no row is written, even though the table and the connection are there.
  QSettings("Venda", "Parametros").remove("Usuario");
  auto cds = teste::Produtos();
  TJovDBGrid grid;
  grid.SetBaseDados(conexao_.get());
  grid.SetDataSet(cds.get());
  grid.OcultarColuna(1);
  EXPECT_EQ(erpteste::Linhas(*conexao_, "SELECT COUNT(*) FROM OPCOES_USUARIO_001")[0][0], "0");
}

}  // namespace
}  // namespace desktop

namespace desktop {
namespace {

TEST(JovDBGridEditoresTest, DateEditorStoresDatesNullsOrNothing) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  QWidget janela;
  auto* grid = new TJovDBGrid(&janela);
  grid->SetDataSet(cds.get());
  grid->resize(700, 300);
  janela.show();
  const QModelIndex celula = grid->Modelo()->index(1, 3);  // CADASTRO of 2001
  // Each pair is the typed text and the value read back. A valid date is stored, an impossible one
  // leaves the previous date, and both the empty mask and empty text store null, read as "".
  const std::pair<const char*, const char*> casos[] = {{"10/02/2024", "10/02/2024"},
                                                       {"99/99/9999", "10/02/2024"},
                                                       {"  /  /    ", ""},
                                                       {"05/03/2024", "05/03/2024"},
                                                       {"", ""}};
  for (const auto& [texto, depois] : casos) {
    grid->setCurrentIndex(celula);
    grid->edit(celula);
    // The newest editor (closed ones are deleted later).
    auto editores = grid->findChildren<TJovEdtDate*>();
    ASSERT_FALSE(editores.isEmpty()) << texto;
    TJovEdtDate* editor = editores.last();
    editor->setText(texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits in a queued call
    cds->SetRecNo(2);
    EXPECT_EQ(cds->FieldByName("CADASTRO").AsString(), depois) << texto;
    // The model and the field must agree after the commit.
    EXPECT_EQ(grid->Modelo()->data(celula).toString(), depois) << texto;
  }
  // Esc leaves the value as it was.
  grid->edit(celula);
  // After the null case the editor opens on the empty mask.
  TJovEdtDate* editor = grid->findChildren<TJovEdtDate*>().last();
  EXPECT_EQ(editor->text(), "  /  /    ");  // the null shows as the empty mask
  editor->setText("01/01/2000");
  // Esc closes the editor without committing, so the typed date is lost and the field stays null.
  QTest::keyClick(editor, Qt::Key_Escape);
  QApplication::processEvents();
  cds->SetRecNo(2);
  EXPECT_TRUE(cds->FieldByName("CADASTRO").IsNull());
}

TEST(JovDBGridEditoresTest, MemoEditorExpandsTheRowAndStoresTheText) {
  teste::GaranteAplicacao();
  auto cds = teste::Produtos();
  QWidget janela;
  auto* grid = new TJovDBGrid(&janela);
  grid->SetDataSet(cds.get());
  // MemoEditor makes the cell open a TJovMemo instead of the single-line editor.
  grid->Coluna(5).MemoEditor = true;
  grid->resize(700, 300);
  janela.show();
  const QModelIndex celula = grid->Modelo()->index(0, 5);
  grid->setCurrentIndex(celula);
  grid->edit(celula);
  auto* memo = grid->findChild<TJovMemo*>();
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->toPlainText(), "Algodão");
  // Expande grows both the row and the memo to 90 pixels.
  memo->Expande();
  EXPECT_EQ(grid->rowHeight(0), 90);
  EXPECT_EQ(memo->height(), 90);
  memo->setPlainText("Algodão\npenteado");
  QTest::keyClick(memo, Qt::Key_Tab);  // leaving the memo stores its text
  QApplication::processEvents();
  cds->SetRecNo(1);
  EXPECT_EQ(cds->FieldByName("OBS").AsString(), "Algodão\npenteado");
}

}  // namespace
}  // namespace desktop
