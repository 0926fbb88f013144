#pragma once
// A column's type as the driver reports it, before the connection's mapping rules turn
// it into a field type. The names follow the data-type names the mapping rules use.
#include "jovlib/data/FieldDef.h"

namespace db {

enum class DataType {
  Unknown,
  Boolean,
  Int16,
  Int32,
  Int64,
  Single,
  Double,
  Currency,
  BCD,     // fixed point, precision up to 18 and scale up to 4
  FmtBCD,  // fixed point beyond that
  Date,
  Time,
  DateTime,
  DateTimeStamp,
  AnsiString,
  WideString,
  Memo,
  WideMemo,
  HMemo,
  WideHMemo,
  Blob,
};

const char* DataTypeName(DataType t);

// The field type a column of this data type gets when no mapping rule applies.
// fixedLength marks CHAR(n) columns.
data::FieldType DefaultFieldType(DataType t, bool fixedLength);

// Fixed-point columns above these limits are FmtBCD rather than BCD.
inline constexpr int kMaxBcdPrecision = 18;
inline constexpr int kMaxBcdScale = 4;

inline DataType FixedPointType(int precision, int scale) {
  return precision <= kMaxBcdPrecision && scale <= kMaxBcdScale ? DataType::BCD : DataType::FmtBCD;
}

}  // namespace db
