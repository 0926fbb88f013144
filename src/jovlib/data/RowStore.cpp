#include "jovlib/data/RowStore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <utility>

namespace data {

namespace {

std::atomic<uint64_t> nextVersion{1};

enum : uint8_t { kNull = 0, kText = 1, kInt = 2, kFloat = 3, kBool = 4 };

}  // namespace

std::string_view RowStore::Column::TextAt(size_t id) const {
  uint64_t at = word[id] >> 24, len = word[id] & kLongText;
  if (len == kLongText) {
    std::memcpy(&len, text.data() + at, sizeof len);
    at += sizeof len;
  }
  return std::string_view(text).substr(at, len);
}

void RowStore::Column::Forget(size_t id) {
  if (kind[id] != kText) return;
  size_t len = TextAt(id).size();
  garbage += len >= kLongText ? len + sizeof(uint64_t) : len;
}

void RowStore::Column::Set(size_t id, const Value& v) {
  Forget(id);
  kind[id] = static_cast<uint8_t>(v.index());
  switch (v.index()) {
    case kText: {
      const std::string& s = std::get<std::string>(v);
      uint64_t at = text.size(), len = s.size();
      if (len >= kLongText) {
        text.append(reinterpret_cast<const char*>(&len), sizeof len);
        len = kLongText;
      }
      text += s;
      word[id] = at << 24 | len;
      break;
    }
    case kInt:
      word[id] = static_cast<uint64_t>(std::get<int64_t>(v));
      break;
    case kFloat:
      word[id] = std::bit_cast<uint64_t>(std::get<double>(v));
      break;
    case kBool:
      word[id] = std::get<bool>(v) ? 1 : 0;
      break;
    default:
      word[id] = 0;
  }
  if (garbage > 4096 && garbage > text.size() / 2) Compact();
}

// Rewrites the text buffer with only the texts cells still refer to.
void RowStore::Column::Compact() {
  Column fresh;
  fresh.kind.assign(kind.size(), kNull);
  fresh.word.assign(kind.size(), 0);
  fresh.text.reserve(text.size() - garbage);
  for (size_t i = 0; i < kind.size(); ++i)
    if (kind[i] == kText) fresh.Set(i, Value(std::string(TextAt(i))));
  text = std::move(fresh.text);
  for (size_t i = 0; i < kind.size(); ++i)
    if (kind[i] == kText) word[i] = fresh.word[i];
  garbage = 0;
}

RowStore::RowStore(FieldDefs defs, std::vector<Row> rows)
    : defs_(std::move(defs)), cols_(defs_.size()), size_(rows.size()), version_(nextVersion++) {
  for (size_t c = 0; c < cols_.size(); ++c) {
    Column& col = cols_[c];
    size_t textBytes = 0;
    for (const Row& r : rows)
      if (const auto* s = c < r.size() ? std::get_if<std::string>(&r[c]) : nullptr)
        textBytes += s->size() >= kLongText ? s->size() + sizeof(uint64_t) : s->size();
    col.kind.assign(size_, kNull);
    col.word.assign(size_, 0);
    col.text.reserve(textBytes);
    for (size_t i = 0; i < size_; ++i) {
      if (c >= rows[i].size()) continue;
      col.Set(i, rows[i][c]);
      rows[i][c] = Value();  // frees the loaded text as soon as it is stored
    }
  }
}

Value RowStore::Cell(size_t id, size_t column) const {
  const Column& col = cols_[column];
  uint64_t w = col.word[id];
  switch (col.kind[id]) {
    case kText:
      return std::string(col.TextAt(id));
    case kInt:
      return static_cast<int64_t>(w);
    case kFloat:
      return std::bit_cast<double>(w);
    case kBool:
      return w != 0;
    default:
      return Value();
  }
}

Row RowStore::At(size_t id) const {
  Row row;
  row.reserve(cols_.size());
  for (size_t c = 0; c < cols_.size(); ++c) row.push_back(Cell(id, c));
  return row;
}

void RowStore::Changed() {
  version_ = nextVersion++;
}

void RowStore::Mark(size_t id, uint8_t how) {
  if (!logChanges_) return;
  if (status_.empty()) status_.assign(size_, kUnchanged);
  if (status_[id] != kInserted) status_[id] = how;
}

void RowStore::InsertRow(size_t id, Row row) {
  auto at = static_cast<ptrdiff_t>(id);
  for (size_t c = 0; c < cols_.size(); ++c) {
    cols_[c].kind.insert(cols_[c].kind.begin() + at, kNull);
    cols_[c].word.insert(cols_[c].word.begin() + at, 0);
    if (c < row.size()) cols_[c].Set(id, row[c]);
  }
  ++size_;
  Changed();
  if (!status_.empty()) status_.insert(status_.begin() + static_cast<ptrdiff_t>(id), kUnchanged);
  Mark(id, kInserted);
  for (RowObserver* o : observers_) o->OnRowInserted(id);
}

void RowStore::UpdateRow(size_t id, Row row) {
  for (size_t c = 0; c < cols_.size(); ++c) cols_[c].Set(id, c < row.size() ? row[c] : Value());
  Changed();
  Mark(id, kModified);
  for (RowObserver* o : observers_) o->OnRowModified(id);
}

void RowStore::DeleteRow(size_t id) {
  auto at = static_cast<ptrdiff_t>(id);
  for (Column& col : cols_) {
    col.Forget(id);
    col.kind.erase(col.kind.begin() + at);
    col.word.erase(col.word.begin() + at);
  }
  --size_;
  Changed();
  if (!status_.empty()) status_.erase(status_.begin() + static_cast<ptrdiff_t>(id));
  if (logChanges_) ++deleted_;
  for (RowObserver* o : observers_) o->OnRowDeleted(id);
}

void RowStore::Clear() {
  for (Column& col : cols_) col = Column();
  size_ = 0;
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
