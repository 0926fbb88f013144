/*
 * Maps a column's data type to a field class, then applies that class to a field definition.
 * Currency columns have their size checked against TJovFloatField::kMaxSize, Memo columns take
 * their type from TJovBlobField, and every other type passes unchanged.
 */
#include "jovlib/db/JovFields.h"

#include "jovlib/data/DataSetError.h"

namespace db {

FieldClass FieldClassFor(data::FieldType type) {
  switch (type) {
    case data::FieldType::Currency:
      return FieldClass::JovFloatField;
    case data::FieldType::Memo:
      return FieldClass::JovBlobField;
    default:
      return FieldClass::Standard;
  }
}

void TJovFloatField::CheckSize(int size) {
  // A size of exactly 32 passes; 33 raises.
  if (size > kMaxSize) throw data::DataSetError("Invalid field size");
}

void ApplyFieldClass(data::FieldDef& def) {
  switch (FieldClassFor(def.DataType)) {
    case FieldClass::JovFloatField:
      TJovFloatField::CheckSize(def.Size);
      break;
    case FieldClass::JovBlobField:
      // The input here is always Memo, since only Memo maps to this class, and FieldType keeps
      // only Blob as it is. The type therefore stays Memo.
      def.DataType = TJovBlobField::FieldType(def.DataType);
      break;
    case FieldClass::Standard:
      break;
  }
}

}  // namespace db
