#include "jovlib/data/ColumnStore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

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

}  // namespace
}  // namespace data
