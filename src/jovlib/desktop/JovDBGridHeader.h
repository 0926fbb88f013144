#pragma once
// The grid's title row: the captions with the sort marks (direction and key position),
// the check-all boxes of check-box columns and the filter funnel.
#include <QHeaderView>

namespace desktop {

class TJovDBGrid;

class JovDBGridHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit JovDBGridHeader(TJovDBGrid* grid);

  // Widens columns whose caption leaves no room for the marks.
  void AjustaLarguras();
  // The sort key position of a column (from 0), -1 when it is no key.
  int PosicaoOrdenacao(int indice, bool* descendente) const;
  // The funnel is drawn on the column.
  bool ColunaFiltrada(int indice) const;
  // The double triangle of a sortable grid in the top-left corner, `h` pixels high.
  static void DesenhaMarcaCanto(QPainter& painter, const QPalette& palette, int h);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  TJovDBGrid* grid_;
};

}  // namespace desktop
