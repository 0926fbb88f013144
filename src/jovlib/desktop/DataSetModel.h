#pragma once
// A Qt table model over a dataset: one row per visible record, one column per field, the
// fields' display texts. The model reads a snapshot of the rows taken by Refresh; every
// change made through the dataset elsewhere needs a Refresh to show.
#include <QAbstractTableModel>
#include <vector>

#include "jovlib/data/DataSet.h"

namespace desktop {

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DataSetModel(QObject* parent = nullptr);

  data::DataSet* DataSet() const { return dataSet_; }
  // Not owned; must outlive the model or be unset first.
  void SetDataSet(data::DataSet* dataSet);
  // Takes the dataset's rows and fields again.
  void Refresh();

  // The field of a model column; nullptr when out of range or without a dataset.
  data::Field* FieldAt(int column) const;
  // The stored value and its display text.
  const data::Value& ValueAt(int row, int column) const;
  QString TextAt(int row, int column) const;

  // Moves the dataset's cursor to the record of a model row (posting a pending edit).
  void GoToRow(int row);
  // Writes a value into a record through the dataset (edit, set, post). Null clears.
  void SetValueAt(int row, int column, const data::Value& value);

  // Column titles: the field names until set otherwise; kept while the fields stay.
  QString Titulo(int column) const;
  void SetTitulo(int column, const QString& titulo);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  data::DataSet* dataSet_ = nullptr;
  std::vector<data::Row> rows_;
  std::vector<data::FieldDef> defs_;
  std::vector<QString> titulos_;
  bool readOnly_ = false;
};

// The display text of a stored value of a field type, as the field reads it.
QString TextoValor(const data::Value& v, data::FieldType type);

}  // namespace desktop
