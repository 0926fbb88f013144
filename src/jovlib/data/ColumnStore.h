#pragma once
// Rows held by column: a kind byte and an 8-byte word per cell (the number, the Boolean,
// or where the cell's text lies in the column's text buffer). Drivers append fetched rows
// here directly, and datasets keep them in this form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jovlib/data/FieldDef.h"

namespace data {

class ColumnStore {
 public:
  ColumnStore() = default;
  explicit ColumnStore(size_t columns) : cols_(columns) {}
  explicit ColumnStore(std::vector<Row> rows);

  size_t Columns() const { return cols_.size(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  Value Cell(size_t id, size_t column) const;
  void SetCell(size_t id, size_t column, const Value& v) { cols_[column].Set(id, v); }
  // Decoded copies of a row.
  Row operator[](size_t id) const;
  Row at(size_t id) const;  // throws std::out_of_range

  // A row shorter than the columns is padded with nulls; the first row of a store made
  // without a column count sets it.
  void push_back(const Row& row);
  void Insert(size_t id, const Row& row);
  void Update(size_t id, const Row& row);
  void Erase(size_t id);
  void clear();
  void reserve(size_t rows);
  // Adds null columns up to `columns`.
  void Widen(size_t columns);
  // Gives back the room left by growing, once the rows are all in.
  void shrink_to_fit();

 private:
  // Kind is the Value's alternative index. A text's word holds its offset (high 40 bits)
  // and length (low 24 bits); a length of kLongText means an 8-byte length prefix.
  struct Column {
    std::vector<uint8_t> kind;
    std::vector<uint64_t> word;
    std::string text;
    size_t garbage = 0;  // text bytes no cell refers to any more

    std::string_view TextAt(size_t id) const;
    void Set(size_t id, const Value& v);
    void Forget(size_t id);
    void Compact();
  };
  static constexpr uint64_t kLongText = 0xFFFFFF;

  std::vector<Column> cols_;
  size_t size_ = 0;
};

}  // namespace data
