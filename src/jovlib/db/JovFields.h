#pragma once
// The field classes of query results. Fields of the dataset model are not polymorphic,
// so these classes hold what the query's own field classes add, applied when a query
// builds its field definitions: TJovFloatField for currency columns (plain numbers, no
// currency symbol; sizes up to 32) and TJovBlobField for memo columns.
#include "jovlib/data/FieldDef.h"

namespace db {

enum class FieldClass { Standard, JovFloatField, JovBlobField };

// The class a query gives a field of this type.
FieldClass FieldClassFor(data::FieldType type);

class TJovFloatField {
 public:
  static constexpr int kMaxSize = 32;
  // Raises data::DataSetError "Invalid field size" above kMaxSize.
  static void CheckSize(int size);
};

class TJovBlobField {
 public:
  // Memo text: every memo-like column (an Oracle CLOB included) is a memo field.
  static data::FieldType FieldType(data::FieldType type) {
    return type == data::FieldType::Blob ? type : data::FieldType::Memo;
  }
};

// Applies the field class of `def` to it.
void ApplyFieldClass(data::FieldDef& def);

}  // namespace db
