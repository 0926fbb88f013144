/*
 * Data grid: a QTableView over a DataSetModel, with its own header, delegate and filter dialog
 * created in the constructor. The per-column settings in colunas_ are rebuilt only when the
 * model's column count changes, and the colour-scale ranks in escalas_ are recomputed on each
 * Atualiza so they follow the current rows. A title click either toggles a check-all column or
 * sorts. Header moves made by the code set movendoPorCodigo_, so the sectionMoved handler ignores
 * them. Moving to another row moves the dataset's record, and dataset exceptions are shown as
 * critical messages titled with the window's title.
 */
#include "jovlib/desktop/JovDBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "jovlib/data/DataSetError.h"
#include "jovlib/desktop/JovDBFilterDialog.h"
#include "jovlib/desktop/JovDBGridDelegate.h"
#include "jovlib/desktop/JovDBGridHeader.h"
#include "jovlib/desktop/Mensagens.h"
#include "rtl/Strings.h"

namespace desktop {
namespace {

// Delphi's clSkyBlue: the brush of the selected cell of a focused grid.
const QColor kAzulCeu(166, 202, 240);

// Text order of values as the sort of the dataset would place them.
bool Menor(const data::Value& a, const data::Value& b) {
  // Nulls sort before everything else. Values of the same variant alternative compare with the
  // variant's own <, and different alternatives order by alternative index. For example, null < 5,
  // and 5 < 7.
  if (data::IsNull(a)) return !data::IsNull(b);
  if (data::IsNull(b)) return false;
  if (a.index() == b.index()) return a < b;
  return a.index() < b.index();
}

}  // namespace

TJovDBGrid::TJovDBGrid(QWidget* parent)
    : QTableView(parent),
      model_(new DataSetModel(this)),
      delegate_(new JovDBGridDelegate(this)),
      header_(new JovDBGridHeader(this)),
      JovFilterDialog(new TJovDBFilterDialog(this)) {
  JovFilterDialog->SetDBGrid(this);
  setHorizontalHeader(header_);
  setModel(model_);
  setItemDelegate(delegate_);
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  header_->setSectionsMovable(true);
  header_->setSectionsClickable(true);
  header_->setHighlightSections(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // Below the last row the row-number column is as blank as the cells beside it.
  verticalHeader()->viewport()->setBackgroundRole(QPalette::Base);
  QPalette p = palette();
  p.setColor(QPalette::Highlight, kAzulCeu);
  p.setColor(QPalette::HighlightedText, Qt::black);
  setPalette(p);
  connect(header_, &QHeaderView::sectionClicked, this, &TJovDBGrid::TituloClicado);
  // A user drag sets bMoveuColuna, so the sectionClicked that can follow the drag is swallowed by
  // TituloClicado. Moves made by the code return early here, because their callers save the
  // options themselves.
  connect(header_, &QHeaderView::sectionMoved, this, [this] {
    if (movendoPorCodigo_) return;
    bMoveuColuna = true;
    GravaOpcoesColunas();
  });
  connect(this, &QTableView::clicked, this, &TJovDBGrid::CelulaClicada);
  // The first direct child button is taken as the table's corner button. The event filter lets
  // eventFilter draw the sort mark over it.
  canto_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  if (canto_) canto_->installEventFilter(this);
  header_->setContextMenuPolicy(Qt::CustomContextMenu);
  // logicalIndexAt gives -1 outside every section, which MontaMenu takes as a click outside the
  // columns.
  connect(header_, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
    MontaMenu(header_->logicalIndexAt(pos))->popup(header_->mapToGlobal(pos));
  });
}

TJovDBGrid::~TJovDBGrid() = default;

bool TJovDBGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched != canto_ || event->type() != QEvent::Paint || !PodeOrdenar())
    return QTableView::eventFilter(watched, event);
  // The button paints itself first (event() skips the filters), the mark goes on top.
  static_cast<QObject*>(canto_)->event(event);
  QPainter painter(canto_);
  JovDBGridHeader::DesenhaMarcaCanto(painter, palette(), canto_->height());
  return true;
}

void TJovDBGrid::SetDataSet(data::DataSet* dataSet) {
  model_->SetDataSet(dataSet);
  PreparaColunas();
  // The corner is repainted because its mark depends on PodeOrdenar, which needs an active
  // dataset.
  if (canto_) canto_->update();
}

void TJovDBGrid::PreparaColunas() {
  size_t n = static_cast<size_t>(model_->columnCount());
  // Column settings survive a refresh with the same field count. When the count changes they are
  // reset, and the scales are dropped because the indices may now name other fields.
  if (colunas_.size() != n) {
    colunas_.assign(n, TJovColumn{});
    escalas_.clear();
  }
  AplicaTitulos();
}

void TJovDBGrid::Atualiza() {
  int linha = currentIndex().row();
  int coluna = currentIndex().column();
  model_->Refresh();
  PreparaColunas();
  for (auto& [indice, escala] : escalas_) RecalculaEscala(indice);
  data::DataSet* ds = DataSet();
  // RecNo counts from 1, so record 3 becomes model row 2. When there is no current cell, the
  // column falls back to 0.
  if (ds && ds->Active() && ds->RecNo() > 0) linha = ds->RecNo() - 1;
  if (linha >= 0 && linha < model_->rowCount())
    setCurrentIndex(model_->index(linha, std::max(coluna, 0)));
}

void TJovDBGrid::AplicaTitulos() {
  data::DataSet* ds = DataSet();
  // Titles are rewritten only while the dataset is active and positioned at record 1 or before.
  if (FTituloAutomatico && ds && ds->Active() && ds->RecNo() <= 1)
    for (int i = 0; i < model_->columnCount(); ++i)
      model_->SetTitulo(i, AjustaTitulo(model_->Titulo(i)));
  header_->AjustaLarguras();
}

TJovColumn& TJovDBGrid::Coluna(int indice) {
  return colunas_.at(static_cast<size_t>(indice));
}

const TJovColumn& TJovDBGrid::Coluna(int indice) const {
  return colunas_.at(static_cast<size_t>(indice));
}

int TJovDBGrid::GetColumn(const std::string& aFieldName) const {
  for (int i = 0; i < model_->columnCount(); ++i)
    if (data::Field* f = model_->FieldAt(i); f && rtl::SameText(f->FieldName(), aFieldName))
      return i;
  return -1;
}

QString TJovDBGrid::Titulo(int indice) const {
  return model_->Titulo(indice);
}

void TJovDBGrid::SetTitulo(int indice, const QString& titulo) {
  model_->SetTitulo(indice, titulo);
  header_->AjustaLarguras();
}

std::vector<ColunaGrade> TJovDBGrid::Colunas() const {
  std::vector<ColunaGrade> out;
  // Columns are walked in visual order, so the result follows the user's arrangement. A hidden
  // column reports the width saved when it was hidden, and a width of 0 or less falls back to the
  // default section size.
  for (int v = 0; v < header_->count(); ++v) {
    int i = header_->logicalIndex(v);
    data::Field* f = model_->FieldAt(i);
    if (!f) continue;
    bool visivel = !isColumnHidden(i);
    int largura = visivel ? columnWidth(i) : colunas_[static_cast<size_t>(i)].LarguraOculta;
    if (largura <= 0) largura = header_->defaultSectionSize();
    out.push_back({i, f->FieldName(), Titulo(i), largura, visivel});
  }
  return out;
}

QString TJovDBGrid::AjustaTitulo(const QString& pTitulo) {
  // Titles that contain a space, or are blank, are kept as they are. "CODIGO" becomes "Codigo",
  // and "A__B" becomes "A B" because empty parts are skipped.
  if (pTitulo.contains(QLatin1Char(' ')) || pTitulo.trimmed().isEmpty()) return pTitulo;
  auto palavra = [](const QString& s) { return s.left(1).toUpper() + s.mid(1).toLower(); };
  if (!pTitulo.contains(QLatin1Char('_'))) return palavra(pTitulo);
  QStringList partes;
  for (const QString& parte : pTitulo.split(QLatin1Char('_'), Qt::SkipEmptyParts))
    partes << palavra(parte);
  return partes.join(QLatin1Char(' ')).trimmed();
}

void TJovDBGrid::SetZebrado(bool on) {
  FZebrado = on;
  viewport()->update();
}
void TJovDBGrid::SetZeb_Cor1(const QColor& c) {
  FZeb_Cor1 = c;
  viewport()->update();
}
void TJovDBGrid::SetZeb_Cor2(const QColor& c) {
  FZeb_Cor2 = c;
  viewport()->update();
}
void TJovDBGrid::SetOrdenacao(bool on) {
  FOrdenacao = on;
  header_->viewport()->update();
  if (canto_) canto_->update();
}
void TJovDBGrid::SetDestacarLinha(bool on) {
  FDestacarLinha = on;
  viewport()->update();
}
void TJovDBGrid::SetDestL_Cor(const QColor& c) {
  FDestL_Cor = c;
  viewport()->update();
}
void TJovDBGrid::SetTituloAutomatico(bool on) {
  FTituloAutomatico = on;
  AplicaTitulos();
}
void TJovDBGrid::SetReadOnly(bool on) {
  model_->SetReadOnly(on);
  setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                     : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
}

// ---- check-box columns ----

void TJovDBGrid::AlternaCheck(int row, int indice) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ReadOnly() || Coluna(indice).ReadOnly) return;
  const TJovColumn& c = Coluna(indice);
  // Any text other than ValueChecked counts as unchecked, so toggling such a cell writes
  // ValueChecked.
  bool marcado = model_->TextAt(row, indice).toStdString() == c.ValueChecked;
  model_->SetValueAt(row, indice, data::Value{marcado ? c.ValueUnChecked : c.ValueChecked});
}

void TJovDBGrid::CelulaClicada(const QModelIndex& index) {
  if (!index.isValid() || !Coluna(index.column()).CheckBox) return;
  // With whole-row selection, clicks never toggle a check box.
  if (selectionBehavior() == QAbstractItemView::SelectRows) return;
  AlternaCheck(index.row(), index.column());
}

void TJovDBGrid::CheckAll(int indice) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || ReadOnly() || Coluna(indice).ReadOnly) return;
  int recNo = ds->RecNo();
  TJovColumn& c = Coluna(indice);
  // The same value is written to every record through Edit and Post. On an exception, a pending
  // edit is cancelled, and the cursor and the record are restored before the exception is
  // rethrown.
  c.FCheckTodos = !c.FCheckTodos;
  const std::string valor = c.FCheckTodos ? c.ValueChecked : c.ValueUnChecked;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  emit BeforeCheckAllClick();
  try {
    data::Field& field = ds->Fields(indice);
    for (ds->First(); !ds->Eof(); ds->Next()) {
      ds->Edit();
      field.SetAsString(valor);
      ds->Post();
    }
  } catch (...) {
    if (ds->State() != data::DataSetState::Browse) ds->Cancel();
    QApplication::restoreOverrideCursor();
    IrParaRegistro(recNo);
    throw;
  }
  emit AfterCheckAllClick();
  QApplication::restoreOverrideCursor();
  IrParaRegistro(recNo);
}

void TJovDBGrid::IrParaRegistro(int recNo) {
  data::DataSet* ds = DataSet();
  // A recNo outside 1..RecordCount leaves the record where it is, but the grid is still refreshed.
  if (ds && ds->Active() && recNo > 0 && recNo <= ds->RecordCount()) ds->SetRecNo(recNo);
  Atualiza();
}

// ---- title clicks ----

bool TJovDBGrid::PodeOrdenar() const {
  data::DataSet* ds = DataSet();
  return FOrdenacao && ds && ds->Active();
}

void TJovDBGrid::TituloClicado(int indice) {
  // std::exchange clears the flag, so only the one click that follows a drag is swallowed.
  if (std::exchange(bMoveuColuna, false)) return;
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || indice < 0) return;
  const TJovColumn& c = Coluna(indice);
  try {
    // Titles of check-all columns never sort, even when the toggle itself is refused.
    if (c.CheckBox && c.CheckAll) {
      if (!ReadOnly() && !c.ReadOnly && selectionBehavior() != QAbstractItemView::SelectRows)
        CheckAll(indice);
      return;
    }
    data::FieldType t = ds->Fields(indice).DataType();
    if (!PodeOrdenar() || t == data::FieldType::Memo || t == data::FieldType::Blob) return;
    p_Ordena(indice, QApplication::keyboardModifiers() & Qt::ControlModifier);
  } catch (const std::exception& e) {
    MostraMensagem(this, QMessageBox::Critical, window()->windowTitle(),
                   QString::fromStdString(e.what()));
  }
}

// ---- hiding and showing ----

void TJovDBGrid::OcultarColuna(int indice) {
  if (indice < 0 || indice >= model_->columnCount()) return;
  // The width is saved only while the column is visible, so hiding it twice does not overwrite the
  // width with 0.
  if (!isColumnHidden(indice)) Coluna(indice).LarguraOculta = columnWidth(indice);
  setColumnHidden(indice, true);
  movendoPorCodigo_ = true;
  header_->moveSection(header_->visualIndex(indice), header_->count() - 1);
  movendoPorCodigo_ = false;
  GravaOpcoesColunas();
}

void TJovDBGrid::ExibirColuna(int indice) {
  if (indice < 0 || indice >= model_->columnCount()) return;
  setColumnHidden(indice, false);
  // The column reappears at the visual position of iColumnIndex when that is set, otherwise at the
  // end. The target is clamped to the header's range.
  int destino = iColumnIndex >= 0 ? header_->visualIndex(iColumnIndex) : header_->count() - 1;
  movendoPorCodigo_ = true;
  header_->moveSection(header_->visualIndex(indice), std::clamp(destino, 0, header_->count() - 1));
  movendoPorCodigo_ = false;
  GravaOpcoesColunas();
}

void TJovDBGrid::ExibirTodas() {
  // Hidden columns are shown at consecutive positions starting at base, in their visual order.
  int base = iColumnIndex >= 0 ? header_->visualIndex(iColumnIndex) : 0;
  int mostradas = 0;
  movendoPorCodigo_ = true;
  for (int v = 0; v < header_->count(); ++v) {
    int i = header_->logicalIndex(v);
    if (!isColumnHidden(i)) continue;
    setColumnHidden(i, false);
    header_->moveSection(v, std::clamp(base + mostradas++, 0, header_->count() - 1));
  }
  movendoPorCodigo_ = false;
  GravaOpcoesColunas();
}

// ---- colour scale ----

void TJovDBGrid::EscalaCor(int indice) {
  data::DataSet* ds = DataSet();
  if (!ds || !ds->Active() || indice < 0 || indice >= model_->columnCount()) return;
  data::FieldType t = ds->Fields(indice).DataType();
  // Check-box, blob and memo columns never get a colour scale.
  if (Coluna(indice).CheckBox || t == data::FieldType::Blob || t == data::FieldType::Memo) return;
  TJovColumn& c = Coluna(indice);
  c.FEscalaCor = !c.FEscalaCor;
  if (c.FEscalaCor)
    RecalculaEscala(indice);
  else
    escalas_.erase(indice);
  viewport()->update();
}

void TJovDBGrid::RecalculaEscala(int indice) {
  std::vector<data::Value> valores;
  // Ranks are keyed by the displayed text, and emplace keeps the first rank of a repeated value.
  // Values 3, 1, 3 sort to 1, 3, 3 and give "1"→1 and "3"→2, while the total stays 3.
  for (int r = 0; r < model_->rowCount(); ++r) valores.push_back(model_->ValueAt(r, indice));
  std::stable_sort(valores.begin(), valores.end(), Menor);
  std::map<std::string, int> rank;
  for (size_t k = 0; k < valores.size(); ++k)
    rank.emplace(TextoValor(valores[k], model_->FieldAt(indice)->DataType()).toStdString(),
                 static_cast<int>(k) + 1);
  escalas_[indice] = {std::move(rank), static_cast<int>(valores.size())};
}

QColor TJovDBGrid::CorEscala(int row, int indice, QColor* fonte) const {
  auto it = escalas_.find(indice);
  if (it == escalas_.end() || it->second.second == 0) return {};
  const auto& [rank, total] = it->second;
  auto r = rank.find(model_->TextAt(row, indice).toStdString());
  if (r == rank.end()) return {};
  // With a total of 4, each step is 127.5. Ranks 1 to 4 give v = 128, 0, -128 and -255, which map
  // to pale yellow (255,255,128), yellow, orange (255,127,0) and red (255,0,0).
  double passo = 510.0 / total;
  int v = static_cast<int>(std::nearbyint(255 - r->second * passo));
  if (v >= 0) return QColor(255, 255, v);
  if (v >= -255) return QColor(255, 255 + v, 0);
  if (fonte) *fonte = palette().color(QPalette::Window);
  return QColor(255, 0, 0);
}

// ---- mouse and keys ----

void TJovDBGrid::mousePressEvent(QMouseEvent* event) {
  // Each new press clears the flag, so only a drag that follows this press can set it.
  bMoveuColuna = false;
  QTableView::mousePressEvent(event);
}

void TJovDBGrid::mouseMoveEvent(QMouseEvent* event) {
  if (FDestacarLinha) {
    // rowAt gives -1 below the last row. The viewport is repainted only when the hovered row
    // changes.
    int linha = rowAt(event->position().toPoint().y());
    if (linha != fMouseOverRow) {
      fMouseOverRow = linha;
      viewport()->update();
    }
  }
  QTableView::mouseMoveEvent(event);
}

void TJovDBGrid::leaveEvent(QEvent* event) {
  if (fMouseOverRow != -1) {
    fMouseOverRow = -1;
    viewport()->update();
  }
  QTableView::leaveEvent(event);
}

void TJovDBGrid::keyPressEvent(QKeyEvent* event) {
  QModelIndex atual = currentIndex();
  if (atual.isValid() && Coluna(atual.column()).CheckBox) {
    // Space toggles like a click; check-box cells never open an editor.
    if (event->key() == Qt::Key_Space) CelulaClicada(atual);
    // In check-box cells, printable keys other than Tab stop here, so they never open an editor.
    // Space has already toggled the cell.
    if (!event->text().isEmpty() && event->key() != Qt::Key_Tab) return;
  }
  QTableView::keyPressEvent(event);
}

void TJovDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // Only a change of row moves the dataset's record; moving across columns in the same row does
  // not.
  if (current.isValid() && current.row() != previous.row()) {
    try {
      model_->GoToRow(current.row());
    } catch (const std::exception& e) {
      MostraMensagem(this, QMessageBox::Critical, window()->windowTitle(),
                     QString::fromStdString(e.what()));
    }
  }
}

QString TJovDBGrid::EscolheArquivo(bool salvar, const QString& extensaoPadrao) {
  // When a chooser has been set, it replaces both file dialogs. The save dialog appends
  // extensaoPadrao to a name that has no suffix.
  if (escolhaArquivo_) return escolhaArquivo_(this, salvar, extensaoPadrao);
  if (!salvar) return QFileDialog::getOpenFileName(this);
  QFileDialog dialogo(this);
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setDefaultSuffix(extensaoPadrao);
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
  return dialogo.selectedFiles().first();
}

void TJovDBGrid::AbreFiltro() {
  // The grid takes the rows again only when the filter was confirmed.
  if (JovFilterDialog->Execute()) Atualiza();
}

}  // namespace desktop
