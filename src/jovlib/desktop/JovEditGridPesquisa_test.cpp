// The search edit: word conditions, the delayed search, picking, cancelling and failures,
// against the sample ERP on each available database.
#include "jovlib/desktop/JovEditGridPesquisa.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QHeaderView>
#include <QTest>
#include <map>

#include "ErpTeste.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/desktop/DesktopTeste.h"

namespace desktop {
namespace {

TEST(MontaCondicoesTest, EveryWordEndsStartsOrIsContainedAndIsBound) {
  // "ab-cd" is two words, each giving an opening line, three patterns and a closing parenthesis,
  // for 10 lines in all.
  CondicoesPesquisa c = MontaCondicoes("ab-cd", "DESCRICAO", "WHERE");
  ASSERT_EQ(c.Linhas.size(), 10u);
  EXPECT_EQ(c.Linhas[0], "WHERE (");
  EXPECT_EQ(c.Linhas[1], " (UPPER(DESCRICAO) LIKE CAST(:PESQ1F AS VARCHAR(1000))) OR");
  EXPECT_EQ(c.Linhas[3], " (UPPER(DESCRICAO) LIKE CAST(:PESQ1C AS VARCHAR(1000)))");
  EXPECT_EQ(c.Linhas[4], ")");
  // The second word joins with AND whatever connector was passed.
  EXPECT_EQ(c.Linhas[5], "AND (");
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(c.Parametros, (std::vector<P>{{"PESQ1F", "%AB"},
                                          {"PESQ1I", "AB%"},
                                          {"PESQ1C", "%AB%"},
                                          {"PESQ2F", "%CD"},
                                          {"PESQ2I", "CD%"},
                                          {"PESQ2C", "%CD%"}}));
  // The typed text never reaches the statement.
  c = MontaCondicoes("o'brien') OR 1=1 --", "NOME", "AND");
  for (const std::string& linha : c.Linhas) EXPECT_EQ(linha.find("brien"), std::string::npos);
  // The first word ends at the first blank, so its F pattern is "%O'BRIEN')" with the quotes kept
  // as data.
  EXPECT_EQ(c.Parametros[0].second, "%O'BRIEN')");

  // Empty text gives one empty word, a double blank gives an empty middle word and a leading blank
  // gives an empty first word; accented letters are uppercased too.
  const std::pair<const char*, std::vector<std::string>> palavras[] = {
      {"", {"%"}}, {"a  b", {"%A", "%", "%B"}}, {" a", {"%", "%A"}}, {"ação", {"%AÇÃO"}}};
  for (const auto& [texto, esperado] : palavras) {
    c = MontaCondicoes(texto, "F", "WHERE");
    std::vector<std::string> finais;
    // Every third parameter is one word's F pattern.
    for (size_t i = 0; i < c.Parametros.size(); i += 3) finais.push_back(c.Parametros[i].second);
    EXPECT_EQ(finais, esperado) << texto;
  }
}

class JovEditGridPesquisaTest : public ::testing::TestWithParam<erpteste::Tipo> {
 protected:
  static void SetUpTestSuite() { teste::GaranteAplicacao(); }

  void SetUp() override {
    auto tipos = erpteste::Disponiveis();
    // Kinds without a reachable server are skipped rather than failed.
    if (std::find(tipos.begin(), tipos.end(), GetParam()) == tipos.end())
      GTEST_SKIP() << "no server for " << erpteste::Nome(GetParam());
    conexao_ = Base(GetParam()).Conecta();
    janela_ = std::make_unique<QWidget>();
    janela_->setWindowTitle("Recebimentos");
    janela_->resize(500, 400);
    // The edit's geometry fixes where the grid is expected in the geometry check.
    edit_ = new TJovEditGridPesquisa(janela_.get());
    edit_->setGeometry(100, 20, 250, 24);
    edit_->EditLabel()->setText("Produto");
    // proximo_ comes next in focus order, which is where Enter should send focus.
    proximo_ = new QLineEdit(janela_.get());
    proximo_->setGeometry(100, 60, 100, 24);
    edit_->SetDatabase(conexao_.get());
    // The base has no WHERE, so the words open the WHERE clause.
    edit_->SetSQLConsulta({"SELECT CODIGO, DESCRICAO, ATIVO", "FROM PRODUTO_001"});
    edit_->SetSQLCampoPesquisa("DESCRICAO");
    edit_->SetSQLCampoRetorno("CODIGO");
    // AfterPesquisa fires only after a successful Open, so pesquisas_ counts the searches that
    // ran.
    QObject::connect(edit_, &TJovCustomEditGridPesquisa::AfterPesquisa, [this] { ++pesquisas_; });
    janela_->show();
    janela_->activateWindow();
    // AbrePesquisa does nothing in an inactive window, so the setup waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela_.get()));
    edit_->setFocus();
  }

  // One database per kind for the suite (making one takes seconds); the tests only read.
  static erpteste::BaseErp& Base(erpteste::Tipo tipo) {
    // Static, so the base made by the first test of a kind serves every later test in this
    // process.
    static std::map<erpteste::Tipo, erpteste::BaseErp> bases;
    auto it = bases.find(tipo);
    if (it != bases.end()) return it->second;
    // Each test process has its own: ctest runs the tests side by side on one server.
    erpteste::BaseErp base = erpteste::Cria(tipo, "desktop_pesquisa_" + std::to_string(getpid()));
    // An inactive second shirt, which the WHERE test leaves out and the Down-Return test picks.
    erpteste::Executa(*base.Conecta(),
                      "INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, UNIDADE, ATIVO) VALUES "
                      "('3001', 'Camisa Polo Azul', 'UN', 'N')");
    return bases.emplace(tipo, base).first->second;
  }

  int Linhas() const { return edit_->GridConsulta()->model()->rowCount(); }

  std::unique_ptr<db::TJovDatabase> conexao_;
  std::unique_ptr<QWidget> janela_;
  TJovEditGridPesquisa* edit_ = nullptr;
  QLineEdit* proximo_ = nullptr;
  int pesquisas_ = 0;
};

TEST_P(JovEditGridPesquisaTest, TypingSearchesOnceAfterTheLastKey) {
  // keyClicks sends the three keys within milliseconds, so the first two timers find the text
  // changed and only the third one searches.
  QTest::keyClicks(edit_, "cal");
  EXPECT_EQ(pesquisas_, 0);
  // 800 ms outlasts the 500 ms wait.
  QTest::qWait(800);
  EXPECT_EQ(pesquisas_, 1);
  ASSERT_TRUE(edit_->DropDownAberto());
  ASSERT_EQ(Linhas(), 1);
  EXPECT_EQ(edit_->GridConsulta()->model()->index(0, 1).data().toString(), "Calça Jeans");
  // The grid lies under the edit, as wide as it.
  EXPECT_EQ(edit_->GridConsulta()->geometry(), QRect(100, 44, 250, 200));
  // Every word has to occur; "-" separates words.
  edit_->setText("CAMIS-a");
  // Down searches at once, and two rows contain both CAMIS and A.
  QTest::keyClick(edit_, Qt::Key_Down);
  EXPECT_EQ(Linhas(), 2);
  edit_->setText("polo camisa");
  QTest::keyClick(edit_, Qt::Key_Down);
  // Word order does not matter, but every word must occur.
  EXPECT_EQ(Linhas(), 1);
  // Quotes and SQL in the text are only searched for.
  edit_->setText("x' OR '1'='1");
  QTest::keyClick(edit_, Qt::Key_Down);
  EXPECT_EQ(Linhas(), 0);
  // One delayed search plus three from Down.
  EXPECT_EQ(pesquisas_, 4);
}

TEST_P(JovEditGridPesquisaTest, DownOpensAndEnterInTheGridTakesTheRow) {
  int entradas = 0;
  QObject::connect(edit_, &TJovCustomEditGridPesquisa::BeforeEnterGrid, [&] { ++entradas; });
  edit_->setText("cami");
  // Down searches and moves focus into the grid, emitting BeforeEnterGrid once.
  QTest::keyClick(edit_, Qt::Key_Down);
  ASSERT_EQ(Linhas(), 2);
  EXPECT_EQ(entradas, 1);
  EXPECT_TRUE(edit_->GridConsulta()->hasFocus());
  // The search rebuilt the holders with empty values.
  EXPECT_TRUE(edit_->IsEmpty());  // after a search and before a choice
  // Rows are ordered by CODIGO, so the second row is 3001.
  QTest::keyClick(edit_->GridConsulta(), Qt::Key_Down);
  QTest::keyClick(edit_->GridConsulta(), Qt::Key_Return);
  EXPECT_FALSE(edit_->DropDownAberto());
  EXPECT_EQ(edit_->text(), "3001");  // ordered by the return column
  EXPECT_EQ(edit_->FieldByName("descricao").AsString(), "Camisa Polo Azul");
  EXPECT_EQ(edit_->FieldByName("CODIGO").AsInteger(), 3001);
  // An unknown name gives a new empty holder instead of failing.
  EXPECT_EQ(edit_->FieldByName("NAO_HA").AsString(), "");
  EXPECT_FALSE(edit_->IsEmpty());
  // Enter in the grid sends focus back to the edit.
  EXPECT_TRUE(edit_->hasFocus());

  edit_->Clear();
  EXPECT_TRUE(edit_->IsEmpty());
  EXPECT_EQ(edit_->text(), "");
}

TEST_P(JovEditGridPesquisaTest, EscCancelsAndEnterTakesTheCurrentRow) {
  QTest::keyClicks(edit_, "jeans");
  QTest::qWait(800);
  ASSERT_TRUE(edit_->DropDownAberto());
  ASSERT_EQ(Linhas(), 1);
  // Esc in the edit closes without taking anything: the typed text stays and the holders stay
  // empty.
  QTest::keyClick(edit_, Qt::Key_Escape);
  EXPECT_FALSE(edit_->DropDownAberto());
  EXPECT_EQ(edit_->text(), "jeans");
  EXPECT_TRUE(edit_->IsEmpty());

  QTest::keyClick(edit_, Qt::Key_Down);
  // Down reopens the grid with focus in it, and Esc there returns focus to the edit, again taking
  // nothing.
  QTest::keyClick(edit_->GridConsulta(), Qt::Key_Escape);  // Esc in the grid too
  EXPECT_FALSE(edit_->DropDownAberto());
  EXPECT_EQ(edit_->text(), "jeans");
  EXPECT_TRUE(edit_->hasFocus());

  // The query is still open from the Down search, so Enter takes its first row and moves focus to
  // proximo_.
  QTest::keyClick(edit_, Qt::Key_Return);  // Enter takes the last result's row, moves on
  EXPECT_EQ(edit_->text(), "2001");
  EXPECT_EQ(edit_->FieldByName("DESCRICAO").AsString(), "Calça Jeans");
  EXPECT_TRUE(proximo_->hasFocus());
}

TEST_P(JovEditGridPesquisaTest, BaseStatementWithWhereAndAFailingSearch) {
  // The base already has a WHERE, so the words join with AND.
  edit_->SetSQLConsulta({"SELECT CODIGO, DESCRICAO FROM PRODUTO_001", "WHERE ATIVO = 'S'"});
  edit_->setText("cami");
  QTest::keyClick(edit_, Qt::Key_Down);
  EXPECT_EQ(Linhas(), 1);  // the inactive shirt is left out

  teste::GravadorMensagens mensagens;
  QString erro;
  QObject::connect(edit_, &TJovCustomEditGridPesquisa::ErroPesquisa,
                   [&](const QString& m) { erro = m; });
  // A column that does not exist makes Open fail on the next search.
  edit_->SetSQLCampoPesquisa("NAO_EXISTE");
  edit_->setFocus();
  // A typed key arms the delayed search that then fails.
  QTest::keyClicks(edit_, "x");
  QTest::qWait(800);
  // Exactly one error message, titled by the window.
  ASSERT_EQ(mensagens.Mensagens.size(), 1u);
  EXPECT_FALSE(erro.isEmpty());
  EXPECT_EQ(mensagens.Mensagens[0].Titulo, "Recebimentos");
  // The model was refreshed on the failed query, so the grid shows no rows.
  EXPECT_EQ(Linhas(), 0);
}

TEST_P(JovEditGridPesquisaTest, FieldFormatsColumnsAndOptionsOfTheDropDown) {
  TJovDBGridPesquisa* grid = edit_->GridConsulta();
  EXPECT_EQ(edit_->GridOptions(), kOpcoesGridPesquisa);
  EXPECT_TRUE(grid->horizontalHeader()->isVisible() || !grid->isVisible());
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  // Dropping dgRowSelect switches the grid to cell selection, and the change is reported back.
  edit_->SetGridOptions(kOpcoesGridPesquisa & ~dgRowSelect);
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectItems);
  EXPECT_EQ(edit_->GridOptions(), kOpcoesGridPesquisa & ~dgRowSelect);

  edit_->SetSQLConsulta({"SELECT CODIGO, DESCRICAO, PESO FROM PRODUTO_001"});
  // "peso" matches PESO ignoring case; CODIGO is not listed and must end up hidden.
  edit_->SetGridColumns({{"peso", "Peso (kg)", 90, true}, {"DESCRICAO", "Produto", 0, true}});
  edit_->setText("jeans");
  QTest::keyClick(edit_, Qt::Key_Down);
  ASSERT_EQ(Linhas(), 1);
  auto* modelo = grid->model();
  // Model columns follow the SELECT: CODIGO is 0, DESCRICAO 1 and PESO 2.
  const int peso = 2, codigo = 0;
  EXPECT_EQ(modelo->index(0, peso).data().toString(), "0,6");
  // Only the listed fields, in their order, titles and widths.
  EXPECT_TRUE(grid->isColumnHidden(codigo));
  // Listed first, PESO is moved to visual position 0.
  EXPECT_EQ(grid->horizontalHeader()->visualIndex(peso), 0);
  EXPECT_EQ(modelo->headerData(peso, Qt::Horizontal).toString(), "Peso (kg)");
  // The listed width overrides the contents width.
  EXPECT_EQ(grid->columnWidth(peso), 90);
  EXPECT_EQ(edit_->GridColumns().size(), 2u);

  edit_->SetFieldFormat("PESO", "#,##0.000 kg", "0.000");
  // DESCRICAO is neither Float nor Currency, so this call is ignored.
  edit_->SetFieldFormat("DESCRICAO", "0.00", "0.00");  // not a number: nothing
  EXPECT_EQ(modelo->index(0, peso).data().toString(), "0,600 kg");
  // The edit format shows in the edit role and the display format in the shown text.
  EXPECT_EQ(modelo->index(0, peso).data(Qt::EditRole).toString(), "0,600");
  EXPECT_EQ(modelo->index(0, 1).data().toString(), "Calça Jeans");
  // The picked value is the field's own, not the shown text.
  QTest::keyClick(grid, Qt::Key_Return);
  // The holder gets the field's own value, 0.6, not the formatted "0,600 kg".
  EXPECT_EQ(edit_->FieldByName("PESO").AsFloat(), 0.6);
  // A new search has fields without formats.
  edit_->setText("jeans");
  QTest::keyClick(edit_, Qt::Key_Down);
  ASSERT_EQ(Linhas(), 1);
  // The new search made new fields, so the format is gone.
  EXPECT_EQ(modelo->index(0, peso).data().toString(), "0,6");
}

TEST_P(JovEditGridPesquisaTest, AnInactiveWindowNeverOpensTheDropDown) {
  QWidget outra;
  outra.show();
  outra.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
  edit_->setText("cami");
  // Called directly while another window is active, it returns before showing or searching.
  edit_->AbrePesquisa();
  EXPECT_FALSE(edit_->DropDownAberto());
  EXPECT_EQ(pesquisas_, 0);
}

// Each test runs once per database kind and is skipped where the server is missing.
INSTANTIATE_TEST_SUITE_P(Bases, JovEditGridPesquisaTest,
                         ::testing::Values(erpteste::Tipo::PostgreSQL,
                                           erpteste::Tipo::FirebirdEmbarcado),
                         [](const auto& info) { return erpteste::NomeTeste(info.param); });

}  // namespace
}  // namespace desktop
