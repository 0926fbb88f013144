/*
 * Draws and sizes the grid's horizontal header on top of Qt's own section painting. Each section
 * is first painted by QHeaderView, then the grid's marks are laid over its right edge: a check-all
 * box for check-box columns that have one, otherwise a sort triangle with its key position, plus a
 * funnel when the column takes part in the active filter. Sort state is read from the dataset's
 * IndexFieldNames and IndexDescFields through PosicaoNaLista, and filter state from the grid's
 * filter dialog and the dataset's filter text. AjustaLarguras uses the same sort test to reserve
 * room for these marks.
 */
#include "jovlib/desktop/JovDBGridHeader.h"

#include <QPainter>
#include <QPolygon>
#include <QStyleOptionButton>

#include "jovlib/desktop/JovDBFilterDialog.h"
#include "jovlib/desktop/JovDBGrid.h"

namespace desktop {

JovDBGridHeader::JovDBGridHeader(TJovDBGrid* grid)
    : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Returns -1 when sorting is off, there is no dataset, or the index is outside the fields; in
// those cases *descendente is left untouched, so callers set it first. The position counts only
// non-blank names, compared case-insensitively.
int JovDBGridHeader::PosicaoOrdenacao(int indice, bool* descendente) const {
  data::DataSet* ds = grid_->DataSet();
  if (!grid_->PodeOrdenar() || !ds || indice < 0 || indice >= ds->FieldCount()) return -1;
  const std::string& campo = ds->Fields(indice).FieldName();
  int pos = PosicaoNaLista(ds->IndexFieldNames(), campo);
  if (descendente) *descendente = PosicaoNaLista(ds->IndexDescFields(), campo) >= 0;
  return pos;
}

// All three tests are substring or lookup checks: the dialog's column text must appear inside the
// dataset's current filter, the field name must appear in that text, and the dialog must hold the
// field.
bool JovDBGridHeader::ColunaFiltrada(int indice) const {
  data::DataSet* ds = grid_->DataSet();
  const TJovDBFilterDialog* filtro = grid_->FilterDialog();
  if (!grid_->Filtrar() || !ds || !ds->Active() || !ds->Filtered() || indice < 0 ||
      indice >= ds->FieldCount() || filtro->Colunas().empty())
    return false;
  const std::string& campo = ds->Fields(indice).FieldName();
  return ds->Filter().find(filtro->Colunas()) != std::string::npos &&
         filtro->Colunas().find(campo) != std::string::npos && filtro->TemCampo(campo);
}

void JovDBGridHeader::AjustaLarguras() {
  QFontMetrics fm(font());
  for (int i = 0; i < count(); ++i) {
    QString titulo = grid_->Titulo(i);
    // A hidden section does not grow: widening it would never end.
    if (titulo == QStringLiteral(" ") || isSectionHidden(i)) continue;
    // Space is reserved for the marks: 30 px for a sorted column (triangle plus number), 15 px
    // otherwise, and 18 px for a check-all box. Example: a 100 px caption on a sorted column 120
    // wide: 108 ≥ 90, so it grows to 140, where 108 < 110 and the loop stops.
    int marcas = PosicaoOrdenacao(i, nullptr) >= 0 ? 30 : 15;
    if (grid_->Coluna(i).CheckBox && grid_->Coluna(i).CheckAll) marcas = 18;
    while (fm.horizontalAdvance(titulo) + 8 >= sectionSize(i) - marcas)
      resizeSection(i, sectionSize(i) + 20);
  }
  viewport()->update();
}

// Draws an upward triangle above the midline and a downward one below it, using the dark and base
// palette colors for a raised edge, within x 2 to 9. save/restore leaves the caller's pen as it
// was.
void JovDBGridHeader::DesenhaMarcaCanto(QPainter& painter, const QPalette& palette, int h) {
  const QColor sombra = palette.color(QPalette::Dark);
  const QColor janela = palette.color(QPalette::Base);
  const int meio = h / 2;
  painter.save();
  painter.setPen(sombra);
  painter.drawLine(6, 0, 2, meio - 1);
  painter.drawLine(2, meio - 1, 9, meio - 1);
  painter.setPen(janela);
  painter.drawLine(9, meio - 1, 6, 0);
  painter.setPen(sombra);
  painter.drawLine(2, meio + 1, 6, h - 1);
  painter.setPen(janela);
  painter.drawLine(6, h - 1, 9, meio + 1);
  painter.setPen(sombra);
  painter.drawLine(9, meio + 1, 2, meio + 1);
  painter.restore();
}

void JovDBGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  QHeaderView::paintSection(painter, rect, logicalIndex);
  // Qt may paint sections beyond the grid's column list, and those get no marks.
  if (logicalIndex < 0 || logicalIndex >= static_cast<int>(grid_->colunas_.size())) return;
  painter->save();
  // The style leaves an empty clip region behind it.
  painter->setClipRect(rect);
  const QColor sombra = palette().color(QPalette::Dark);
  const QColor janela = palette().color(QPalette::Base);
  const int R = rect.right();
  const int h = rect.height();
  const TJovColumn& coluna = grid_->Coluna(logicalIndex);
  bool triangulo = false;
  if (coluna.CheckBox && coluna.CheckAll) {
    QStyleOptionButton opt;
    // A 13 x 13 box, 2 px from the right edge and centered vertically.
    opt.rect = QRect(R - 15, rect.top() + (h - 13) / 2, 13, 13);
    opt.state = QStyle::State_Enabled | (coluna.FCheckTodos ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, painter, this);
  } else {
    bool desc = false;
    int pos = PosicaoOrdenacao(logicalIndex, &desc);
    if (pos >= 0) {
      triangulo = true;
      // A 9 px triangle placed 17 px left of the right edge, pointing down for a descending key.
      // The position number is drawn at 80% of the font size to its right, 4 px further left when
      // it has two or more digits.
      int x = R - 17, y = rect.top() + (h - 9) / 2;
      QPolygon seta = desc ? QPolygon({QPoint(x + 4, y + 8), QPoint(x, y), QPoint(x + 8, y)})
                           : QPolygon({QPoint(x + 4, y), QPoint(x + 8, y + 8), QPoint(x, y + 8)});
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(sombra);
      painter->setBrush(janela);
      painter->drawPolygon(seta);
      QString numero = QString::number(pos);
      QFont f = font();
      f.setPointSizeF(f.pointSizeF() * 0.8);
      painter->setFont(f);
      painter->setPen(palette().color(QPalette::ButtonText));
      painter->drawText(QPoint(x + (numero.size() == 1 ? 10 : 6), y + 9), numero);
    }
  }
  if (ColunaFiltrada(logicalIndex)) {
    // When a sort triangle takes the right edge, the funnel moves 13 px further left. It sits 4 px
    // above the vertical center.
    int x = triangulo ? R - 30 : R - 17;
    int y = rect.top() + (h - 11) / 2 - 4;
    QPolygon funil({QPoint(x + 3, y + 11), QPoint(x + 3, y + 8), QPoint(x, y + 4),
                    QPoint(x + 8, y + 4), QPoint(x + 5, y + 8), QPoint(x + 5, y + 11)});
    painter->setPen(sombra);
    painter->setBrush(sombra);
    painter->drawPolygon(funil);
  }
  painter->restore();
}

}  // namespace desktop
