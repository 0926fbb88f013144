#pragma once
// Data-type mapping rules: per driver, how a column's data type becomes a field type, so
// that callers see the same field types on every database.
#include <string>
#include <vector>

#include "jovlib/data/FieldDef.h"
#include "jovlib/db/DataType.h"
#include "jovlib/db/drivers/Driver.h"

namespace db {

// Applies to columns of type Source whose precision, scale and size lie inside the
// given inclusive ranges; a range of {-1, -1} is no limit.
struct MapRule {
  struct Range {
    int Min = -1;
    int Max = -1;
    bool Contains(int v) const { return Min < 0 || (v >= Min && v <= Max); }
  };
  DataType Source = DataType::Unknown;
  Range Precision;
  Range Scale;
  Range Size;
  DataType Target = DataType::Unknown;

  bool Matches(const drivers::Column& c) const {
    return c.Type == Source && Precision.Contains(c.Precision) && Scale.Contains(c.Scale) &&
           Size.Contains(c.Size);
  }
};

using MapRules = std::vector<MapRule>;

// The rules of "FB", "Ora" and "PG"; none for any other driver.
MapRules MapRulesFor(const std::string& driver);

// The column's data type after the first matching rule (the type itself when none does).
DataType MappedType(const drivers::Column& column, const MapRules& rules);

// The field definition a result column gets.
data::FieldDef FieldDefFor(const drivers::Column& column, const MapRules& rules);

// Whether values of a column need converting for its field definition (the field type
// differs in form from the driver's own value, as an Oracle NUMBER(9) read as an integer).
bool NeedsConversion(const drivers::Column& column, const data::FieldDef& def);
// Converts a driver value to the form its field type holds.
void ConvertValue(data::Value& v, data::FieldType to);

}  // namespace db
