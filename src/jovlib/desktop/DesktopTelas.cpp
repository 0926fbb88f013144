// Draws the data grid (and its PDF print, through pdftoppm), the filter dialog, the grid's pop-up menu, the date edit's calendar
// and the search edit's drop-down over the sample ERP (Firebird embedded) and saves each
// as a PNG in the folder given (run under xvfb-run).
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <iostream>

#include "ErpTeste.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/desktop/JovDBFilterDialog.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovDBGridExportacao.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "jovlib/desktop/JovEditGridPesquisa.h"

namespace {

using namespace desktop;

// Eight product rows inserted before the query opens. Each gives code, description, second
// description, unit, weight and active flag; the weight goes into the SQL unquoted and the rest
// quoted.
const char* const kProdutos[][6] = {
    {"3001", "Camisa Polo Piquet", "Camisa polo de piquet", "UN", "0.25", "S"},
    {"3002", "Bermuda Sarja", "Bermuda de sarja com elastano", "UN", "0.35", "N"},
    {"3003", "Vestido Midi Floral", "Vestido midi estampado", "UN", "0.30", "S"},
    {"3004", "Jaqueta Corta-Vento", "Jaqueta impermeável com capuz", "UN", "0.55", "S"},
    {"3005", "Meia Cano Alto (par)", "Meia de algodão", "PR", "0.05", "S"},
    {"3006", "Boné Aba Reta", "Boné bordado ajustável", "UN", "0.12", "N"},
    {"3007", "Camiseta Manga Longa", "Camiseta de malha penteada", "UN", "0.22", "S"},
    {"3008", "Saia Jeans Curta", "Saia jeans com botões", "UN", "0.40", "S"},
};

// A failed wait is only reported, so the picture is still taken.
void Espera(bool ok, const char* o_que) {
  if (!ok) std::cerr << o_que << " timed out\n";
}

void Salva(QWidget* w, const QString& arquivo) {
  // Lets pending paint events run before the grab.
  QTest::qWait(150);
  // grab renders the widget alone, so a separate pop-up window over it would be missing; SalvaTela
  // covers that case.
  QPixmap foto = w->grab();
  if (!foto.save(arquivo)) std::cerr << "could not save " << arquivo.toStdString() << "\n";
  std::cout << arquivo.toStdString() << " " << foto.width() << "x" << foto.height() << "\n";
}

// A top-level popup drawn with what lies under it, from the screen.
void SalvaTela(QWidget* janela, QWidget* popup, const QString& arquivo) {
  QTest::qWait(300);
  // The union of both frames covers a pop-up that sticks out of the window, such as a menu
  // reaching below it.
  QRect r = janela->frameGeometry().united(popup->frameGeometry());
  // Window 0 grabs the screen area, which includes the pop-up's own window.
  QPixmap foto = janela->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
  foto.save(arquivo);
  std::cout << arquivo.toStdString() << " " << foto.width() << "x" << foto.height() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The output folder is the first argument, or telas, created with any missing parents.
  const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("telas");
  QDir().mkpath(pasta);

  // A fresh sample database is created and connected; the products go in before the query opens so
  // it reads them.
  erpteste::BaseErp base = erpteste::Cria(erpteste::Tipo::FirebirdEmbarcado, "desktop_telas");
  auto conexao = base.Conecta();
  for (const auto& p : kProdutos)
    erpteste::Executa(*conexao, std::string("INSERT INTO PRODUTO_001 (CODIGO, DESCRICAO, "
                                            "DESCRICAO2, UNIDADE, PESO, ATIVO) VALUES ('") +
                                    p[0] + "', '" + p[1] + "', '" + p[2] + "', '" + p[3] + "', " +
                                    p[4] + ", '" + p[5] + "')");

  db::TJovQuery consulta;
  consulta.SetDatabase(conexao.get());
  consulta.SQL().Add("SELECT CODIGO, DESCRICAO, DESCRICAO2, UNIDADE, PESO, ATIVO FROM PRODUTO_001");
  consulta.Open();
  data::ClientDataSet produtos("CDSProdutos");
  // The query's rows are copied into a client dataset, which the grid then sorts and filters
  // itself.
  produtos.CopyFrom(consulta);
  produtos.First();

  // The grid: zebra rows, two sort keys, a check-box column, a colour scale, a filter.
  QWidget janela;
  janela.setWindowTitle("Produtos");
  auto* layout = new QVBoxLayout(&janela);
  auto* grid = new TJovDBGrid(&janela);
  grid->setObjectName("GridProdutos");
  layout->addWidget(grid);
  grid->SetTituloAutomatico(true);
  grid->SetZebrado(true);
  grid->SetZeb_Cor1(QColor(255, 255, 255));
  grid->SetZeb_Cor2(QColor(235, 242, 250));
  grid->SetOrdenacao(true);
  grid->SetFiltrar(true);
  grid->SetDestacarLinha(true);
  grid->SetDestL_Cor(QColor(255, 244, 200));
  grid->SetDataSet(&produtos);
  // Coluna returns a reference, so these settings change the grid's own column: S draws checked, N
  // unchecked.
  TJovColumn& ativo = grid->Coluna(grid->GetColumn("ATIVO"));
  ativo.CheckBox = true;
  ativo.ValueChecked = "S";
  ativo.ValueUnChecked = "N";
  grid->SetTitulo(grid->GetColumn("DESCRICAO2"), "Descrição detalhada");
  grid->resizeColumnsToContents();
  grid->Atualiza();
  // Called twice to stack two sort keys, ATIVO first and DESCRICAO second.
  grid->p_Ordena(grid->GetColumn("ATIVO"), false);
  grid->p_Ordena(grid->GetColumn("DESCRICAO"), true);
  grid->EscalaCor(grid->GetColumn("PESO"));
  janela.resize(820, 380);
  janela.show();
  janela.activateWindow();
  // The window is active before focus and the current cell are set, so the highlighted row shows
  // in the picture.
  Espera(QTest::qWaitForWindowActive(&janela), "qWaitForWindowActive");
  grid->setFocus();
  grid->setCurrentIndex(grid->Modelo()->index(2, 1));
  Salva(&janela, pasta + "/grade.png");
  // The sort mark of the top-left corner, enlarged.
  QPixmap canto = grid->grab(QRect(0, 0, 48, 32));
  canto.scaled(canto.size() * 6, Qt::KeepAspectRatio, Qt::FastTransformation)
      .save(pasta + "/grade_canto.png");


  // The filter dialog with two conditions, then the grid it filtered.
  TFmDBFilterDialog* form = grid->FilterDialog()->Form();
  // Two rows on DESCRICAO: operator 2 (Contém) with cam, then, joined by Ou, operator 4 (Começa
  // com) with saia. Prepara writes them into the panels.
  form->TbColunas = {{"E", "Descricao", 2, "cam", "DESCRICAO"},
                     {"Ou", "Descricao", 4, "saia", "DESCRICAO"}};
  form->Prepara();
  form->show();
  Espera(QTest::qWaitForWindowExposed(form), "qWaitForWindowExposed");
  Salva(form, pasta + "/filtro.png");
  // Confirma applies the filter to the grid's dataset directly, so the dialog is only shown and
  // hidden, never run with exec.
  form->Confirma();
  form->hide();
  Salva(&janela, pasta + "/grade_filtrada.png");

  // The pop-up menu over the description column.
  QMenu* menu = grid->MontaMenu(grid->GetColumn("DESCRICAO"));
  // The point is in viewport coordinates, mapped to global ones so the menu opens over the grid's
  // rows.
  menu->popup(grid->viewport()->mapToGlobal(QPoint(200, 60)));
  Espera(QTest::qWaitForWindowExposed(menu), "qWaitForWindowExposed");
  // The menu is its own top-level window, hence the screen grab.
  SalvaTela(&janela, menu, pasta + "/menu.png");
  menu->close();

  // The search edit's drop-down after typing.
  QWidget busca;
  busca.setWindowTitle("Recebimentos");
  busca.resize(520, 330);
  auto* edit = new TJovEditGridPesquisa(&busca);
  edit->EditLabel()->setText("Produto:");
  edit->setGeometry(90, 20, 380, 26);
  edit->SetGridWidth(420);
  edit->SetDatabase(conexao.get());
  // The search queries the live connection, matching on DESCRICAO and returning CODIGO.
  edit->SetSQLConsulta({"SELECT CODIGO, DESCRICAO, UNIDADE FROM PRODUTO_001"});
  edit->SetSQLCampoPesquisa("DESCRICAO");
  edit->SetSQLCampoRetorno("CODIGO");
  auto* data = new TJovDateEdit(&busca);
  data->move(90, 280);
  data->setText("15/03/2024");
  busca.show();
  busca.activateWindow();
  Espera(QTest::qWaitForWindowActive(&busca), "qWaitForWindowActive");
  edit->setFocus();
  // Typing two letters and waiting gives the drop-down time to fill before the picture.
  QTest::keyClicks(edit, "ca");
  QTest::qWait(800);
  Salva(&busca, pasta + "/pesquisa.png");
  // The search is ended before the calendar is opened.
  edit->EncerraPesquisa(false);

  // The date edit with its calendar.
  data->AlternaCalendario();
  Espera(QTest::qWaitForWindowExposed(data->Calendario()), "qWaitForWindowExposed");
  SalvaTela(&busca, data->Calendario(), pasta + "/data.png");

  // The PDF print of every product with a hidden column (printed too), as a picture of its
  // first page.
  produtos.SetFiltered(false);
  grid->Atualiza();
  grid->OcultarColuna(grid->GetColumn("UNIDADE"));
  CabecalhoPDF cabecalho;
  cabecalho.Titulo = janela.windowTitle();
  cabecalho.Fonte = grid->font();
  const QString pdf = pasta + "/grade.pdf";
  // The export reads the dataset and the grid's column list directly, with the window title and
  // grid font as its header.
  ExportaPDF(produtos, grid->Colunas(), pdf.toStdString(), cabecalho);
  QProcess pdftoppm;
  // Renders page 1 only, at 96 dpi; -singlefile writes grade_pdf.png without a page-number suffix.
  pdftoppm.start("pdftoppm", {"-png", "-r", "96", "-f", "1", "-l", "1", "-singlefile", pdf,
                              pasta + "/grade_pdf"});
  // A run over 30 seconds or a non-zero exit only prints a message; the program still returns 0.
  if (!pdftoppm.waitForFinished(30000) || pdftoppm.exitCode() != 0)
    std::cerr << "pdftoppm failed\n";
  std::cout << (pasta + "/grade_pdf.png").toStdString() << "\n";
  return 0;
}
