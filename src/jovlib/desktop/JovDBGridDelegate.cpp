/*
 * Paints and edits the cells of a TJovDBGrid, reading colours, column settings and fields from the
 * grid on each call. Fundo picks a cell's background from zebra striping, the row under the mouse
 * and the column's colour scale. paint uses that background, adjusts selection and text contrast,
 * then draws a check box or one-line memo text through the style. Editors are chosen by column and
 * field type: TJovMemo for memo columns, TJovEdtDate for dates, and the stock editor otherwise.
 * setEditorData and setModelData convert text both ways, and updateEditorGeometry keeps an
 * expanded memo at its row's height.
 */
#include "jovlib/desktop/JovDBGridDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QToolButton>

#include "jovlib/desktop/JovDBGrid.h"
#include "jovlib/desktop/JovTable.h"

namespace desktop {
namespace {

// A date column for the editor choice: Date and DateTime only.
bool EhData(data::FieldType t) {
  return t == data::FieldType::Date || t == data::FieldType::DateTime;
}

bool EhBlob(data::FieldType t) {
  return t == data::FieldType::Memo || t == data::FieldType::Blob;
}

}  // namespace

// Memo editor bound to one grid row; the row number is kept so Expande can grow that row's
// section.
TJovMemo::TJovMemo(TJovDBGrid* grid, int row, QWidget* parent)
    : QPlainTextEdit(parent), oBtn(new QToolButton(this)), FJovGrid(grid), FNrRow(row) {
  // Scroll bars start hidden so the editor fits a single grid row; Expande turns the vertical one
  // back on.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  oBtn->setText(QStringLiteral("+"));
  QFont f = oBtn->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() + 2);
  oBtn->setFont(f);
  oBtn->setStyleSheet(QStringLiteral("color: blue"));
  oBtn->setAutoRaise(true);
  oBtn->setCursor(Qt::ArrowCursor);
  // The button takes no focus, so clicking it leaves the caret in the text.
  oBtn->setFocusPolicy(Qt::NoFocus);
  connect(oBtn, &QToolButton::clicked, this, &TJovMemo::Expande);
}

void TJovMemo::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // Keeps the button at the top-right corner after each resize: 18 pixels wide and at most 20
  // high, so in a 90-pixel memo it stays a small corner button.
  oBtn->setGeometry(width() - 18, 0, 18, std::min(height(), 20));
}

void TJovMemo::Expande() {
  // The grid row is grown first; updateEditorGeometry then keeps the editor at least that high on
  // later layouts.
  FJovGrid->verticalHeader()->resizeSection(FNrRow, 90);
  resize(width(), 90);
  oBtn->hide();
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocus();
}

JovDBGridDelegate::JovDBGridDelegate(TJovDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

QColor JovDBGridDelegate::Fundo(const QModelIndex& index, bool selecionada, QColor* fonte) const {
  QColor fundo;
  data::DataSet* ds = grid_->DataSet();
  // Striping is skipped for TJovTable datasets; row 0 takes Zeb_Cor1 ((0+1)%2 is 1) and row 1
  // takes Zeb_Cor2.
  if (grid_->Zebrado() && !dynamic_cast<TJovTable*>(ds))
    fundo = (index.row() + 1) % 2 ? grid_->Zeb_Cor1() : grid_->Zeb_Cor2();
  // The mouse-over colour replaces the stripe, but not on a selected cell of a focused grid.
  if (grid_->DestacarLinha() && !selecionada && index.row() == grid_->LinhaSobMouse())
    fundo = grid_->DestL_Cor();
  // The colour scale wins over both when CorEscala answers a valid colour, and it may also set the
  // text colour through fonte.
  if (grid_->Coluna(index.column()).FEscalaCor) {
    QColor escala = grid_->CorEscala(index.row(), index.column(), fonte);
    if (escala.isValid()) fundo = escala;
  }
  return fundo;
}

void JovDBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const bool selecionada = opt.state & QStyle::State_Selected;
  QColor fonte;
  // Fundo sees the cell as selected only when the grid has focus, matching the next line.
  QColor fundo = Fundo(index, selecionada && grid_->hasFocus(), &fonte);
  // Without focus the selection is not drawn, so the cell shows its computed background instead.
  if (selecionada && !grid_->hasFocus()) opt.state &= ~QStyle::State_Selected;
  if (fundo.isValid() && !(opt.state & QStyle::State_Selected)) {
    opt.backgroundBrush = fundo;
    // With no text colour chosen, contrast decides: a background of lightness 60 gets white text,
    // one of 200 gets black.
    if (!fonte.isValid()) fonte = fundo.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
  }
  // The grid's handler gets the last word on the text colour and may change or clear it.
  if (grid_->OnCorFonte) grid_->OnCorFonte(index.row(), index.column(), fonte);
  if (fonte.isValid()) opt.palette.setColor(QPalette::Text, fonte);

  const TJovColumn& coluna = grid_->Coluna(index.column());
  data::Field* field = grid_->Modelo()->FieldAt(index.column());
  // Check box columns draw the cell background without text, then a centred box.
  if (coluna.CheckBox) {
    QString texto = opt.text;
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QStyleOptionButton caixa;
    // Box side is the row height minus 4, at most 13: a 20-pixel row gives 13, a 12-pixel row
    // gives 8.
    int lado = std::min(opt.rect.height() - 4, 13);
    caixa.rect =
        QRect(opt.rect.center().x() - lado / 2, opt.rect.center().y() - lado / 2, lado, lado);
    // Checked only when the cell text equals ValueChecked exactly; anything else is drawn
    // unchecked.
    caixa.state =
        QStyle::State_Enabled |
        (texto.toStdString() == coluna.ValueChecked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caixa, painter, opt.widget);
    return;
  }
  if (field && EhBlob(field->DataType())) {
    // Pictures are not text; memo text is shown on one line, cut with "...".
    if (opt.text.contains(QStringLiteral("BMB®")) || opt.text.contains(QStringLiteral("JFIF")))
      opt.text.clear();
    // simplified turns line breaks and runs of spaces into single spaces, so a memo fits one line.
    opt.text = opt.text.simplified();
    opt.textElideMode = Qt::ElideRight;
  }
  // Drawn with the option as prepared here (the base class would take it again from the
  // model and lose the brush).
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

QWidget* JovDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  const TJovColumn& coluna = grid_->Coluna(index.column());
  data::Field* field = grid_->Modelo()->FieldAt(index.column());
  // No editor means the cell cannot be edited in place.
  if (coluna.CheckBox || coluna.ReadOnly || !field) return nullptr;
  if (coluna.MemoEditor) return new TJovMemo(grid_, index.row(), parent);
  if (EhData(field->DataType())) {
    auto* editor = new TJovEdtDate(parent);
    editor->setFrame(false);
    return editor;
  }
  return QStyledItemDelegate::createEditor(parent, option, index);
}

void JovDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* data = qobject_cast<TJovEdtDate*>(editor)) {
    rtl::TDateTime d = 0;
    QString texto = index.data().toString();
    // Text that does not parse as a date opens as kDataVazia, which also gets no tooltip.
    data->setText(TextoEhData(texto, &d) ? TextoData(d) : kDataVazia);
    data->setToolTip(data->text() == kDataVazia ? QString() : data->text());
    data->setCursorPosition(0);
    return;
  }
  if (auto* memo = qobject_cast<TJovMemo*>(editor)) {
    memo->setPlainText(index.data().toString());
    memo->moveCursor(QTextCursor::Start);
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void JovDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  if (auto* data = qobject_cast<TJovEdtDate*>(editor)) {
    QString texto = data->text();
    rtl::TDateTime d = 0;
    // Empty text or kDataVazia clears the field; a parseable date is stored through the grid's
    // model, not the model argument.
    if (texto.trimmed().isEmpty() || texto == kDataVazia)
      grid_->Modelo()->SetValueAt(index.row(), index.column(), data::Value{});
    else if (TextoEhData(texto, &d))
      grid_->Modelo()->SetValueAt(index.row(), index.column(), data::Value{d});
    return;  // any other text stores nothing
  }
  if (auto* memo = qobject_cast<TJovMemo*>(editor)) {
    // Memo text goes through the view's model with setData.
    model->setData(index, memo->toPlainText());
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void JovDBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  if (auto* memo = qobject_cast<TJovMemo*>(editor)) {
    // Height is the larger of the cell rect and the row's height, so an expanded row keeps the
    // memo 90 pixels high.
    memo->setGeometry(option.rect.x(), option.rect.y(), option.rect.width(),
                      std::max(option.rect.height(), grid_->rowHeight(index.row())));
    return;
  }
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

}  // namespace desktop
