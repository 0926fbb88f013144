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
  // A text cell from bytes the caller holds (a driver's fetch buffer), with no Value made.
  void SetText(size_t id, size_t column, std::string_view text) { cols_[column].SetText(id, text); }
  // Decoded copies of a row.
  Row operator[](size_t id) const;
  Row at(size_t id) const;  // throws std::out_of_range

  // A row shorter than the columns is padded with nulls; the first row of a store made
  // without a column count sets it.
  void push_back(const Row& row);
  // Appends a row of nulls and answers its id; a driver then sets the cells it fetched.
  size_t AddRow();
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
  // A column's text bytes in blocks: the first grows like a string up to kBlock, later
  // ones are allocated whole, so a growing column never copies what it already holds. A
  // text longer than a block is a block of its own. Offsets are block * kBlock + position.
  class TextBlocks {
   public:
    static constexpr size_t kBlock = 64 * 1024;

    uint64_t Append(std::string_view head, std::string_view body);
    const char* At(uint64_t offset) const {
      return blocks_[offset / kBlock].data() + offset % kBlock;
    }
    size_t Bytes() const { return bytes_; }
    void reserve(size_t bytes);
    void shrink_to_fit();

   private:
    std::vector<std::string> blocks_;
    size_t bytes_ = 0;
  };

  struct Column {
    std::vector<uint8_t> kind;
    std::vector<uint64_t> word;
    TextBlocks text;
    size_t garbage = 0;  // text bytes no cell refers to any more

    std::string_view TextAt(size_t id) const;
    void Set(size_t id, const Value& v);
    void SetText(size_t id, std::string_view s);
    void Forget(size_t id);
    void Compact();
  };
  static constexpr uint64_t kLongText = 0xFFFFFF;

  std::vector<Column> cols_;
  size_t size_ = 0;
};

}  // namespace data
