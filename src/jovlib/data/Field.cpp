/*
 * Field methods hold no value of their own. Reads fetch the owner's current-row value through
 * CurrentValue and convert it with the FieldConvert functions. Writes convert first and hand the
 * result to the owner's SetCurrentValue. Every conversion uses the process default format
 * settings.
 */
#include "jovlib/data/Field.h"

#include <limits>

#include "jovlib/data/DataSet.h"
#include "jovlib/data/FieldConvert.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace data {

namespace {

// The single source of format settings for every read and write below.
const rtl::FormatSettings& Settings() {
  return rtl::DefaultFormatSettings();
}

}  // namespace

const FieldDef& Field::Def() const {
  return owner_.FieldDefs()[index_];
}

const data::Value& Field::Value() const {
  return owner_.CurrentValue(index_);
}

std::string Field::FormatText(const data::Value& v, bool edit) const {
  const std::string& formato = edit ? editFormat_ : displayFormat_;
  FieldType t = DataType();
  // An integer stored in a Float field is not a double, so it skips the format and goes through
  // ValueToString.
  if (!formato.empty() && (t == FieldType::Float || t == FieldType::Currency))
    if (const double* d = std::get_if<double>(&v)) return rtl::FormatFloat(formato, *d, Settings());
  return ValueToString(v, t, Settings());
}

std::string Field::AsString() const {
  return ValueToString(Value(), DataType(), Settings());
}

int Field::AsInteger() const {
  int64_t v = AsLargeInt();
  // AsLargeInt converts first. For example, 3000000000 exceeds int and raises EConvertError naming
  // the field instead of being truncated.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw rtl::EConvertError("'" + rtl::IntToStr(v) + "' is not a valid integer value for field '" +
                             FieldName() + "'");
  return static_cast<int>(v);
}

int64_t Field::AsLargeInt() const {
  return ValueToLargeInt(Value(), Settings());
}

double Field::AsFloat() const {
  return ValueToFloat(Value(), Settings());
}

double Field::AsCurrency() const {
  return RoundCurrency(AsFloat());
}

rtl::TDateTime Field::AsDateTime() const {
  return ValueToDateTime(Value(), Settings());
}

bool Field::AsBoolean() const {
  return ValueToBoolean(Value());
}

void Field::SetAsString(std::string_view v) {
  // Text goes straight to TextToField, so a text field cuts it to Size and empty text makes a
  // numeric field null.
  Store(TextToField(v, Def(), Settings()));
}

void Field::SetAsLargeInt(int64_t v) {
  SetValue(data::Value(v));
}

void Field::SetAsFloat(double v) {
  SetValue(data::Value(v));
}

void Field::SetAsCurrency(double v) {
  SetValue(data::Value(RoundCurrency(v)));
}

void Field::SetAsDateTime(rtl::TDateTime v) {
  // For a text field the date is written as DateTimeToStr text, then cut to the field's size like
  // any string.
  if (IsTextType(DataType()))
    Store(TextToField(rtl::DateTimeToStr(v, Settings()), Def(), Settings()));
  else
    SetValue(data::Value(v));
}

void Field::SetAsBoolean(bool v) {
  SetValue(data::Value(v));
}

void Field::SetValue(const data::Value& v) {
  Store(ToFieldValue(v, Def(), Settings()));
}

void Field::Clear() {
  Store(data::Value());
}

void Field::Store(data::Value v) {
  owner_.SetCurrentValue(index_, std::move(v));
}

}  // namespace data
