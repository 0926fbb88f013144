#include "jovlib/data/ColumnStore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace data {
namespace {

// Rows appended one at a time, as a driver fetches them: a short row is padded with
// nulls, a cell replaced in place keeps its neighbours, and new columns come in null.
TEST(ColumnStoreTest, AppendedRowsReadBackAndChangeInPlace) {
  ColumnStore store;
  store.push_back({std::string("first"), int64_t{1}, 2.5});
  store.push_back({std::string("second")});
  store.push_back({Value(), int64_t{-3}, Value()});
  ASSERT_EQ(store.size(), 3u);
  ASSERT_EQ(store.Columns(), 3u);
  EXPECT_EQ(store[1], (Row{std::string("second"), Value(), Value()}));

  store.SetCell(0, 0, std::string("replaced, and longer than before"));
  store.SetCell(2, 1, 7.25);
  EXPECT_EQ(store[0], (Row{std::string("replaced, and longer than before"), int64_t{1}, 2.5}));
  EXPECT_EQ(store.Cell(1, 0), Value(std::string("second")));
  EXPECT_EQ(store.Cell(2, 1), Value(7.25));

  store.Widen(4);
  store.shrink_to_fit();
  EXPECT_EQ(store.at(2), (Row{Value(), 7.25, Value(), Value()}));
  EXPECT_THROW(store.at(3), std::out_of_range);
}

// Texts fill many blocks: one that no longer fits the current block starts the next,
// one longer than a block and one past the 16 MB length field stand alone, and replacing
// most of them compacts the column without losing the rest.
TEST(ColumnStoreTest, TextsAcrossBlocksLongTextsAndCompaction) {
  ColumnStore store(2);
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back(std::string(size_t(i % 97), char('a' + i % 26)));
  texts[1234] = std::string(200 * 1024, 'L');
  texts[4321] = std::string((16u << 20) + 3, 'H');
  for (size_t i = 0; i < texts.size(); ++i) {
    size_t id = store.AddRow();
    ASSERT_EQ(id, i);
    store.SetText(id, 0, texts[i]);
    store.SetCell(id, 1, int64_t(i));
  }
  for (size_t i = 0; i < texts.size(); i += 7) ASSERT_EQ(store.Cell(i, 0), Value(texts[i])) << i;
  EXPECT_EQ(store.Cell(1234, 0), Value(texts[1234]));
  EXPECT_EQ(store.Cell(4321, 0), Value(texts[4321]));

  for (size_t i = 0; i < texts.size(); ++i) {
    if (i % 10 == 0) continue;
    texts[i] = "r" + std::to_string(i);
    store.SetCell(i, 0, texts[i]);
  }
  store.SetCell(17, 0, int64_t{17});
  store.shrink_to_fit();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i == 17) continue;
    ASSERT_EQ(store.Cell(i, 0), Value(texts[i])) << i;
    ASSERT_EQ(store.Cell(i, 1), Value(int64_t(i))) << i;
  }
  EXPECT_EQ(store.Cell(17, 0), Value(int64_t{17}));
}

}  // namespace
}  // namespace data
