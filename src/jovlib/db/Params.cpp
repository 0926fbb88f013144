/*
 * Reads and binds statement parameters with the dataset field conversions under the default format
 * settings. Params keeps parameters in statement order and finds them by name case-insensitively,
 * and its Bind produces one driver parameter per entry in that order.
 */
#include "jovlib/db/Params.h"

#include "jovlib/data/FieldConvert.h"
#include "jovlib/db/DatabaseError.h"
#include "rtl/Strings.h"

namespace db {

std::string Param::AsString() const {
  // An untyped parameter is formatted as a Float field would format it.
  return data::ValueToString(value_, type_.value_or(data::FieldType::Float),
                             rtl::DefaultFormatSettings());
}

int64_t Param::AsLargeInt() const {
  return data::ValueToLargeInt(value_, rtl::DefaultFormatSettings());
}

double Param::AsFloat() const {
  return data::ValueToFloat(value_, rtl::DefaultFormatSettings());
}

drivers::BindParam Param::Bind() const {
  drivers::BindParam p{name_, value_, type_};
  // Without a type, the value goes to the driver unconverted.
  if (!type_) return p;
  data::FieldDef def;
  def.Name = name_;
  def.DataType = *type_;
  try {
    p.Value = data::ToFieldValue(value_, def, rtl::DefaultFormatSettings());
  } catch (const rtl::Exception& e) {
    // A conversion error comes back as a DatabaseError that names the parameter.
    throw DatabaseError("Parameter '" + name_ + "': " + e.what());
  }
  return p;
}

Param* Params::FindParam(std::string_view name) {
  for (auto& p : items_) {
    if (rtl::SameText(p.Name(), name)) return &p;
  }
  return nullptr;
}

Param& Params::ParamByName(std::string_view name) {
  if (Param* p = FindParam(name)) return *p;
  throw DatabaseError("Parameter '" + std::string(name) + "' not found");
}

void Params::Rebuild(const std::vector<std::string>& names) {
  std::vector<Param> items;
  items.reserve(names.size());
  for (const auto& name : names) {
    Param* old = FindParam(name);
    // A kept parameter is moved out of the old list with its value and type; a new name starts
    // null and untyped.
    items.push_back(old ? std::move(*old) : Param(name));
  }
  items_ = std::move(items);
}

std::vector<drivers::BindParam> Params::Bind() const {
  std::vector<drivers::BindParam> out;
  out.reserve(items_.size());
  for (const auto& p : items_) out.push_back(p.Bind());
  return out;
}

}  // namespace db
