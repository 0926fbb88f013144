/*
 * Maps each DataType to a display name and to the field type a column gets without a mapping rule.
 * DefaultFieldType folds Int16 and Int32 into Integer, Single, Double and FmtBCD into Float, BCD
 * into Currency, the four memo kinds into Memo and DateTimeStamp into DateTime.
 */
#include "jovlib/db/DataType.h"

namespace db {

const char* DataTypeName(DataType t) {
  switch (t) {
    case DataType::Unknown:
      return "Unknown";
    case DataType::Boolean:
      return "Boolean";
    case DataType::Int16:
      return "Int16";
    case DataType::Int32:
      return "Int32";
    case DataType::Int64:
      return "Int64";
    case DataType::Single:
      return "Single";
    case DataType::Double:
      return "Double";
    case DataType::Currency:
      return "Currency";
    case DataType::BCD:
      return "BCD";
    case DataType::FmtBCD:
      return "FmtBCD";
    case DataType::Date:
      return "Date";
    case DataType::Time:
      return "Time";
    case DataType::DateTime:
      return "DateTime";
    case DataType::DateTimeStamp:
      return "DateTimeStamp";
    case DataType::AnsiString:
      return "AnsiString";
    case DataType::WideString:
      return "WideString";
    case DataType::Memo:
      return "Memo";
    case DataType::WideMemo:
      return "WideMemo";
    case DataType::HMemo:
      return "HMemo";
    case DataType::WideHMemo:
      return "WideHMemo";
    case DataType::Blob:
      return "Blob";
  }
  // Reached only for a value that matches no enumerator, such as one cast from an out-of-range
  // integer.
  return "?";
}

data::FieldType DefaultFieldType(DataType t, bool fixedLength) {
  using data::FieldType;
  switch (t) {
    case DataType::Boolean:
      return FieldType::Boolean;
    case DataType::Int16:
    case DataType::Int32:
      return FieldType::Integer;
    case DataType::Int64:
      return FieldType::LargeInt;
    case DataType::Single:
    case DataType::Double:
    // FmtBCD, which FixedPointType returns for precision above 18 or scale above 4, maps to Float,
    // while BCD maps to Currency.
    case DataType::FmtBCD:
      return FieldType::Float;
    case DataType::Currency:
    case DataType::BCD:
      return FieldType::Currency;
    case DataType::Date:
      return FieldType::Date;
    case DataType::Time:
      return FieldType::Time;
    case DataType::DateTime:
    case DataType::DateTimeStamp:
      return FieldType::DateTime;
    case DataType::Memo:
    case DataType::WideMemo:
    case DataType::HMemo:
    case DataType::WideHMemo:
      return FieldType::Memo;
    case DataType::Blob:
      return FieldType::Blob;
    case DataType::Unknown:
    case DataType::AnsiString:
    case DataType::WideString:
      // Unknown and the two string types break out to the shared return below.
      break;
  }
  // fixedLength matters only for types that reach here: (WideString, true) gives FixedChar, while
  // (Memo, true) still gives Memo.
  return fixedLength ? FieldType::FixedChar : FieldType::String;
}

}  // namespace db
