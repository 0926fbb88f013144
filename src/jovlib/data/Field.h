#pragma once
// One column of a dataset, read and written through the current row.
#include <cstdint>
#include <string>
#include <string_view>

#include "jovlib/data/FieldDef.h"
#include "rtl/DateTime.h"

namespace data {

class DataSet;

// Reads convert with the process's regional settings (rtl::DefaultFormatSettings): a null
// reads as "" or 0; numbers become text in general format, dates by the short date format,
// date-times without the time at midnight, times by the long time format, Booleans as
// "True"/"False". Writes need the dataset in edit or insert state; text written to a
// numeric, date or Boolean field is converted and raises rtl::EConvertError when it is
// not one; empty text written to such a field makes it null.
// A Field belongs to its dataset and stays valid while the dataset has a column at its
// position (a reload with fewer columns ends the ones beyond).
class Field {
 public:
  Field(DataSet& owner, int index) : owner_(owner), index_(index) {}
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  const FieldDef& Def() const;
  const std::string& FieldName() const { return Def().Name; }
  FieldType DataType() const { return Def().DataType; }
  int Size() const { return Def().Size; }
  int Index() const { return index_; }
  DataSet& Owner() const { return owner_; }

  // The stored value of the current row.
  const data::Value& Value() const;
  bool IsNull() const { return data::IsNull(Value()); }

  std::string AsString() const;
  int AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  double AsCurrency() const;  // rounded to 4 decimals
  rtl::TDateTime AsDateTime() const;
  bool AsBoolean() const;

  void SetAsString(std::string_view v);
  void SetAsInteger(int v) { SetAsLargeInt(v); }
  void SetAsLargeInt(int64_t v);
  void SetAsFloat(double v);
  void SetAsCurrency(double v);
  void SetAsDateTime(rtl::TDateTime v);
  void SetAsBoolean(bool v);
  // Stores any value converted to this field's type (a null clears the field).
  void SetValue(const data::Value& v);
  void Clear();

  // FormatFloat patterns for showing and editing a number; the dataset drops them when it
  // loads new rows (fields are made anew for each result).
  const std::string& DisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(std::string f) { displayFormat_ = std::move(f); }
  const std::string& EditFormat() const { return editFormat_; }
  void SetEditFormat(std::string f) { editFormat_ = std::move(f); }
  // A value of this field as shown (`edit`: as edited): with the format when the field is
  // a Float or Currency one, the format is set and the value is a number; else AsString's.
  std::string FormatText(const data::Value& v, bool edit = false) const;

 private:
  void Store(data::Value v);

  DataSet& owner_;
  int index_;
  std::string displayFormat_;
  std::string editFormat_;
};

}  // namespace data
