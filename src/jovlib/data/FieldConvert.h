#pragma once
// Conversions between stored values and what a field is read or written as, with the
// run time's rules and regional settings. Failures raise rtl::EConvertError.
#include <cstdint>
#include <string>
#include <string_view>

#include "jovlib/data/FieldDef.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace data {

// Reading: a null gives "" or 0; `type` decides how a number turns into text.
std::string ValueToString(const Value& v, FieldType type, const rtl::FormatSettings& fs);
int64_t ValueToLargeInt(const Value& v, const rtl::FormatSettings& fs);
double ValueToFloat(const Value& v, const rtl::FormatSettings& fs);
rtl::TDateTime ValueToDateTime(const Value& v, const rtl::FormatSettings& fs);
// Text is true when it starts with T or Y (either case).
bool ValueToBoolean(const Value& v);

// Writing: the stored form of `def`'s type. Empty text makes a non-text field null; text
// longer than a String or FixedChar field's size is cut to it.
Value TextToField(std::string_view text, const FieldDef& def, const rtl::FormatSettings& fs);
Value ToFieldValue(const Value& v, const FieldDef& def, const rtl::FormatSettings& fs);

double RoundCurrency(double v);

}  // namespace data
