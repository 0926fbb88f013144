/*
 * Adapts a data::DataSet to Qt's table model by copying its visible rows and field definitions
 * into rows_ and defs_ on Refresh. rowCount, columnCount, data and headerData then answer from
 * that copy. Column titles are kept in titulos_ and rebuilt only when the field names change, so
 * titles set with SetTitulo survive a refresh over the same fields. Edits go the other way.
 * setData and SetValueAt move the dataset's cursor with GoToRow, set the field and post. They then
 * patch the one cached row, or refresh everything when an index or filter may have moved or hidden
 * it. Without a dataset FieldAt returns nullptr, so edits do nothing.
 */
#include "jovlib/desktop/DataSetModel.h"

#include <algorithm>

#include "jovlib/data/FieldConvert.h"
#include "rtl/FormatSettings.h"

namespace desktop {

// Uses the library's default format settings rather than a field's own, so this is the fallback
// when a column has no live field.
QString TextoValor(const data::Value& v, data::FieldType type) {
  return QString::fromStdString(data::ValueToString(v, type, rtl::DefaultFormatSettings()));
}

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Refresh runs at once, so setting a null dataset empties the model.
void DataSetModel::SetDataSet(data::DataSet* dataSet) {
  dataSet_ = dataSet;
  Refresh();
}

// The reset bracket tells attached views to drop every index and reread counts, titles and cells.
void DataSetModel::Refresh() {
  beginResetModel();
  rows_.clear();
  std::vector<data::FieldDef> defs;
  // A missing or inactive dataset leaves both lists empty, giving a 0 by 0 model.
  if (dataSet_ && dataSet_->Active()) {
    rows_ = dataSet_->VisibleRows();
    defs = dataSet_->FieldDefs();
  }
  // Compares names only, in order. [A,B] against [A,B] keeps custom titles, while [B,A] or three
  // fields rebuild them all from the field names.
  bool mesmosCampos = defs.size() == defs_.size() &&
                      std::equal(defs.begin(), defs.end(), defs_.begin(),
                                 [](const auto& a, const auto& b) { return a.Name == b.Name; });
  defs_ = std::move(defs);
  if (!mesmosCampos) {
    titulos_.clear();
    for (const data::FieldDef& d : defs_) titulos_.push_back(QString::fromStdString(d.Name));
  }
  endResetModel();
}

// Looks the field up by name in the live dataset on each call, so it can return nullptr for a
// field that disappeared after the last Refresh.
data::Field* DataSetModel::FieldAt(int column) const {
  if (!dataSet_ || column < 0 || column >= static_cast<int>(defs_.size())) return nullptr;
  return dataSet_->FindField(defs_[static_cast<size_t>(column)].Name);
}

// .at throws std::out_of_range for a row or column outside the snapshot.
const data::Value& DataSetModel::ValueAt(int row, int column) const {
  return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
}

QString DataSetModel::TextAt(int row, int column) const {
  return TextoValor(ValueAt(row, column), defs_.at(static_cast<size_t>(column)).DataType);
}

// Model rows count from 0 and RecNo from 1: model row 2 is record 3. The cursor moves only when it
// is on another record.
void DataSetModel::GoToRow(int row) {
  if (!dataSet_ || !dataSet_->Active() || row < 0 || row >= rowCount()) return;
  if (dataSet_->RecNo() != row + 1) dataSet_->SetRecNo(row + 1);
}

void DataSetModel::SetValueAt(int row, int column, const data::Value& value) {
  data::Field* field = FieldAt(column);
  if (!field) return;
  GoToRow(row);
  // Only a browsing dataset is put into Edit; one already editing or inserting keeps its state and
  // takes the value.
  if (dataSet_->State() == data::DataSetState::Browse) dataSet_->Edit();
  field->SetValue(value);
  dataSet_->Post();
  // An index may move the row, a filter hide it: take the rows again.
  if (dataSet_->IndexFieldNames().empty() && !dataSet_->Filtered()) {
    // With no index or filter the record keeps its position, so only its cached row is replaced
    // and its cells repainted.
    rows_[static_cast<size_t>(row)] = dataSet_->CurrentRow();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  } else {
    Refresh();
  }
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  // A table has no children, so any valid parent gets zero rows and columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(defs_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  // Indexes beyond the snapshot get an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  // Text comes from the field's FormatText, asking for the edit form under EditRole; with no live
  // field it falls back to TextAt.
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    const data::Value& v = ValueAt(index.row(), index.column());
    if (data::Field* f = FieldAt(index.column()))
      return QString::fromStdString(f->FormatText(v, role == Qt::EditRole));
    return TextAt(index.row(), index.column());
  }
  if (role == Qt::TextAlignmentRole) {
    data::FieldType t = defs_[static_cast<size_t>(index.column())].DataType;
    // Numeric types align right, all others left, both centred vertically.
    bool numero = t == data::FieldType::Integer || t == data::FieldType::LargeInt ||
                  t == data::FieldType::Float || t == data::FieldType::Currency;
    return QVariant::fromValue(Qt::AlignVCenter | (numero ? Qt::AlignRight : Qt::AlignLeft));
  }
  return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers number from 1.
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || section >= columnCount()) return {};
  return titulos_[static_cast<size_t>(section)];
}

QString DataSetModel::Titulo(int column) const {
  return column >= 0 && column < static_cast<int>(titulos_.size())
             ? titulos_[static_cast<size_t>(column)]
             : QString();
}

void DataSetModel::SetTitulo(int column, const QString& titulo) {
  if (column < 0 || column >= static_cast<int>(titulos_.size())) return;
  titulos_[static_cast<size_t>(column)] = titulo;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // readOnly_ is checked on every call, so SetReadOnly needs no reset to take effect.
  if (!readOnly_ && index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || readOnly_) return false;
  // Empty text becomes a null Value; any other text goes in as a string for the field to convert,
  // e.g. "41,5" into a float.
  std::string text = value.toString().toStdString();
  SetValueAt(index.row(), index.column(),
             text.empty() ? data::Value{} : data::Value{std::move(text)});
  return true;
}

}  // namespace desktop
