// Building the window's controls. Places are fixed, as the first tab moves its rows
// between them by platform (CamposPlataforma.cpp).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>

#include "configurador/AbaImportacao.h"
#include "configurador/AbasCompactas.h"
#include "configurador/CamposPlataforma.h"
#include "configurador/TfmConfiguraEC.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovDateEdit.h"
#include "rtl/Files.h"

namespace {

// The label is right-aligned and 22 px high, the same height as Edit, so the caption ends right
// beside the field on its row.
QLabel* Legenda(const QString& texto, QWidget* pai, int x, int y, int w) {
  auto* l = new QLabel(texto, pai);
  l->setGeometry(x, y, w, 22);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// Fields are 22 px high to line up with Legenda labels placed at the same y.
QLineEdit* Edit(QWidget* pai, int x, int y, int w) {
  auto* e = new QLineEdit(pai);
  e->setGeometry(x, y, w, 22);
  return e;
}

// Check boxes are 20 px high, 2 px less than fields, which matters where they share a row with
// one.
QCheckBox* Caixa(const QString& texto, QWidget* pai, int x, int y, int w) {
  auto* c = new QCheckBox(texto, pai);
  c->setGeometry(x, y, w, 20);
  return c;
}

// A two-column grid of code and description, whole rows selected, rows 16 pixels high.
QTableWidget* GradeSelecao(QWidget* pai) {
  // The grid starts with one empty row. The description column stretches to the rest of the grid's
  // width, and editing is off, so rows only move between grids.
  auto* g = new QTableWidget(1, 2, pai);
  g->setHorizontalHeaderLabels({"Código", "Descrição"});
  g->setColumnWidth(0, 52);
  g->setColumnWidth(1, 200);
  g->horizontalHeader()->setStretchLastSection(true);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
  g->verticalHeader()->setMinimumSectionSize(kAlturaLinha);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

// This is the single-column form of GradeSelecao, used for the field lists. It has the same row
// height, whole-row single selection and no editing.
QTableWidget* GradeCampos(const QString& titulo, QWidget* pai) {
  auto* g = new QTableWidget(1, 1, pai);
  g->setHorizontalHeaderLabels({titulo});
  g->horizontalHeader()->setStretchLastSection(true);
  g->verticalHeader()->hide();
  g->verticalHeader()->setDefaultSectionSize(kAlturaLinha);
  g->verticalHeader()->setMinimumSectionSize(kAlturaLinha);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return g;
}

}  // namespace

// The window has a fixed size. The tab widget leaves 46 px at the bottom for the button row, which
// starts 36 px above the bottom edge and is 28 px high.
void TfmConfiguraEC::MontaJanela() {
  setWindowTitle(QString::fromUtf8(kTitulo));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kLarguraJanela, kAlturaJanela);

  PCConfigura = new AbasCompactas(this);
  PCConfigura->setGeometry(4, 4, kLarguraJanela - 8, kAlturaJanela - 46);
  PCConfigura->addTab(MontaAbaAcesso(), "Opções e Configurações de Acesso");
  PCConfigura->addTab(MontaAbaPadroes(), "Valores Padrões");
  PCConfigura->addTab(MontaAbaOutras(), "Outras Informações");
  PCConfigura->addTab(MontaAbaLogs(), "Visualização dos Logs");
  PCConfigura->addTab(MontaAbaServico(), "Gerenciador do Serviço");
  PCConfigura->addTab(MontaAbaExportacaoInicial(), "Exportação Inicial");
  // The import tab is given this window, and its pointer is kept in FAbaImportacao.
  PCConfigura->addTab(FAbaImportacao = new AbaImportacao(*this), "Importação");
  PCConfigura->addTab(MontaAbaExclusao(), "Excluir itens");
  PCConfigura->addTab(MontaAbaRequisicoes(), "Requisições HTTP");
  PCConfigura->addTab(MontaAbaProdutosTray(), "Produtos Tray");
  // Indexes 5 to 9 are the last five tabs added above, so the addTab order must not change. Hidden
  // tabs keep their index, so other code that counts tabs counts these too.
  for (int oculta : {5, 6, 7, 8, 9}) PCConfigura->setTabVisible(oculta, false);

  const int y = kAlturaJanela - 36;
  btnRecarregar = new QPushButton("Recarregar", this);
  // The buttons are 100 px wide with 6 px between them. Their right edges sit at width-218,
  // width-112 and width-6.
  btnRecarregar->setGeometry(kLarguraJanela - 318, y, 100, 28);
  btnGravar = new QPushButton("Gravar", this);
  btnGravar->setGeometry(kLarguraJanela - 212, y, 100, 28);
  btnFechar = new QPushButton("Fechar", this);
  btnFechar->setGeometry(kLarguraJanela - 106, y, 100, 28);
}

QWidget* TfmConfiguraEC::MontaAbaAcesso() {
  auto* aba = new QWidget;
  new QLabel("Integrações", aba);
  // At this point the new label is the tab's only QLabel, so findChild returns it.
  aba->findChild<QLabel*>()->setGeometry(10, 8, 80, 22);
  cbComunicacoes = new QComboBox(aba);
  cbComunicacoes->setGeometry(92, 8, 220, 24);
  // The combo lists the platforms in kPlataformas order, so a combo index is a position in that
  // table.
  for (const LayoutPlataforma& p : kPlataformas) cbComunicacoes->addItem(QString::fromUtf8(p.nome));
  MontaGrupoAcesso(aba);
  MontaGrupoImporta(aba);
  MontaGrupoExporta(aba);
  return aba;
}

// Rows come from LinhaY. The port, SSL box and button form a second column on the right. The
// button is 24 px high at LinhaY(5)-1, so it overhangs the 22 px row by one pixel above and below.
void TfmConfiguraEC::MontaGrupoAcesso(QWidget* pai) {
  gbAcesso = new QGroupBox("Configurações de Acesso", pai);
  gbAcesso->setGeometry(6, 36, kLarguraGrupos, 190);
  lblEndereco = Legenda("Endereço", gbAcesso, kLegendaX, LinhaY(1), kLegendaW);
  EdtEndereco = Edit(gbAcesso, kEditX, LinhaY(1), kEditW);
  lblUsuario = Legenda("Usuário", gbAcesso, kLegendaX, LinhaY(2), kLegendaW);
  EdtUsuario = Edit(gbAcesso, kEditX, LinhaY(2), kEditW);
  lblSenha = Legenda("Senha", gbAcesso, kLegendaX, LinhaY(3), kLegendaW);
  EdtSenha = Edit(gbAcesso, kEditX, LinhaY(3), kEditW);
  lblCodAut = Legenda("Autorização", gbAcesso, kLegendaX, LinhaY(4), kLegendaW);
  edtCodAut = Edit(gbAcesso, kEditX, LinhaY(4), kEditW);
  lblToken = Legenda("Token", gbAcesso, kLegendaX, LinhaY(5), kLegendaW);
  edtToken = Edit(gbAcesso, kEditX, LinhaY(5), kEditW);
  lblEmpresa = Legenda("Empresa", gbAcesso, kLegendaX, LinhaY(6), kLegendaW);
  cbEmpresa = new QComboBox(gbAcesso);
  cbEmpresa->setGeometry(kEditX, LinhaY(6), kEditW, 22);
  lblPorta = Legenda("Porta", gbAcesso, kPortaLegendaX, LinhaY(1), kPortaLegendaW);
  edtPorta = Edit(gbAcesso, kPortaX, LinhaY(1), kPortaW);
  cbCertSSL = Caixa("SSL", gbAcesso, kPortaLegendaX + 8, LinhaY(2), 80);
  btnSolAut = new QPushButton("Sol. Autorização", gbAcesso);
  btnSolAut->setGeometry(kBotaoX, LinhaY(5) - 1, kBotaoW, 24);
  // Created hidden, in the port column on the company row.
  edtUsuarioNuvem = Edit(gbAcesso, kPortaX, LinhaY(6), kPortaW);
  edtUsuarioNuvem->hide();
  // Secrets stay masked unless being typed.
  for (QLineEdit* e : {EdtSenha, edtToken, edtCodAut})
    e->setEchoMode(QLineEdit::PasswordEchoOnEdit);
}

// The labels and fields after the three boxes get no geometry here. ColocaColunaImporta places
// them, and it is called here with false.
void TfmConfiguraEC::MontaGrupoImporta(QWidget* pai) {
  gbImporta = new QGroupBox("Informações para Importação", pai);
  gbImporta->setGeometry(6, 232, kLarguraGrupos, 170);
  cbPrecosSite = Caixa("Utilizar preços do site nos itens", gbImporta, 12, 26, 220);
  cbAlteraClientes = Caixa("Alterar Clientes", gbImporta, 12, 52, 220);
  cbDescontoSite = Caixa("Desconto da venda do site", gbImporta, 12, 78, 220);
  lblDataInicial = new QLabel("Data Inicial", gbImporta);
  edtDataInicial = new desktop::TJovDateEdit(gbImporta);
  lblIdPlataforma = new QLabel("ID Plataforma", gbImporta);
  cbIdPlataforma = new QComboBox(gbImporta);
  cbIdPlataforma->addItems({" ", "1", "2"});
  lblStatusPed = new QLabel("Status Pedido", gbImporta);
  edtStatusPed = new QComboBox(gbImporta);
  // Editable, so a status can be typed without looking it up first.
  edtStatusPed->setEditable(true);
  btnBuscarStatus = new QPushButton("...", gbImporta);
  btnBuscarStatus->setToolTip("Buscar os status de pedido da plataforma");
  lblVencBoleto = new QLabel("Dias Venc. Boleto", gbImporta);
  edtVencBoleto = new QLineEdit(gbImporta);
  for (QLabel* l : {lblDataInicial, lblIdPlataforma, lblStatusPed, lblVencBoleto})
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ColocaColunaImporta(false);
}

// The export group sits right of the other two and runs down the tab to the same bottom edge at y
// 402.
void TfmConfiguraEC::MontaGrupoExporta(QWidget* pai) {
  gbExporta = new QGroupBox("Informações para Exportação", pai);
  gbExporta->setGeometry(kLarguraGrupos + 12, 4, kLarguraJanela - kLarguraGrupos - 30, 398);
  static const char* const kTextos[exQuantidade] = {"Produtos",
                                                    "Materiais",
                                                    "Cores/Tamanhos",
                                                    "Clientes",
                                                    "Alterar Descrição Produtos",
                                                    "Rastreamento",
                                                    "Tabelas de Preços",
                                                    "OBS. Produto",
                                                    "Categorias",
                                                    "Atualiza MVA",
                                                    "Marca Produto",
                                                    "Salvar Exceção",
                                                    "Condições de Pagamentos",
                                                    "Formas de Pagamentos"};
  // The screen order differs from the enum order. cbExporta is indexed by the enum value c, while
  // the row comes from i. For example, exMVA (value 9) is fifth in kOrdem (i=5) and so sits at
  // y=22+19*5=117.
  static const int kOrdem[exQuantidade] = {
      exProdutos,   exMateriais,    exCoresTamanhos, exClientes,      exAlteraDescricao,
      exMVA,        exCondicaoPag,  exRastreamento,  exTabelasPrecos, exOBSProduto,
      exCategorias, exMarcaProduto, exSalvarExcecao, exFormaPag};
  for (int i = 0; i < exQuantidade; ++i) {
    int c = kOrdem[i];
    cbExporta[c] = Caixa(QString::fromUtf8(kTextos[c]), gbExporta, 12, 22 + 19 * i, 220);
  }
  // Starts 6 px below the last box. With 14 boxes, y is 22+266+6=294, and the four rows reach
  // 372+22=394, inside the 398 px group.
  const int y = 22 + 19 * exQuantidade + 6;
  lblTipoCliente = Legenda("Tipo Cliente", gbExporta, 4, y, 110);
  edtTipoCliente = Edit(gbExporta, 118, y, 110);
  Legenda("Cor", gbExporta, 4, y + 26, 110);
  edtCor = Edit(gbExporta, 118, y + 26, 110);
  Legenda("Tamanho", gbExporta, 4, y + 52, 110);
  edtTamanho = Edit(gbExporta, 118, y + 52, 110);
  Legenda("Grupo de Cliente", gbExporta, 4, y + 78, 110);
  edtGrupoCliente = Edit(gbExporta, 118, y + 78, 110);
}

QWidget* TfmConfiguraEC::MontaAbaPadroes() {
  auto* aba = new QWidget;
  auto* grupo = new QGroupBox("Tabelas", aba);
  grupo->setGeometry(8, 8, 180, 100);
  // The button ids 0, 1 and 2 are what idClicked hands to CarregaGradesCampos and what checkedId
  // returns as the table.
  rgTabelas = new QButtonGroup(aba);
  const char* const kTabelas[] = {"Pedidos", "Itens de Pedidos", "Entidade"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(kTabelas[i], grupo);
    r->setGeometry(10, 22 + 24 * i, 160, 22);
    rgTabelas->addButton(r, i);
  }
  rgTabelas->button(0)->setChecked(true);
  // The two field grids share the width right of the edits, up to the tab's edge.
  constexpr int kGradeW = (kLarguraJanela - 8 - 14 - 200 - 52) / 2;
  sgCampos = GradeCampos("Campos da Tabela", aba);
  sgCampos->setGeometry(200, 8, kGradeW, 392);
  auto* direita = new QPushButton(">", aba);
  direita->setObjectName("btnCampoDireita");
  // The arrows sit 8 px right of the first grid. The second grid starts 52 px after it, which is 8
  // + 36 + 8.
  direita->setGeometry(200 + kGradeW + 8, 160, 36, 28);
  auto* esquerda = new QPushButton("<", aba);
  esquerda->setObjectName("btnCampoEsquerda");
  esquerda->setGeometry(200 + kGradeW + 8, 196, 36, 28);
  sgSelecionados = GradeCampos("Campos Selecionados", aba);
  sgSelecionados->setGeometry(200 + kGradeW + 52, 8, kGradeW, 392);
  auto* lbl = new QLabel("Campo Selecionado", aba);
  lbl->setGeometry(8, 130, 180, 20);
  edtCampoSelecionado = Edit(aba, 8, 152, 180);
  // The selected field is only shown here, and the value typed below it is the editable part.
  edtCampoSelecionado->setReadOnly(true);
  lbl = new QLabel("Valor Padrão", aba);
  lbl->setGeometry(8, 182, 180, 20);
  edtValorPadrao = Edit(aba, 8, 204, 180);
  btnGravarPadrao = new QPushButton("Gravar", aba);
  btnGravarPadrao->setGeometry(8, 236, 90, 28);
  return aba;
}

// Fills the caller's grid pointers through the references and builds one page with two grids and
// two arrow buttons. The lambdas hold the grid pointers as they are now, so ">" moves a row from
// the left grid to the right one and "<" moves it back.
QWidget* TfmConfiguraEC::MontaParSelecao(const QString& esquerda, const QString& direita,
                                         QTableWidget*& grade, QTableWidget*& selecionadas,
                                         QGroupBox** gbEsq, QGroupBox** gbDir) {
  auto* pagina = new QWidget;
  auto* ge = new QGroupBox(esquerda, pagina);
  ge->setGeometry(6, 4, 380, 262);
  grade = GradeSelecao(ge);
  grade->setGeometry(8, 22, 364, 232);
  auto* gd = new QGroupBox(direita, pagina);
  gd->setGeometry(440, 4, 380, 262);
  selecionadas = GradeSelecao(gd);
  selecionadas->setGeometry(8, 22, 364, 232);
  auto* b1 = new QPushButton(">", pagina);
  b1->setObjectName("btnDireita");
  b1->setGeometry(396, 100, 36, 28);
  auto* b2 = new QPushButton("<", pagina);
  b2->setObjectName("btnEsquerda");
  b2->setGeometry(396, 136, 36, 28);
  QTableWidget* g = grade;
  QTableWidget* s = selecionadas;
  connect(b1, &QPushButton::clicked, this, [this, g, s] { MoveLinhaGrade(g, s); });
  connect(b2, &QPushButton::clicked, this, [this, g, s] { MoveLinhaGrade(s, g); });
  // Only a caller that passes them gets the group boxes back. Here that is only the collections
  // page.
  if (gbEsq) *gbEsq = ge;
  if (gbDir) *gbDir = gd;
  return pagina;
}

QWidget* TfmConfiguraEC::MontaAbaOutras() {
  auto* aba = new QWidget;
  PCOutras = new QTabWidget(aba);
  PCOutras->setGeometry(4, 4, kLarguraJanela - 20, 300);
  PCOutras->addTab(MontaParSelecao("Depósitos Cadastrados", "Depósitos Selecionados", sgDepositos,
                                   sgDepositosSel),
                   "Depósito do Estoque");
  PCOutras->addTab(
      MontaParSelecao("Tabelas Cadastradas", "Tabelas Selecionadas", sgTabelas, sgTabelasSel),
      "Tabelas de Preço");
  PCOutras->addTab(MontaParSelecao("Coleções Cadastradas", "Coleções Selecionadas", sgColecoes,
                                   sgColecoesSel, &gbColecoes, &gbColecoesSel),
                   "Coleções");
  auto* pastas = new QGroupBox("Pastas da Imagens", aba);
  pastas->setGeometry(4, 310, kLarguraJanela - 20, 92);
  // Edits up to their buttons, the buttons at the group's right edge.
  const int botaoX = pastas->width() - 12 - 32;
  Legenda("Pasta dos Produtos", pastas, 4, 24, 130);
  edtPastaProdutos = Edit(pastas, 138, 24, botaoX - 6 - 138);
  Legenda("Pasta das Cores", pastas, 4, 54, 130);
  edtPastaCores = Edit(pastas, 138, 54, botaoX - 6 - 138);
  for (QLineEdit* edit : {edtPastaProdutos, edtPastaCores}) {
    auto* botao = new QPushButton("...", pastas);
    botao->setGeometry(botaoX, edit->y() - 1, 32, 24);
    // The dialog opens in the typed folder, or in the program folder when the field is blank. Only
    // the chosen file's folder is kept, and a cancelled dialog leaves the field unchanged.
    connect(botao, &QPushButton::clicked, this, [this, edit] {
      QString inicio = edit->text().trimmed().isEmpty()
                           ? QString::fromStdString(rtl::ProgramFolder())
                           : edit->text().trimmed();
      QString arquivo = QFileDialog::getOpenFileName(
          this, "Imagem", inicio, "Imagens (*.jpg *.jpeg *.png *.bmp *.gif);;Todos (*)");
      if (!arquivo.isEmpty())
        edit->setText(QString::fromStdString(rtl::ExtractFilePath(arquivo.toStdString())));
    });
  }
  return aba;
}

QWidget* TfmConfiguraEC::MontaAbaServico() {
  auto* aba = new QWidget;
  // The text "LStatus" shows until the service state is read.
  LStatus = new QLabel("LStatus", aba);
  LStatus->setGeometry(12, 8, 700, 34);
  QFont grande = LStatus->font();
  grande.setPointSize(16);
  grande.setBold(true);
  LStatus->setFont(grande);

  Legenda("Intervalo de Execução", aba, 8, 52, 150);
  edtTempo = Edit(aba, 162, 52, 60);
  (new QLabel("(minutos)", aba))->setGeometry(228, 52, 80, 22);

  auto* propriedades = new QGroupBox("Propriedades", aba);
  propriedades->setGeometry(8, 84, 430, 88);
  Legenda("Nome de Exibição", propriedades, 4, 24, 130);
  edtNomeExibicao = Edit(propriedades, 138, 24, 276);
  Legenda("Nome do Serviço", propriedades, 4, 54, 130);
  edtNomeServico = Edit(propriedades, 138, 54, 276);

  // The restart box stands where the group's caption would.
  cbReinicia = Caixa("Agenda de Tarefa de Reinício diário (systemd)", aba, 8, 180, 330);
  auto* agenda = new QGroupBox(aba);
  agenda->setGeometry(8, 202, 430, 46);
  Legenda("Hora do reinício", agenda, 4, 12, 130);
  edtHoraReinicio = new QTimeEdit(agenda);
  edtHoraReinicio->setDisplayFormat("HH:mm");
  edtHoraReinicio->setGeometry(138, 12, 80, 22);

  auto* proxy = new QGroupBox("Proxy", aba);
  proxy->setGeometry(8, 258, 430, 88);
  Legenda("Endereço", proxy, 4, 24, 130);
  edtProxyEndereco = Edit(proxy, 138, 24, 276);
  Legenda("Porta", proxy, 4, 54, 130);
  edtProxyPorta = Edit(proxy, 138, 54, 80);

  auto* comandos = new QGroupBox("Serviço", aba);
  comandos->setGeometry(452, 84, 160, 164);
  int y = 24;
  // Fills the four button members through their addresses and stacks them 34 px apart, at y 24,
  // 58, 92 and 126. The last ends at 154, inside the 164 px group.
  for (auto [botao, texto] :
       {std::pair{&btnServInstala, "Instalar"}, std::pair{&btnServDesinstala, "Desinstalar"},
        std::pair{&btnServInicia, "Iniciar"}, std::pair{&btnServParar, "Parar"}}) {
    *botao = new QPushButton(texto, comandos);
    (*botao)->setGeometry(14, y, 132, 28);
    y += 34;
  }
  return aba;
}

QWidget* TfmConfiguraEC::MontaAbaLogs() {
  auto* aba = new QWidget;
  Legenda("Data do Arquivo do Log", aba, 8, 10, 150);
  DTPDtLog = new QDateEdit(aba);
  DTPDtLog->setCalendarPopup(true);
  DTPDtLog->setDisplayFormat("dd/MM/yyyy");
  DTPDtLog->setGeometry(162, 10, 110, 22);
  CBMonitora = Caixa("Monitorar", aba, 292, 11, 100);
  CBErros = Caixa("Somente os Erros", aba, 396, 11, 160);

  // The grid reads this in-memory dataset. Its three string fields are 8, 12 and 255 characters
  // wide.
  CDSLogs = std::make_unique<data::ClientDataSet>("CDSLogs");
  CDSLogs->FieldDefs() = {{"DsHrLog", data::FieldType::String, 8},
                          {"DsTpLog", data::FieldType::String, 12},
                          {"DsLog", data::FieldType::String, 255}};
  CDSLogs->CreateDataSet();
  DBGrid1 = new desktop::TJovDBGrid(aba);
  // The grid fills the tab below the date row: the tab's height less 76 px, and its width less 26
  // px.
  DBGrid1->setGeometry(8, 40, kLarguraJanela - 26, kAlturaJanela - 46 - 76);
  DBGrid1->SetZebrado(false);
  DBGrid1->SetExporta(true);
  DBGrid1->SetOrdenacao(false);
  DBGrid1->SetDestacarLinha(false);
  DBGrid1->SetTituloAutomatico(false);
  DBGrid1->SetReadOnly(true);
  DBGrid1->SetDataSet(CDSLogs.get());
  // The message column takes the rest of the grid's width.
  const std::pair<const char*, int> kColunas[] = {{"Hora", 70}, {"Tipo", 90}, {"Log", 640}};
  for (int i = 0; i < 3; ++i) {
    DBGrid1->SetTitulo(i, kColunas[i].first);
    DBGrid1->setColumnWidth(i, kColunas[i].second);
  }
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  // A row is drawn in red when LinhaDeErro says it is an error line. Other rows keep the grid's
  // font colour.
  DBGrid1->OnCorFonte = [this](int linha, int, QColor& fonte) {
    if (LinhaDeErro(linha)) fonte = Qt::red;
  };

  // The interval is 60000 ms, one minute. The timer is not started here.
  Timer1 = new QTimer(this);
  Timer1->setInterval(60000);
  return aba;
}
