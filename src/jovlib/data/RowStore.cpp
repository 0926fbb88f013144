/*
 * Holds a dataset's rows in a ColumnStore along with a version stamp, an optional change log and
 * the observers to notify. Each edit changes the rows first, then takes a new version, then
 * updates the log, and only then calls the observers, so an observer that reads the store sees the
 * new rows and version. The log is a status byte per row plus a count of deletions; Clear and
 * MergeChangeLog empty it.
 */
#include "jovlib/data/RowStore.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace data {

namespace {

// Shared by every store and starting at 1, so no two stores or states get the same version and the
// member default 0 is never issued.
std::atomic<uint64_t> nextVersion{1};

}  // namespace

RowStore::RowStore(FieldDefs defs, std::vector<Row> rows)
    : RowStore(std::move(defs), ColumnStore(std::move(rows))) {}

RowStore::RowStore(FieldDefs defs, ColumnStore rows)
    : defs_(std::move(defs)), rows_(std::move(rows)), version_(nextVersion++) {
  rows_.Widen(defs_.size());
  rows_.shrink_to_fit();
}

void RowStore::Changed() {
  version_ = nextVersion++;
}

void RowStore::Mark(size_t id, uint8_t how) {
  if (!logChanges_) return;
  // Built on first use from rows_.size(), which already counts a row InsertRow has just added.
  if (status_.empty()) status_.assign(rows_.size(), kUnchanged);
  // A row first marked inserted stays inserted when it is later updated.
  if (status_[id] != kInserted) status_[id] = how;
}

void RowStore::InsertRow(size_t id, Row row) {
  rows_.Insert(id, row);
  Changed();
  if (!status_.empty()) status_.insert(status_.begin() + static_cast<ptrdiff_t>(id), kUnchanged);
  Mark(id, kInserted);
  for (RowObserver* o : observers_) o->OnRowInserted(id);
}

void RowStore::UpdateRow(size_t id, Row row) {
  rows_.Update(id, row);
  Changed();
  Mark(id, kModified);
  for (RowObserver* o : observers_) o->OnRowModified(id);
}

void RowStore::DeleteRow(size_t id) {
  rows_.Erase(id);
  Changed();
  if (!status_.empty()) status_.erase(status_.begin() + static_cast<ptrdiff_t>(id));
  if (logChanges_) ++deleted_;
  for (RowObserver* o : observers_) o->OnRowDeleted(id);
}

void RowStore::Clear() {
  rows_.clear();
  Changed();
  status_.clear();
  deleted_ = 0;
  for (RowObserver* o : observers_) o->OnRowsCleared();
}

void RowStore::Attach(RowObserver* o) {
  if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
    observers_.push_back(o);
}

void RowStore::Detach(RowObserver* o) {
  std::erase(observers_, o);
}

int RowStore::ChangeCount() const {
  return deleted_ + static_cast<int>(std::count_if(status_.begin(), status_.end(),
                                                   [](uint8_t s) { return s != kUnchanged; }));
}

std::vector<size_t> RowStore::ChangedRows() const {
  std::vector<size_t> ids;
  for (size_t i = 0; i < status_.size(); ++i)
    if (status_[i] != kUnchanged) ids.push_back(i);
  return ids;
}

void RowStore::MergeChangeLog() {
  status_.clear();
  deleted_ = 0;
}

}  // namespace data
