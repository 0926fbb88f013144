#include "jovlib/data/RowStore.h"

#include <gtest/gtest.h>

#include <string>

namespace data {
namespace {

FieldDefs Defs() {
  return {{"T", FieldType::String},
          {"N", FieldType::LargeInt},
          {"F", FieldType::Float},
          {"B", FieldType::Boolean}};
}

// Every kind of value, a text past the short length field and a value of another kind
// than its column's come back as stored.
TEST(RowStoreTest, ValuesComeBackAsStored) {
  std::string big(0x1000000 + 5, 'x');
  big.back() = 'y';
  std::vector<Row> rows = {
      {std::string("abc"), int64_t{-7}, 1.5, true},
      {Value(), Value(), Value(), false},
      {big, int64_t{INT64_MIN}, -0.0, Value()},
      {std::string(), std::string("9"), int64_t{3}, std::string("t")},
  };
  std::vector<Row> expected = rows;
  RowStore store(Defs(), std::move(rows));
  ASSERT_EQ(store.Size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(store.At(i), expected[i]) << i;
}

// Texts replaced and deleted many times stay right while the store reclaims their space.
TEST(RowStoreTest, EditsInsertsAndDeletesKeepOtherRowsIntact) {
  RowStore store(Defs(), std::vector<Row>{});
  for (int i = 0; i < 200; ++i)
    store.InsertRow(store.Size(),
                    {std::string(100, char('a' + i % 26)), int64_t{i}, Value(), i % 2 == 0});
  for (int round = 0; round < 20; ++round)
    for (size_t i = 0; i < store.Size(); i += 3)
      store.UpdateRow(i, {std::to_string(round) + std::string(90, 'z'), int64_t(i), 0.5, Value()});
  store.InsertRow(1, {std::string("new"), Value(), Value(), Value()});
  store.DeleteRow(0);
  ASSERT_EQ(store.Size(), 200u);
  EXPECT_EQ(store.Cell(0, 0), Value(std::string("new")));
  EXPECT_EQ(store.Cell(1, 0), Value(std::string(100, 'b')));
  EXPECT_EQ(store.Cell(2, 0), Value(std::string(100, 'c')));
  EXPECT_EQ(store.Cell(3, 0), Value("19" + std::string(90, 'z')));
  EXPECT_EQ(store.Cell(3, 1), Value(int64_t{3}));
  EXPECT_EQ(store.Cell(199, 0), Value(std::string(100, 'r')));
  uint64_t before = store.Version();
  store.DeleteRow(5);
  EXPECT_NE(store.Version(), before);
}

}  // namespace
}  // namespace data
