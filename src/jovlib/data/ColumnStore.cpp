/*
 * Stores rows by column: each cell is a kind byte plus a 64-bit word, and a text cell's word
 * points into its column's append-only text blocks. Replacing or erasing a text only counts its
 * old bytes as garbage, and Set and SetText compact the column once garbage passes 4096 bytes and
 * half of its text. Rows come in through the row-vector constructor, push_back or Insert, or
 * AddRow followed by SetCell or SetText per cell. They go out decoded into new Values.
 */
#include "jovlib/data/ColumnStore.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace data {

namespace {

// The order must follow Value's alternatives, since Set stores v.index() as the kind and Cell
// decodes by it.
enum : uint8_t { kNull = 0, kText = 1, kInt = 2, kFloat = 3, kBool = 4 };
static_assert(std::variant_size_v<Value> == 5, "a new kind of value needs a cell encoding");

// The bytes a text takes in the buffer: a text whose length reaches the long-text marker also
// carries an 8-byte length prefix, so the test's 16 MB + 3 byte text takes 8 more.
size_t StoredLength(size_t len, uint64_t longText) {
  return len >= longText ? len + sizeof(uint64_t) : len;
}

}  // namespace

uint64_t ColumnStore::TextBlocks::Append(std::string_view head, std::string_view body) {
  const size_t len = head.size() + body.size();
  // A text that would overflow the current block starts a new one, so no text spans two blocks and
  // At can index a block directly. For example, with 65,500 bytes used in block 0, a 100-byte text
  // goes to block 1 at offset 65,536.
  if (blocks_.empty() || blocks_.back().size() + len > kBlock) {
    std::string& block = blocks_.emplace_back();
    // The first block grows with its column; a later one means the column is big.
    block.reserve(len > kBlock ? len : blocks_.size() > 1 ? kBlock : std::min(kBlock, 2 * len));
  }
  std::string& block = blocks_.back();
  uint64_t at = (blocks_.size() - 1) * kBlock + block.size();
  block.append(head).append(body);
  bytes_ += len;
  return at;
}

void ColumnStore::TextBlocks::reserve(size_t bytes) {
  if (blocks_.empty()) blocks_.emplace_back().reserve(std::min(bytes, kBlock));
}

void ColumnStore::TextBlocks::shrink_to_fit() {
  if (!blocks_.empty()) blocks_.back().shrink_to_fit();
}

std::string_view ColumnStore::Column::TextAt(size_t id) const {
  // The offset is the word's high bits and the length its low 24. For a long text, the real length
  // is read from the 8 bytes stored ahead of the characters.
  uint64_t at = word[id] >> 24, len = word[id] & kLongText;
  const char* p = text.At(at);
  if (len == kLongText) {
    std::memcpy(&len, p, sizeof len);
    p += sizeof len;
  }
  return std::string_view(p, len);
}

void ColumnStore::Column::Forget(size_t id) {
  // Only text cells own buffer bytes; they stay in place and count as garbage until Compact.
  if (kind[id] == kText) garbage += StoredLength(TextAt(id).size(), kLongText);
}

void ColumnStore::Column::Set(size_t id, const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return SetText(id, *s);
  Forget(id);
  kind[id] = static_cast<uint8_t>(v.index());
  switch (v.index()) {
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
  // Compaction waits until dead bytes are both over 4096 and more than half the buffer, e.g. 5,001
  // dead of 10,000; Bytes counts dead bytes too.
  if (garbage > 4096 && garbage > text.Bytes() / 2) Compact();
}

void ColumnStore::Column::SetText(size_t id, std::string_view s) {
  Forget(id);
  kind[id] = kText;
  const uint64_t size = s.size();
  const bool longText = size >= kLongText;
  std::string_view head;
  if (longText) head = std::string_view(reinterpret_cast<const char*>(&size), sizeof size);
  // The offset goes above the 24 length bits; a long text stores the marker there instead of its
  // size.
  word[id] = text.Append(head, s) << 24 | (longText ? kLongText : size);
  if (garbage > 4096 && garbage > text.Bytes() / 2) Compact();
}

// Rewrites the text buffer with only the texts cells still refer to.
void ColumnStore::Column::Compact() {
  // Live texts are re-appended to a new buffer in row order. Only the words of text cells change;
  // kinds and other words stay as they are.
  Column fresh;
  fresh.kind.assign(kind.size(), kNull);
  fresh.word.assign(kind.size(), 0);
  fresh.text.reserve(text.Bytes() - garbage);
  for (size_t i = 0; i < kind.size(); ++i)
    if (kind[i] == kText) fresh.SetText(i, TextAt(i));
  text = std::move(fresh.text);
  for (size_t i = 0; i < kind.size(); ++i)
    if (kind[i] == kText) word[i] = fresh.word[i];
  garbage = 0;
}

// The column count is the widest row, and cells missing from shorter rows stay null. Each column's
// text size is summed first so its buffer is reserved once.
ColumnStore::ColumnStore(std::vector<Row> rows) : size_(rows.size()) {
  size_t columns = 0;
  for (const Row& r : rows) columns = std::max(columns, r.size());
  cols_.resize(columns);
  for (size_t c = 0; c < columns; ++c) {
    Column& col = cols_[c];
    size_t textBytes = 0;
    for (const Row& r : rows)
      if (const auto* s = c < r.size() ? std::get_if<std::string>(&r[c]) : nullptr)
        textBytes += StoredLength(s->size(), kLongText);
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

Value ColumnStore::Cell(size_t id, size_t column) const {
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

Row ColumnStore::operator[](size_t id) const {
  Row row;
  row.reserve(cols_.size());
  for (size_t c = 0; c < cols_.size(); ++c) row.push_back(Cell(id, c));
  return row;
}

Row ColumnStore::at(size_t id) const {
  if (id >= size_) throw std::out_of_range("ColumnStore::at");
  return (*this)[id];
}

void ColumnStore::push_back(const Row& row) {
  // A store made without a column count takes its width from the first row; later rows are padded
  // with nulls, and cells beyond the width are not stored.
  if (cols_.empty() && size_ == 0) cols_.resize(row.size());
  Insert(size_, row);
}

size_t ColumnStore::AddRow() {
  for (Column& col : cols_) {
    col.kind.push_back(kNull);
    col.word.push_back(0);
  }
  return size_++;
}

void ColumnStore::Insert(size_t id, const Row& row) {
  auto at = static_cast<ptrdiff_t>(id);
  for (size_t c = 0; c < cols_.size(); ++c) {
    Column& col = cols_[c];
    col.kind.insert(col.kind.begin() + at, kNull);
    col.word.insert(col.word.begin() + at, 0);
    if (c < row.size()) col.Set(id, row[c]);
  }
  ++size_;
}

void ColumnStore::Update(size_t id, const Row& row) {
  for (size_t c = 0; c < cols_.size(); ++c) cols_[c].Set(id, c < row.size() ? row[c] : Value());
}

void ColumnStore::Erase(size_t id) {
  auto at = static_cast<ptrdiff_t>(id);
  for (Column& col : cols_) {
    // The text is released before the row's kind and word are removed. Other cells' words hold
    // buffer offsets rather than row ids, so they need no change.
    col.Forget(id);
    col.kind.erase(col.kind.begin() + at);
    col.word.erase(col.word.begin() + at);
  }
  --size_;
}

void ColumnStore::clear() {
  // Columns keep their count but lose every cell and all text.
  for (Column& col : cols_) col = Column();
  size_ = 0;
}

void ColumnStore::reserve(size_t rows) {
  for (Column& col : cols_) {
    col.kind.reserve(rows);
    col.word.reserve(rows);
  }
}

void ColumnStore::Widen(size_t columns) {
  while (cols_.size() < columns) {
    Column& col = cols_.emplace_back();
    col.kind.assign(size_, kNull);
    col.word.assign(size_, 0);
  }
}

void ColumnStore::shrink_to_fit() {
  for (Column& col : cols_) {
    col.kind.shrink_to_fit();
    col.word.shrink_to_fit();
    col.text.shrink_to_fit();
  }
}

}  // namespace data
