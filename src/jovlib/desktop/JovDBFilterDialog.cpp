/*
 * Implements a grid's filter dialog as two classes. TJovDBFilterDialog is a QObject that creates
 * the form on demand and remembers the applied conditions in FCampos and FColunas.
 * TFmDBFilterDialog is the form, with three condition panels. LePainel copies panel edits into
 * TbColunas and MostraLinhas copies TbColunas back into the panels; mostrando_ keeps the two from
 * feeding each other. Prepara must run before showing the form: it saves TbColunas in TbOri for
 * Cancela and loads the column titles from the grid. Confirma passes TbColunas to MontaFiltro and
 * applies the result to the grid's dataset, restoring the previous filter if the dataset rejects
 * it.
 */
#include "jovlib/desktop/JovDBFilterDialog.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/Mensagens.h"

namespace desktop {
namespace {
// The number of panels built; AdicionaLinha keeps TbColunas from growing past it.
constexpr int kMaxLinhas = 3;
}

// Every panel is built once and later only shown or hidden, so panel i always edits TbColunas
// entry i.
TFmDBFilterDialog::TFmDBFilterDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Filtrar dados"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->setSpacing(4);
  for (int i = 0; i < kMaxLinhas; ++i) {
    paineis_.push_back(CriaPainel(i));
    layout->addWidget(paineis_.back().frame);
  }
  layout->addStretch();
  auto* rodape = new QHBoxLayout;
  rodape->addStretch();
  auto* confirma = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                   QStringLiteral("Confirmar"), this);
  confirma->setToolTip(QStringLiteral("Confirmar Consulta"));
  confirma->setObjectName(QStringLiteral("confirma"));
  auto* cancela = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                  QStringLiteral("Cancelar"), this);
  cancela->setToolTip(QStringLiteral("Cancelar Consulta"));
  cancela->setObjectName(QStringLiteral("cancela"));
  rodape->addWidget(confirma);
  rodape->addWidget(cancela);
  layout->addLayout(rodape);
  layout->addSpacing(4);
  // The dialog closes only when Confirma succeeds; on an error it stays open with the rows as
  // typed.
  connect(confirma, &QPushButton::clicked, this, [this] {
    if (Confirma()) accept();
  });
  connect(cancela, &QPushButton::clicked, this, &TFmDBFilterDialog::reject);
  resize(576, 192 + 2 * 53);
}

TFmDBFilterDialog::Painel TFmDBFilterDialog::CriaPainel(int linha) {
  Painel p{};
  p.frame = new QFrame(this);
  p.frame->setAutoFillBackground(true);
  QPalette pal = p.frame->palette();
  pal.setColor(QPalette::Window, Qt::white);
  p.frame->setPalette(pal);
  p.frame->setFixedHeight(53);
  auto* grid = new QGridLayout(p.frame);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  const char* rotulos[] = {"Condição", "Coluna", "Operador", "Valor"};
  for (int c = 0; c < 4; ++c) grid->addWidget(new QLabel(QString::fromUtf8(rotulos[c])), 0, c);
  p.condicao = new QComboBox;
  p.condicao->addItems({QStringLiteral("E"), QStringLiteral("Ou")});
  // The first row has nothing before it to join, so its condition box is disabled.
  p.condicao->setEnabled(linha > 0);
  p.coluna = new QComboBox;
  p.coluna->setMinimumWidth(150);
  p.operador = new QComboBox;
  // Items follow kOperadores, so the combo index is the operator number.
  for (const char* nome : kOperadores) p.operador->addItem(QString::fromUtf8(nome));
  p.valor = new QLineEdit;
  p.adiciona = new QToolButton;
  p.adiciona->setText(QStringLiteral("+"));
  p.adiciona->setToolTip(QStringLiteral("Adicionar condição"));
  p.adiciona->setCursor(Qt::PointingHandCursor);
  p.remove = new QToolButton;
  p.remove->setText(QStringLiteral("−"));
  p.remove->setToolTip(QStringLiteral("Remover condição"));
  p.remove->setCursor(Qt::PointingHandCursor);
  grid->addWidget(p.condicao, 1, 0);
  grid->addWidget(p.coluna, 1, 1);
  grid->addWidget(p.operador, 1, 2);
  grid->addWidget(p.valor, 1, 3);
  grid->addWidget(p.adiciona, 1, 4);
  grid->addWidget(p.remove, 1, 5);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 2);
  grid->setColumnStretch(3, 3);
  // Each lambda captures its own row number, so every panel writes only its own TbColunas entry.
  auto lido = [this, linha] { LePainel(linha); };
  connect(p.condicao, &QComboBox::currentIndexChanged, this, lido);
  connect(p.coluna, &QComboBox::currentIndexChanged, this, lido);
  connect(p.operador, &QComboBox::currentIndexChanged, this, lido);
  connect(p.valor, &QLineEdit::textEdited, this, lido);
  connect(p.adiciona, &QToolButton::clicked, this, &TFmDBFilterDialog::AdicionaLinha);
  connect(p.remove, &QToolButton::clicked, this, [this, linha] { RemoveLinha(linha); });
  return p;
}

LinhaFiltro& TFmDBFilterDialog::Linha(int linha) {
  while (static_cast<int>(TbColunas.size()) <= linha) TbColunas.push_back(LinhaFiltro{});
  return TbColunas[static_cast<size_t>(linha)];
}

void TFmDBFilterDialog::LePainel(int linha) {
  // Ignores the change signals MostraLinhas fires while filling the panels, which would otherwise
  // write half-filled values back.
  if (mostrando_) return;
  const Painel& p = paineis_[static_cast<size_t>(linha)];
  LinhaFiltro& l = Linha(linha);
  // Row 0 is always joined with E, whatever its box shows.
  l.Condicao = linha == 0 ? "E" : p.condicao->currentText().toStdString();
  int coluna = p.coluna->currentIndex();
  l.Coluna = coluna >= 0 ? p.coluna->currentText().toStdString() : std::string();
  // The field comes by position from oListColumns, which Prepara fills in the same order as the
  // titles.
  l.FieldName = coluna >= 0 && coluna < static_cast<int>(oListColumns.size())
                    ? oListColumns[static_cast<size_t>(coluna)]
                    : std::string();
  l.Operador = p.operador->currentIndex();
  l.Valor = p.valor->text().toStdString();
}

void TFmDBFilterDialog::MostraLinhas() {
  mostrando_ = true;
  // One panel stays visible even with no rows.
  const int visiveis = std::max<int>(1, static_cast<int>(TbColunas.size()));
  for (int i = 0; i < kMaxLinhas; ++i) {
    Painel& p = paineis_[static_cast<size_t>(i)];
    p.frame->setVisible(i < visiveis);
    // The titles are reloaded each time, since Prepara or EmptyFilter may have changed them.
    p.coluna->clear();
    p.coluna->addItems(titulosColunas);
    LinhaFiltro l =
        i < static_cast<int>(TbColunas.size()) ? TbColunas[static_cast<size_t>(i)] : LinhaFiltro{};
    p.condicao->setCurrentIndex(l.Condicao == "Ou" ? 1 : 0);
    // A title missing from the list gives -1, leaving no column chosen.
    p.coluna->setCurrentIndex(p.coluna->findText(QString::fromStdString(l.Coluna)));
    p.operador->setCurrentIndex(l.Operador);
    p.valor->setText(QString::fromStdString(l.Valor));
  }
  mostrando_ = false;
}

void TFmDBFilterDialog::Prepara() {
  TbOri = TbColunas;
  TJovDBGrid* grid = oDBFilter ? oDBFilter->DBGrid() : nullptr;
  // Columns are read from the grid only on the first Prepara, or after EmptyFilter cleared them.
  if (oListColumns.empty() && grid) {
    titulosColunas.clear();
    for (const ColunaGrade& c : grid->Colunas()) {
      oListColumns.push_back(c.Campo);
      titulosColunas << c.Titulo;
    }
  }
  MostraLinhas();
}

void TFmDBFilterDialog::AdicionaLinha() {
  if (TbColunas.size() >= kMaxLinhas) return;
  // On an empty list the visible first panel gets its row first, so one click goes from 0 rows to
  // 2.
  if (TbColunas.empty()) TbColunas.push_back(LinhaFiltro{});
  TbColunas.push_back(LinhaFiltro{});
  MostraLinhas();
  paineis_[TbColunas.size() - 1].coluna->setFocus();
}

void TFmDBFilterDialog::RemoveLinha(int linha) {
  if (linha < 0 || linha >= static_cast<int>(TbColunas.size())) return;
  TbColunas.erase(TbColunas.begin() + linha);
  // The new first row is forced to E, matching its disabled condition box.
  if (!TbColunas.empty()) TbColunas.front().Condicao.assign(1, 'E');
  MostraLinhas();
}

bool TFmDBFilterDialog::Confirma() {
  TJovDBGrid* grid = oDBFilter ? oDBFilter->DBGrid() : nullptr;
  data::DataSet* ds = grid ? grid->DataSet() : nullptr;
  // Without an active dataset nothing is applied and the dialog stays open.
  if (!ds || !ds->Active()) return false;
  // Built over the current filter, so the dataset's own part before the marker is kept.
  ResultadoFiltro r = MontaFiltro(ds->FieldDefs(), ds->Filter(), TbColunas);
  if (!r.Erro.empty()) {
    // The dataset keeps its filter: nothing is applied until every row is valid.
    MostraMensagem(this, QMessageBox::Information, windowTitle(), QString::fromStdString(r.Erro));
    return false;
  }
  const std::string anterior = ds->Filter();
  const bool filtrado = ds->Filtered();
  try {
    // Filtering is turned off while the text changes and back on after it, so the dataset filters
    // with the new text.
    ds->SetFiltered(false);
    ds->SetFilter(r.Filtro);
    ds->SetFiltered(true);
  } catch (const std::exception& e) {
    // If the dataset rejects the text, both the previous text and the filtered flag come back
    // before the message.
    ds->SetFilter(anterior);
    ds->SetFiltered(filtrado);
    MostraMensagem(this, QMessageBox::Information, windowTitle(), QString::fromStdString(e.what()));
    return false;
  }
  // Campos feeds TemCampo; FColunas changes only when conditions were built.
  oDBFilter->FCampos = r.Campos;
  if (r.Colunas) oDBFilter->FColunas = *r.Colunas;
  // Back to the first record, since the previous one may now be hidden.
  ds->First();
  grid->Atualiza();
  return true;
}

void TFmDBFilterDialog::Cancela() {
  // Brings back the rows saved by Prepara, undoing every edit since.
  TbColunas = TbOri;
  MostraLinhas();
}

void TFmDBFilterDialog::reject() {
  // Esc and the window's close button also reach reject, so they undo edits like Cancelar.
  Cancela();
  QDialog::reject();
}

TJovDBFilterDialog::TJovDBFilterDialog(QObject* parent) : QObject(parent) {}

TJovDBFilterDialog::~TJovDBFilterDialog() {
  // Deletes the form here; when the pointer is null the delete does nothing.
  delete FmFiltro.data();
}

bool TJovDBFilterDialog::TemCampo(const std::string& campo) const {
  // Matches the asterisk-wrapped form MontaFiltro stores, so a name that is only part of another
  // name never matches.
  const std::string item = "*" + campo + "*";
  for (const std::string& c : FCampos)
    if (c == item) return true;
  return false;
}

TFmDBFilterDialog* TJovDBFilterDialog::Form() {
  if (!FmFiltro) {
    // Made once, parented to the grid's window, and reused on later calls.
    FmFiltro = new TFmDBFilterDialog(FDBGrid ? FDBGrid->window() : nullptr);
    FmFiltro->setWindowFlag(Qt::Dialog);
  }
  // Set on every call so the form always reports back to this object.
  FmFiltro->oDBFilter = this;
  return FmFiltro;
}

bool TJovDBFilterDialog::Execute() {
  TFmDBFilterDialog* form = Form();
  form->Prepara();
  // Centres the form on its screen's available area.
  if (QScreen* tela = form->screen())
    form->move(tela->availableGeometry().center() - form->rect().center());
  // exec blocks until Confirma accepts or the user cancels.
  return form->exec() == QDialog::Accepted;
}

void TJovDBFilterDialog::EmptyFilter() {
  if (FmFiltro) {
    FmFiltro->TbColunas.clear();
    // Clearing oListColumns makes the next Prepara reread the grid's columns.
    FmFiltro->oListColumns.clear();
    FmFiltro->titulosColunas.clear();
  }
  data::DataSet* ds = FDBGrid ? FDBGrid->DataSet() : nullptr;
  // Only an active dataset has its filter turned off and its text cleared.
  if (ds && ds->Active()) {
    ds->SetFiltered(false);
    ds->SetFilter("");
  }
  FColunas.clear();
  FCampos.clear();
  if (FDBGrid) FDBGrid->Atualiza();
}

}  // namespace desktop
