/*
 * Turns a driver's column description into a field definition. MapRulesFor picks the driver's rule
 * list, MappedType takes the target of the first rule whose ranges match, and FieldDefFor builds
 * the field from that type. NeedsConversion compares the unmapped field type with the mapped one,
 * and ConvertValue reshapes a driver value into the mapped form.
 */
#include "jovlib/db/MapRules.h"

#include <cmath>

namespace db {

namespace {

using Range = MapRule::Range;
// Both bounds are -1, so Contains accepts every value.
constexpr Range kAny{};

MapRule Rule(DataType source, DataType target) {
  return {source, kAny, kAny, kAny, target};
}

// A date-time stamp keeps its date and its time: mapping it to a bare time, as the rule
// sets were first written, would drop the date of every TIMESTAMP column.
MapRules FirebirdRules() {
  // A BCD(18,0) column fails the scale range 2-15, so it keeps its own type.
  return {
      {DataType::BCD, {2, 21}, {2, 15}, kAny, DataType::Double},
      {DataType::FmtBCD, {2, 21}, {2, 15}, kAny, DataType::Double},
      Rule(DataType::DateTimeStamp, DataType::DateTime),
  };
}

MapRules OracleRules() {
  // Order matters. A BCD(9,0) column of size 0 fails the first rule's scale range 2-4 and lands on
  // the Int32 rule, while BCD(15,2) of size 2 stops at the first rule as Currency.
  return {
      {DataType::BCD, {0, 18}, {2, 4}, {2, 8}, DataType::Currency},
      {DataType::FmtBCD, {0, 38}, {0, 38}, {2, 8}, DataType::Double},
      {DataType::BCD, {0, 9}, {0, 0}, {0, 0}, DataType::Int32},
      Rule(DataType::DateTime, DataType::Date),
      Rule(DataType::DateTimeStamp, DataType::DateTime),
      Rule(DataType::WideHMemo, DataType::HMemo),
  };
}

MapRules PostgresRules() {
  // These rules have no ranges, so every BCD column becomes Currency whatever its scale.
  return {
      Rule(DataType::BCD, DataType::Currency),
      Rule(DataType::FmtBCD, DataType::Double),
      Rule(DataType::DateTime, DataType::Date),
      Rule(DataType::DateTimeStamp, DataType::DateTime),
      Rule(DataType::WideMemo, DataType::Memo),
      Rule(DataType::WideHMemo, DataType::HMemo),
      Rule(DataType::WideString, DataType::AnsiString),
  };
}

bool IsText(data::FieldType t) {
  return t == data::FieldType::String || t == data::FieldType::FixedChar;
}

}  // namespace

MapRules MapRulesFor(const std::string& driver) {
  if (driver == "FB") return FirebirdRules();
  if (driver == "Ora") return OracleRules();
  if (driver == "PG") return PostgresRules();
  return {};
}

DataType MappedType(const drivers::Column& column, const MapRules& rules) {
  for (const auto& rule : rules) {
    if (rule.Matches(column)) return rule.Target;
  }
  return column.Type;
}

data::FieldDef FieldDefFor(const drivers::Column& column, const MapRules& rules) {
  data::FieldDef def;
  def.Name = column.Name;
  def.DataType = DefaultFieldType(MappedType(column, rules), column.FixedLength);
  // Only String and FixedChar fields carry a size; every other field gets 0.
  def.Size = IsText(def.DataType) ? column.Size : 0;
  def.Precision = column.Precision;
  def.Scale = column.Scale;
  def.Required = column.Required;
  return def;
}

bool NeedsConversion(const drivers::Column& column, const data::FieldDef& def) {
  using data::FieldType;
  // This is the field type the column would have without any rule.
  FieldType natural = DefaultFieldType(column.Type, column.FixedLength);
  auto isInt = [](FieldType t) { return t == FieldType::Integer || t == FieldType::LargeInt; };
  auto isNum = [](FieldType t) { return t == FieldType::Float || t == FieldType::Currency; };
  if (natural == def.DataType || (isInt(natural) && isInt(def.DataType)) ||
      (isNum(natural) && isNum(def.DataType))) {
    return false;
  }
  // Pairs of the same shape (both integer kinds, or both Float/Currency) and pairs of text types
  // take the driver value as it is.
  return !(data::IsTextType(natural) && data::IsTextType(def.DataType));
}

void ConvertValue(data::Value& v, data::FieldType to) {
  using data::FieldType;
  if (const auto* d = std::get_if<double>(&v)) {
    switch (to) {
      case FieldType::Integer:
      case FieldType::LargeInt:
        // llround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
        v = static_cast<int64_t>(std::llround(*d));
        break;
      case FieldType::Date:
        v = std::trunc(*d);
        break;
      case FieldType::Time:
        // Keeps only the fraction, made positive: for -1.25, trunc gives -1, the difference is
        // -0.25, and the result is 0.25.
        v = std::fabs(*d - std::trunc(*d));
        break;
      default:
        break;
    }
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    if (to == FieldType::Float || to == FieldType::Currency) v = static_cast<double>(*i);
  }
}

}  // namespace db
