#pragma once
// The rows of a dataset, shared by every cursor opened over them (clones). Cursors
// register as observers and keep their views in step with inserts, edits and deletes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jovlib/data/ColumnStore.h"
#include "jovlib/data/FieldDef.h"

namespace data {

class RowObserver {
 public:
  virtual void OnRowInserted(size_t id) = 0;  // ids >= id moved up by one
  virtual void OnRowModified(size_t id) = 0;
  virtual void OnRowDeleted(size_t id) = 0;  // ids > id moved down by one
  virtual void OnRowsCleared() = 0;

 protected:
  ~RowObserver() = default;
};

class RowStore {
 public:
  RowStore(FieldDefs defs, std::vector<Row> rows);
  RowStore(FieldDefs defs, ColumnStore rows);

  const FieldDefs& Defs() const { return defs_; }
  size_t Size() const { return rows_.size(); }
  Row At(size_t id) const { return rows_[id]; }  // a decoded copy
  Value Cell(size_t id, size_t column) const { return rows_.Cell(id, column); }
  // Differs after every change, and between stores.
  uint64_t Version() const { return version_; }

  void InsertRow(size_t id, Row row);
  void UpdateRow(size_t id, Row row);
  void DeleteRow(size_t id);
  void Clear();

  void Attach(RowObserver* o);
  void Detach(RowObserver* o);

  // Change log: rows inserted or modified since the data was loaded or the log merged.
  bool LogChanges() const { return logChanges_; }
  void SetLogChanges(bool on) { logChanges_ = on; }
  int ChangeCount() const;
  std::vector<size_t> ChangedRows() const;
  void MergeChangeLog();

 private:
  enum : uint8_t { kUnchanged = 0, kInserted = 1, kModified = 2 };
  void Mark(size_t id, uint8_t how);
  void Changed();


  FieldDefs defs_;
  ColumnStore rows_;
  uint64_t version_ = 0;
  std::vector<uint8_t> status_;  // parallel to the rows, empty while nothing changed
  int deleted_ = 0;
  bool logChanges_ = true;
  std::vector<RowObserver*> observers_;
};

}  // namespace data
