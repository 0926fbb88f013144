#pragma once
// The field model shared by query results and in-memory client datasets.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace data {

enum class FieldType {
  String,     // variable text (VARCHAR)
  FixedChar,  // CHAR(n): padding kept
  Integer,    // 32-bit
  LargeInt,   // 64-bit
  Float,      // double
  Currency,   // fixed point with up to 4 decimals, held as double
  Date,
  Time,
  DateTime,
  Memo,     // text blob
  Blob,     // binary blob
  Boolean,
};

struct FieldDef {
  std::string Name;
  FieldType DataType = FieldType::String;
  int Size = 0;       // characters for text types
  int Precision = 0;  // numeric precision
  int Scale = 0;      // numeric scale
  bool Required = false;
};

using FieldDefs = std::vector<FieldDef>;

// One stored value. Null is monostate. Text types hold std::string (UTF-8; Blob holds
// bytes); Integer and LargeInt hold int64_t; Float and Currency hold double; Date, Time
// and DateTime hold a TDateTime (double); Boolean holds bool.
using Value = std::variant<std::monostate, std::string, int64_t, double, bool>;
using Row = std::vector<Value>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace data

namespace data {

// Types whose values are held as text.
inline bool IsTextType(FieldType t) {
  return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo ||
         t == FieldType::Blob;
}
inline bool IsDateTimeType(FieldType t) {
  return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

}  // namespace data
