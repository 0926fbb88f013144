#pragma once
// A statement's parameters: one per distinct :NAME marker, found again whenever the
// statement text changes (values of names that stay are kept). A value's setter gives
// the parameter its type only when it has none yet, so a parameter typed beforehand
// (from the column it fills) converts what it is given to that type when bound.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jovlib/data/FieldDef.h"
#include "jovlib/db/drivers/Driver.h"
#include "rtl/DateTime.h"

namespace db {

class Param {
 public:
  explicit Param(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  std::optional<data::FieldType> DataType() const { return type_; }
  void SetDataType(data::FieldType t) { type_ = t; }

  const data::Value& Value() const { return value_; }
  bool IsNull() const { return data::IsNull(value_); }
  void Clear() { value_ = {}; }

  void SetAsString(std::string_view v) { Set(std::string(v), data::FieldType::String); }
  void SetAsMemo(std::string_view v) { Set(std::string(v), data::FieldType::Memo); }
  void SetAsBlob(std::string_view v) { Set(std::string(v), data::FieldType::Blob); }
  void SetAsInteger(int v) { Set(int64_t{v}, data::FieldType::Integer); }
  void SetAsLargeInt(int64_t v) { Set(v, data::FieldType::LargeInt); }
  void SetAsFloat(double v) { Set(v, data::FieldType::Float); }
  void SetAsCurrency(double v) { Set(v, data::FieldType::Currency); }
  void SetAsDate(rtl::TDateTime v) { Set(v, data::FieldType::Date); }
  void SetAsTime(rtl::TDateTime v) { Set(v, data::FieldType::Time); }
  void SetAsDateTime(rtl::TDateTime v) { Set(v, data::FieldType::DateTime); }
  void SetAsBoolean(bool v) { Set(v, data::FieldType::Boolean); }
  // A value as a dataset field holds it (a double is a number unless typed otherwise).
  void SetValue(const data::Value& v) { value_ = v; }

  // Read with the dataset fields' conversions.
  std::string AsString() const;
  int64_t AsLargeInt() const;
  int AsInteger() const { return static_cast<int>(AsLargeInt()); }
  double AsFloat() const;
  rtl::TDateTime AsDateTime() const { return AsFloat(); }

  // The value as the driver gets it: converted to the parameter's type, when it has one,
  // as a dataset field of that type would store it (empty text becomes null for non-text
  // types). Raises DatabaseError when it cannot.
  drivers::BindParam Bind() const;

 private:
  void Set(data::Value v, data::FieldType t) {
    value_ = std::move(v);
    if (!type_) type_ = t;
  }

  std::string name_;
  std::optional<data::FieldType> type_;
  data::Value value_;
};

class Params {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  Param& operator[](int i) { return items_.at(static_cast<size_t>(i)); }
  const Param& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }

  // Case-insensitive; ParamByName raises DatabaseError "Parameter 'X' not found".
  Param* FindParam(std::string_view name);
  Param& ParamByName(std::string_view name);

  void Clear() { items_.clear(); }
  // Every value back to null; names and types stay (a statement run again with new values).
  void ClearValues() {
    for (Param& p : items_) p.Clear();
  }
  // The parameters of these names, in this order; existing ones keep value and type.
  void Rebuild(const std::vector<std::string>& names);
  std::vector<drivers::BindParam> Bind() const;

 private:
  std::vector<Param> items_;
};

}  // namespace db
