/*
 * Checks that a parameter converts its value to a type set beforehand, that the first setter fixes
 * the type of an untyped parameter, and that Rebuild keeps values by name.
 */
#include "jovlib/db/Params.h"

#include <gtest/gtest.h>

#include "jovlib/db/DatabaseError.h"
#include "rtl/DateTime.h"

namespace db {
namespace {

using data::FieldType;

TEST(Params, ATypedParameterConvertsWhatItIsGiven) {
  struct Case {
    FieldType type;
    data::Value given;
    data::Value bound;
  };
  // Per these cases, Currency keeps four decimals (1234,56789 binds as 1234.5679), and empty text
  // binds as null for Integer but stays empty for String.
  const Case cases[] = {
      {FieldType::Float, std::string("12,5"), 12.5},
      {FieldType::Currency, std::string("1234,56789"), 1234.5679},
      {FieldType::Integer, std::string("42"), int64_t{42}},
      {FieldType::Integer, std::string(""), {}},
      {FieldType::Date, std::string("31/12/2020"), rtl::EncodeDate(2020, 12, 31)},
      {FieldType::String, int64_t{7}, std::string("7")},
      {FieldType::String, std::string(""), std::string("")},
      {FieldType::LargeInt, 3.0, int64_t{3}},
  };
  for (const auto& c : cases) {
    Param p("P");
    p.SetDataType(c.type);
    // Text goes through SetAsString, so the setter's String type would show up if it overrode the
    // preset type.
    if (const auto* s = std::get_if<std::string>(&c.given)) {
      p.SetAsString(*s);
    } else {
      p.SetValue(c.given);
    }
    auto bound = p.Bind();
    EXPECT_EQ(bound.Value, c.bound) << static_cast<int>(c.type);
    EXPECT_EQ(bound.Type, c.type) << "the setter keeps the type given beforehand";
  }
}

TEST(Params, AnUntypedParameterTakesTheTypeOfItsFirstValue) {
  Param p("D");
  p.SetAsDateTime(rtl::EncodeDate(2021, 1, 2) + 0.5);
  EXPECT_EQ(p.DataType(), FieldType::DateTime);
  p.SetAsString("x");
  // The later string setter leaves DateTime in place, so Bind must convert "x" to a date-time, and
  // that conversion fails.
  EXPECT_EQ(p.DataType(), FieldType::DateTime);
  EXPECT_THROW(p.Bind(), DatabaseError);
}

TEST(Params, RebuildKeepsValuesOfNamesThatStay) {
  Params params;
  params.Rebuild({"A", "B"});
  // Lower-case "a" finds "A". After the second Rebuild, "C" is new and null, "A" moves to index 1
  // with its value, and "B" is gone.
  params.ParamByName("a").SetAsInteger(1);
  params.ParamByName("B").SetAsString("b");
  params.Rebuild({"C", "A"});
  ASSERT_EQ(params.Count(), 2);
  EXPECT_EQ(params[0].Name(), "C");
  EXPECT_TRUE(params[0].IsNull());
  EXPECT_EQ(params[1].AsInteger(), 1);
  EXPECT_EQ(params.FindParam("B"), nullptr);
  EXPECT_THROW(params.ParamByName("B"), DatabaseError);
}

}  // namespace
}  // namespace db
