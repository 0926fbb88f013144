/*
 * Builds the configurator's import page from two tabs: "Recebimentos", where a spreadsheet, a
 * history, an account and one of three options are chosen, and "Títulos do Arquivo", which lists
 * the loaded rows in a read-only grid. Carregar has ImportaReceber read the sheet into carga_, and
 * PreencheCDSPlanilha copies that into the in-memory dataset CDSPlanilha behind the grid. Importar
 * then passes carga_.Linhas, the chosen history, option, accounting date and account back to
 * ImportaReceber. The window's database connection is opened when the window switches to this page
 * and closed when it leaves. Every button handler runs through Protegido, so a std::exception ends
 * as an error box rather than escaping the Qt slot.
 */
#include "configurador/AbaImportacao.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <exception>

#include "configurador/CamposPlataforma.h"
#include "configurador/CursorEspera.h"
#include "configurador/TfmConfiguraEC.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/desktop/DataSetModel.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovDBGridDelegate.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "jovlib/desktop/JovEditGridPesquisa.h"
#include "jovlib/desktop/Mensagens.h"
#include "jovlib/planilha/Planilha.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

using configurador::CargaRecebimentos;
using configurador::ErroLeituraPlanilha;
using configurador::ImportaReceber;
using configurador::Recebimento;

namespace {

// The titles grid's columns, in the dataset's order: (field, title, width); the fields
// after them are kept but not shown.
struct Coluna {
  const char* campo;
  const char* titulo;
  int largura;
};
// Narrower than the sheet's own layout, so that the reason of a red row shows without
// scrolling.
constexpr Coluna kColunas[] = {{"TITULO", "Título", 80},         {"IDPEDIDO", "Id Próprio", 79},
                               {"VLSALDO", "Saldo", 80},         {"VLLANC", "Valor Pago", 80},
                               {"VLTAXA", "Taxa", 64},           {"DATACON", "Data", 84},
                               {"DESCRICAO", "Observação", 142}, {"SITUACAO", "Situação", 190}};
// Index of SITUACAO both in kColunas and in the dataset's field order; the delegate reads this
// column of each row to pick its colour, so it has to follow any reordering of the fields.
constexpr int kColunaSituacao = 7;

// The settings' currency string, a space, then the amount with thousands grouped and two decimals,
// e.g. 1234.5 gives the symbol followed by 1234.5 written as #,##0.00.
QString Moeda(double valor) {
  return QString::fromStdString(rtl::DefaultFormatSettings().CurrencyString + " " +
                                rtl::FormatFloat("#,##0.00", valor));
}

// Rows the import leaves out are drawn red; amounts as currency.
class DelegateTitulos : public desktop::JovDBGridDelegate {
 public:
  explicit DelegateTitulos(desktop::TJovDBGrid* grade)
      : desktop::JovDBGridDelegate(grade), grade_(grade) {}

 protected:
  // Runs for every cell as it is drawn, so colour and text follow the dataset's current values
  // without any refresh of their own.
  void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override {
    desktop::JovDBGridDelegate::initStyleOption(opcao, indice);
    desktop::DataSetModel* modelo = grade_->Modelo();
    // Any non-empty Situação marks its whole row: every cell of that row gets red text, not only
    // the Situação cell.
    if (!modelo->TextAt(indice.row(), kColunaSituacao).isEmpty())
      opcao->palette.setColor(QPalette::Text, Qt::red);
    // Columns 2 to 4 are VLSALDO, VLLANC and VLTAXA; an empty cell is drawn as a zero amount
    // instead of being read as a double.
    if (indice.column() >= 2 && indice.column() <= 4)
      opcao->text = Moeda(modelo->TextAt(indice.row(), indice.column()).isEmpty()
                              ? 0
                              : std::get<double>(modelo->ValueAt(indice.row(), indice.column())));
  }

 private:
  desktop::TJovDBGrid* grade_;
};

// Right-aligned caption 22 high; parented to the page, so Qt deletes it with the page and no
// pointer is kept.
QLabel* Legenda(const QString& texto, QWidget* pai, int x, int y, int w) {
  auto* l = new QLabel(texto, pai);
  l->setGeometry(x, y, w, 22);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// Search edit with its caption to its left; the edit is 330 wide while its drop-down grid opens
// 420 wide.
desktop::TJovEditGridPesquisa* Pesquisa(const QString& legenda, QWidget* pai, int x, int y) {
  auto* e = new desktop::TJovEditGridPesquisa(pai);
  e->EditLabel()->setText(legenda);
  e->EditLabel()->adjustSize();
  e->SetLabelPosition(desktop::TLabelPosition::lpLeft);
  e->SetLabelSpacing(3);
  e->setGeometry(x, y, 330, 22);
  e->SetGridWidth(420);
  return e;
}

QProgressBar* Barra(QWidget* pai, int x, int y, int w) {
  auto* b = new QProgressBar(pai);
  b->setGeometry(x, y, w, 20);
  b->setValue(0);
  return b;
}

ImportaReceber::Progresso Progresso(QProgressBar* barra) {
  return [barra](int posicao, int maximo) {
    // The maximum is at least 1, because a 0..0 range puts a QProgressBar into its busy animation,
    // e.g. for a sheet with no rows.
    barra->setMaximum(std::max(maximo, 1));
    barra->setValue(posicao);
  };
}

}  // namespace

// Both tabs are built before the connects, since those use the buttons that MontaRecebimentos and
// MontaTitulos create.
AbaImportacao::AbaImportacao(TfmConfiguraEC& janela) : janela_(janela) {
  PageControl2 = new QTabWidget(this);
  PageControl2->setGeometry(4, 4, kLarguraJanela - 24, 412);
  PageControl2->addTab(MontaRecebimentos(), "Recebimentos");
  PageControl2->addTab(MontaTitulos(), "Títulos do Arquivo");
  connect(SCPastaRec, &QPushButton::clicked, this,
          [this] { Protegido([this] { SCPastaRecClick(); }); });
  connect(btnValidar, &QPushButton::clicked, this,
          [this] { Protegido([this] { btnValidarClick(); }); });
  connect(btnImportar, &QPushButton::clicked, this,
          [this] { Protegido([this] { btnImportarClick(); }); });
  connect(PageControl2, &QTabWidget::currentChanged, this, [this](int) { PageControl2Change(); });
  // The window's page changes: entering opens the connection, leaving closes it.
  connect(janela_.PCConfigura, &QTabWidget::currentChanged, this, [this](int) {
    // ativa_ remembers whether this page was current, so Entra and Sai run only when the page is
    // actually entered or left, not on each switch between two other pages; it is updated even
    // when Entra or Sai throws.
    const bool aqui = janela_.PCConfigura->currentWidget() == this;
    if (aqui && !ativa_) Protegido([this] { Entra(); });
    if (!aqui && ativa_) Protegido([this] { Sai(); });
    ativa_ = aqui;
  });
}

QWidget* AbaImportacao::MontaRecebimentos() {
  auto* pagina = new QWidget;
  Legenda("Arquivo Origem", pagina, 8, 24, 110);
  edtArqRecebimentos = new QLineEdit(pagina);
  edtArqRecebimentos->setGeometry(122, 24, 600, 22);
  SCPastaRec = new QPushButton("...", pagina);
  SCPastaRec->setGeometry(726, 23, 32, 24);
  edtHistorico = Pesquisa("Histórico", pagina, 122, 58);
  edtConta = Pesquisa("Conta", pagina, 122, 92);
  rgImpOpcaoRecGrupo = new QGroupBox("Opções", pagina);
  rgImpOpcaoRecGrupo->setGeometry(122, 126, 330, 56);
  // The group is exclusive, and its ids 0 to 2 are the option passed to ImportaReceber;
  // checkedId() gives -1 while no button is checked.
  rgImpOpcaoRec = new QButtonGroup(this);
  const char* const kOpcoes[] = {"MoIP", "Pagar.me", "Yapay"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(kOpcoes[i], rgImpOpcaoRecGrupo);
    r->setGeometry(12 + 104 * i, 24, 96, 22);
    rgImpOpcaoRec->addButton(r, i);
  }
  auto* processo = new QGroupBox("Processo", pagina);
  processo->setGeometry(122, 192, 636, 62);
  btnValidar = new QPushButton("Carregar", processo);
  btnValidar->setGeometry(10, 22, 100, 28);
  PBRecebimentos = Barra(processo, 122, 26, 500);
  return pagina;
}

QWidget* AbaImportacao::MontaTitulos() {
  auto* pagina = new QWidget;
  Legenda("Data Contabil", pagina, 4, 8, 90);
  DtContabil = new desktop::TJovDateEdit(pagina);
  DtContabil->setGeometry(98, 8, 110, 22);
  DBGrid2 = new desktop::TJovDBGrid(pagina);
  DBGrid2->setGeometry(6, 38, kLarguraJanela - 40, 272);
  DBGrid2->SetReadOnly(true);
  DBGrid2->SetZebrado(false);
  DBGrid2->setItemDelegate(new DelegateTitulos(DBGrid2));
  DBGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Legenda("Saldo", pagina, 4, 326, 50);
  edtSaldo = new QLineEdit(pagina);
  edtSaldo->setGeometry(58, 326, 120, 22);
  Legenda("Valor Pago", pagina, 184, 326, 70);
  EdtValorPago = new QLineEdit(pagina);
  EdtValorPago->setGeometry(258, 326, 120, 22);
  for (QLineEdit* e : {edtSaldo, EdtValorPago}) {
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setText(Moeda(0));
  }
  auto* processo = new QGroupBox("Processo", pagina);
  processo->setGeometry(392, 312, kLarguraJanela - 426, 58);
  btnImportar = new QPushButton("Importar", processo);
  btnImportar->setGeometry(10, 20, 100, 28);
  btnImportar->setEnabled(false);
  PBRecebimentos1 = Barra(processo, 122, 24, kLarguraJanela - 566);

  // The first eight definitions must stay in kColunas' order, because titles, widths and the
  // delegate all address columns by position.
  std::vector<data::FieldDef>& defs = CDSPlanilha.FieldDefs();
  using data::FieldType;
  defs = {{"TITULO", FieldType::String, 12},    {"IDPEDIDO", FieldType::String, 16},
          {"VLSALDO", FieldType::Currency},     {"VLLANC", FieldType::Currency},
          {"VLTAXA", FieldType::Currency},      {"DATACON", FieldType::Date},
          {"DESCRICAO", FieldType::String, 70}, {"SITUACAO", FieldType::String, 40},
          {"ID", FieldType::String, 16},        {"PARCELA", FieldType::Integer},
          {"TOTPARC", FieldType::Integer},      {"VLBRUTO", FieldType::Float},
          {"DATA", FieldType::String, 18},      {"PAGAMENTO", FieldType::String, 16},
          {"PEDIDO", FieldType::String, 16},    {"VLVALOR2", FieldType::Float},
          {"CODCLI", FieldType::String, 5},     {"BANCO", FieldType::String, 3},
          {"CLASSE", FieldType::String, 6}};
  // The dataset is created only after its field definitions are assigned, and the grid is bound
  // after that.
  CDSPlanilha.CreateDataSet();
  CDSPlanilha.SetLogChanges(false);
  DBGrid2->SetDataSet(&CDSPlanilha);
  // Columns past kColunas' eight (ID to CLASSE) stay in the dataset for the import but are hidden
  // in the grid.
  for (int i = 0; i < static_cast<int>(defs.size()); ++i) {
    if (i < static_cast<int>(std::size(kColunas))) {
      DBGrid2->SetTitulo(i, QString::fromUtf8(kColunas[i].titulo));
      DBGrid2->setColumnWidth(i, kColunas[i].largura);
    } else {
      DBGrid2->OcultarColuna(i);
    }
  }
  return pagina;
}

// Runs on each entry to the page: connection and SQL are set again every time, but the handler
// that renames the result columns is connected only once per edit, marked by the "titulos"
// property, so three entries still leave one handler.
void AbaImportacao::ConfiguraPesquisas() {
  struct Config {
    desktop::TJovEditGridPesquisa* edit;
    const char* campo;
    const char* tabela;
    const char* titulo;
  };
  for (const Config& c : {Config{edtHistorico, "HISTORICO", "HISTCP", "HISTÓRICO"},
                          Config{edtConta, "CONTA", "CADCONTA", "CONTA"}}) {
    c.edit->SetDatabase(&janela_.Conexao());
    c.edit->SetSQLConsulta(
        {"SELECT " + std::string(c.campo) + ", DESCRICAO FROM " + janela_.DBLocal(c.tabela)});
    // COALESCE keeps a null DESCRICAO from turning the whole concatenation with the code into
    // null.
    c.edit->SetSQLCampoPesquisa("COALESCE(DESCRICAO, '')||" + std::string(c.campo));
    c.edit->SetSQLCampoRetorno("Descricao");
    if (c.edit->property("titulos").toBool()) continue;
    c.edit->setProperty("titulos", true);
    const QString titulo = QString::fromUtf8(c.titulo);
    connect(
        c.edit, &desktop::TJovCustomEditGridPesquisa::AfterPesquisa, this, [edit = c.edit, titulo] {
          if (auto* modelo = qobject_cast<desktop::DataSetModel*>(edit->GridConsulta()->model())) {
            modelo->SetTitulo(0, titulo);
            modelo->SetTitulo(1, "DESCRIÇÃO");
          }
        });
  }
}

// Each entry starts on the first tab and opens the connection only when it is closed, before the
// searches that use it are set up.
void AbaImportacao::Entra() {
  PageControl2->setCurrentIndex(0);
  if (!janela_.Conexao().Connected()) janela_.ConectaBase();
  ConfiguraPesquisas();
}

void AbaImportacao::Sai() {
  if (janela_.Conexao().Connected()) janela_.Conexao().Close();
}

void AbaImportacao::SCPastaRecClick() {
  QString inicio = edtArqRecebimentos->text().trimmed();
  // With an empty path the dialog opens in the program's folder, otherwise at the typed path.
  if (inicio.isEmpty()) inicio = QString::fromStdString(rtl::ProgramFolder());
  QString arquivo = QFileDialog::getOpenFileName(this, "Planilha de Recebimentos", inicio,
                                                 "Planilha Excel (*.xlsx *.xls);;Todos (*)");
  if (!arquivo.isEmpty()) edtArqRecebimentos->setText(arquivo);
}

void AbaImportacao::btnValidarClick() {
  // Returning here leaves carga_ and the grid as they were.
  if (edtHistorico->text().trimmed().isEmpty()) return Mensagem("Histórico Inválido.", true);
  if (edtConta->text().trimmed().isEmpty()) return Mensagem("Conta Inválida.", true);
  // Clearing carga_ and the grid before loading means a sheet that fails to read leaves an empty
  // grid and a disabled Importar, not the previous load's rows.
  carga_ = {};
  PreencheCDSPlanilha();
  btnImportar->setEnabled(false);
  {
    CursorEspera espera;
    ImportaReceber importa(janela_.Conexao(),
                           [this](const std::string& t) { return janela_.DBLocal(t); });
    try {
      // Only ErroLeituraPlanilha is caught here; any other exception goes to Protegido. After a
      // caught error carga_ is still empty, so the "no data" message follows as well.
      carga_ = importa.CarregaPlanilhaRecebimentos(edtArqRecebimentos->text().toStdString(),
                                                   rgImpOpcaoRec->checkedId(),
                                                   Progresso(PBRecebimentos));
    } catch (const ErroLeituraPlanilha& e) {
      // The wait cursor ends before the message box so the box is not shown under it.
      espera.Termina();
      Mensagem(QString::fromStdString(e.what()), false);
    }
  }
  PreencheCDSPlanilha();
  EdtValorPago->setText(Moeda(carga_.TotalPago));
  edtSaldo->setText(Moeda(carga_.Saldo));
  btnImportar->setEnabled(!carga_.Linhas.empty());
  if (carga_.Linhas.empty()) return Mensagem("Não há dados do Receber na planilha.", true);
  DtContabil->SetDate(carga_.DataProposta);
  PageControl2->setCurrentIndex(1);
  // Called explicitly because setCurrentIndex(1) emits currentChanged only when the index changes,
  // so a second load while tab 1 is current still moves focus to Importar.
  PageControl2Change();
}

void AbaImportacao::PageControl2Change() {
  if (PageControl2->currentIndex() != 1) return;
  // Focus goes only to a button that is enabled, visible and can take focus.
  if (btnImportar->isEnabled() && btnImportar->isVisible() &&
      btnImportar->focusPolicy() != Qt::NoFocus)
    btnImportar->setFocus();
}

// Rebuilds the grid's dataset from carga_, then moves to the first row and refreshes the grid so
// it starts at the top.
void AbaImportacao::PreencheCDSPlanilha() {
  CDSPlanilha.EmptyDataSet();
  for (const Recebimento& r : carga_.Linhas) {
    CDSPlanilha.Append();
    auto texto = [this](const char* campo, const std::string& v) {
      CDSPlanilha.FieldByName(campo).SetAsString(v);
    };
    texto("TITULO", r.TITULO);
    texto("IDPEDIDO", r.IDPEDIDO);
    CDSPlanilha.FieldByName("VLSALDO").SetAsCurrency(r.VLSALDO);
    CDSPlanilha.FieldByName("VLLANC").SetAsCurrency(r.VLLANC);
    CDSPlanilha.FieldByName("VLTAXA").SetAsCurrency(r.VLTAXA);
    CDSPlanilha.FieldByName("DATACON").SetAsDateTime(r.DATACON);
    texto("DESCRICAO", r.DESCRICAO);
    texto("SITUACAO", r.SITUACAO);
    texto("ID", r.ID);
    CDSPlanilha.FieldByName("PARCELA").SetAsInteger(r.PARCELA);
    CDSPlanilha.FieldByName("TOTPARC").SetAsInteger(r.TOTPARC);
    CDSPlanilha.FieldByName("VLBRUTO").SetAsFloat(r.VLBRUTO);
    texto("DATA", r.DATA);
    texto("PAGAMENTO", r.PAGAMENTO);
    texto("PEDIDO", r.PEDIDO);
    CDSPlanilha.FieldByName("VLVALOR2").SetAsFloat(r.VLVALOR2);
    texto("CODCLI", r.CODCLI);
    texto("BANCO", r.BANCO);
    texto("CLASSE", r.CLASSE);
    CDSPlanilha.Post();
  }
  CDSPlanilha.First();
  DBGrid2->Atualiza();
}

void AbaImportacao::btnImportarClick() {
  CursorEspera espera;
  ImportaReceber importa(janela_.Conexao(),
                         [this](const std::string& t) { return janela_.DBLocal(t); });
  // History and account are taken from the fields of the records picked in the searches, not from
  // the text that btnValidarClick checked; any exception goes to Protegido.
  importa.ImportaRecebimentos(
      carga_.Linhas, Progresso(PBRecebimentos1), edtHistorico->FieldByName("HISTORICO").AsString(),
      rgImpOpcaoRec->checkedId(), DtContabil->Date(), edtConta->FieldByName("CONTA").AsString());
  // Ends the wait cursor before the closing message, as in btnValidarClick.
  espera.Termina();
  Mensagem("Processo concluído.", true);
}

// Wraps each slot body: a std::exception becomes a critical message box titled kTitulo; anything
// else is not caught here.
void AbaImportacao::Protegido(const std::function<void()>& acao) {
  try {
    acao();
  } catch (const std::exception& e) {
    desktop::MostraMensagem(this, QMessageBox::Critical, QString::fromUtf8(kTitulo),
                            QString::fromStdString(e.what()));
  }
}

// informacao false shows the box without an icon, as for the sheet read error.
void AbaImportacao::Mensagem(const QString& texto, bool informacao) {
  desktop::MostraMensagem(this, informacao ? QMessageBox::Information : QMessageBox::NoIcon,
                          QString::fromUtf8(kTitulo), texto);
}
