/*
 * Checks, per driver, which field type a column ends with after its rules, and that values read
 * through a mapped field take the mapped form. Col builds a column named "C" with zero precision,
 * scale and size by default.
 */
#include "jovlib/db/MapRules.h"

#include <gtest/gtest.h>

namespace db {
namespace {

using data::FieldType;

drivers::Column Col(DataType type, int precision = 0, int scale = 0, int size = 0,
                    bool fixed = false) {
  drivers::Column c;
  c.Name = "C";
  c.Type = type;
  c.Precision = precision;
  c.Scale = scale;
  c.Size = size;
  c.FixedLength = fixed;
  return c;
}

TEST(MapRules, FieldTypesPerDriver) {
  struct Case {
    const char* driver;
    drivers::Column column;
    FieldType expected;
  };
  // Each case runs FieldDefFor with its driver's rules. "XX" has no rules, so its time stamp keeps
  // the default field type, and the FB columns without a rule (WideHMemo, Int64) show the defaults
  // too.
  const Case cases[] = {
      {"FB", Col(DataType::BCD, 18, 2), FieldType::Float},
      {"FB", Col(DataType::BCD, 18, 3), FieldType::Float},
      {"FB", Col(DataType::BCD, 18, 0), FieldType::Currency},  // outside the scale range 2-15
      {"FB", Col(DataType::FmtBCD, 18, 6), FieldType::Float},
      {"FB", Col(DataType::DateTimeStamp), FieldType::DateTime},
      {"FB", Col(DataType::Date), FieldType::Date},
      {"FB", Col(DataType::WideString, 0, 0, 5, true), FieldType::FixedChar},
      {"FB", Col(DataType::WideHMemo), FieldType::Memo},
      {"FB", Col(DataType::Int64), FieldType::LargeInt},
      {"PG", Col(DataType::BCD, 15, 2), FieldType::Currency},
      {"PG", Col(DataType::BCD, 15, 3), FieldType::Currency},
      {"PG", Col(DataType::FmtBCD, 30, 8), FieldType::Float},
      {"PG", Col(DataType::DateTimeStamp), FieldType::DateTime},
      {"PG", Col(DataType::WideMemo), FieldType::Memo},
      {"PG", Col(DataType::WideString, 0, 0, 20), FieldType::String},
      {"PG", Col(DataType::Int32), FieldType::Integer},
      {"Ora", Col(DataType::BCD, 9, 0, 0), FieldType::Integer},
      {"Ora", Col(DataType::BCD, 15, 2, 2), FieldType::Currency},
      {"Ora", Col(DataType::DateTime), FieldType::Date},
      {"Ora", Col(DataType::DateTimeStamp), FieldType::DateTime},
      {"XX", Col(DataType::DateTimeStamp), FieldType::DateTime},
  };
  for (const auto& c : cases) {
    // Puts the driver and column type of the failing case into the test output.
    SCOPED_TRACE(std::string(c.driver) + " " + DataTypeName(c.column.Type));
    EXPECT_EQ(FieldDefFor(c.column, MapRulesFor(c.driver)).DataType, c.expected);
  }
}

TEST(MapRules, ConvertedValuesTakeTheFieldTypesForm) {
  auto oraInt = Col(DataType::BCD, 9, 0, 0);
  auto def = FieldDefFor(oraInt, MapRulesFor("Ora"));
  // An Oracle BCD(9,0) maps to Integer, unlike its unmapped field type, so the double 42.0 must
  // become int64_t 42.
  ASSERT_TRUE(NeedsConversion(oraInt, def));
  data::Value v = 42.0;
  ConvertValue(v, def.DataType);
  EXPECT_EQ(std::get<int64_t>(v), 42);

  auto oraDate = Col(DataType::DateTime);
  def = FieldDefFor(oraDate, MapRulesFor("Ora"));
  // An Oracle DateTime maps to Date, so the time of day is cut off: 45000.75 becomes 45000.0.
  v = 45000.75;
  ConvertValue(v, def.DataType);
  EXPECT_EQ(std::get<double>(v), 45000.0);

  auto fbNumeric = Col(DataType::BCD, 18, 2);
  // Unmapped this column is Currency and mapped it is Float; both are numbers, so no conversion is
  // needed.
  EXPECT_FALSE(NeedsConversion(fbNumeric, FieldDefFor(fbNumeric, MapRulesFor("FB"))));
  auto fbStamp = Col(DataType::DateTimeStamp);
  // The unmapped and mapped field types are both DateTime, so the value passes through with its
  // date.
  EXPECT_FALSE(NeedsConversion(fbStamp, FieldDefFor(fbStamp, MapRulesFor("FB"))))
      << "a time stamp is read with its date";
}

}  // namespace
}  // namespace db
