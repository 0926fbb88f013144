#pragma once
// Drawing and editing of the grid's cells: row colours, highlight, colour scale, check
// boxes, memo text, and the date and memo editors.
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

class QToolButton;

namespace desktop {

class TJovDBGrid;

// The pop-up memo editor; its "+" button makes it (and its grid row) 90 pixels high.
class TJovMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  TJovMemo(TJovDBGrid* grid, int row, QWidget* parent);
  TJovDBGrid* JovGrid() const { return FJovGrid; }
  int NrRow() const { return FNrRow; }
  void Expande();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* oBtn;
  TJovDBGrid* FJovGrid;
  int FNrRow;
};

class JovDBGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit JovDBGridDelegate(TJovDBGrid* grid);

  // The background brush of a cell (invalid: the style's own).
  QColor Fundo(const QModelIndex& index, bool selecionada, QColor* fonte) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 private:
  TJovDBGrid* grid_;
};

}  // namespace desktop
