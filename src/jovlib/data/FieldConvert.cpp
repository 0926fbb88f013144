/*
 * Converts between the Value variant (index 0 null, then string, int64, double, bool) and the
 * field types. The ValueTo functions read any stored value as one type, while TextToField and
 * ToFieldValue shape a value for storing in a given FieldDef. Storing rounds doubles to integers
 * half to even, keeps Integer fields inside 32 bits, rounds currency to four decimals, trims dates
 * and times to their part and cuts text to the field's size. Conversion failures raised here use
 * rtl::EConvertError with the wording "'text' is not a valid ...".
 */
#include "jovlib/data/FieldConvert.h"

#include <cmath>
#include <limits>

#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace data {

namespace {

// Builds the message and throws; the field name is added only when a definition is passed.
[[noreturn]] void Invalid(std::string_view text, const char* what, const FieldDef* def) {
  std::string msg = "'" + std::string(text) + "' is not a valid " + what;
  if (def) msg += " for field '" + def->Name + "'";
  throw rtl::EConvertError(msg);
}

std::string NumberToText(double v, FieldType type, const rtl::FormatSettings& fs) {
  switch (type) {
    case FieldType::Date:
      return rtl::DateToStr(v, fs);
    case FieldType::Time:
      return rtl::TimeToStr(v, fs);
    case FieldType::DateTime:
      return rtl::DateTimeToStr(v, fs);
    default:
      return rtl::FloatToStr(v, fs);
  }
}

// Round half to even, as the run time's Round.
int64_t RoundToInt(double v, std::string_view text, const FieldDef* def) {
  // nearbyint in the default rounding mode rounds half to even: 2.5 becomes 2 and 3.5 becomes 4.
  double r = std::nearbyint(v);
  // The bounds are the int64 range. The test is written negated so that a NaN, which fails every
  // comparison, is refused too.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    Invalid(text, "integer value", def);
  return static_cast<int64_t>(r);
}

int64_t CheckRange(int64_t v, const FieldDef& def) {
  // Only Integer fields are bounded to 32 bits. For example, 3000000000 raises for an Integer
  // field but passes for LargeInt.
  if (def.DataType == FieldType::Integer &&
      (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()))
    Invalid(rtl::IntToStr(v), "integer value", &def);
  return v;
}

std::string CutToSize(std::string_view text, const FieldDef& def) {
  bool sized = def.DataType == FieldType::String || def.DataType == FieldType::FixedChar;
  // The byte size is checked first, so rtl::Length runs only for text long enough to be over. With
  // Size 10, a twelve-character text keeps its first ten.
  if (sized && def.Size > 0 && static_cast<int>(text.size()) > def.Size &&
      rtl::Length(text) > def.Size)
    return rtl::LeftStr(text, def.Size);
  return std::string(text);
}

// A date keeps the day, a time the time of day.
double DatePart(double v, FieldType type) {
  if (type == FieldType::Date) return rtl::DateOf(v);
  if (type == FieldType::Time) return rtl::TimeOf(v);
  return v;
}

Value NumberToField(double v, const FieldDef& def, const rtl::FormatSettings& fs) {
  switch (def.DataType) {
    case FieldType::Integer:
    case FieldType::LargeInt:
      return CheckRange(RoundToInt(v, rtl::FloatToStr(v, fs), &def), def);
    case FieldType::Float:
      return v;
    case FieldType::Currency:
      return RoundCurrency(v);
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
      return DatePart(v, def.DataType);
    case FieldType::Boolean:
      // Any nonzero number, for example 0.5, stores true.
      return v != 0;
    default:
      // The remaining types, text ones included, receive the number as FloatToStr text, cut to
      // size.
      return CutToSize(rtl::FloatToStr(v, fs), def);
  }
}

Value BooleanText(std::string_view text, const FieldDef& def) {
  // Accepts any case-insensitive prefix of "False" or "True", such as "t" or "FAL". Empty text
  // never gets here from TextToField.
  for (bool b : {false, true}) {
    std::string_view name = b ? "True" : "False";
    if (text.size() <= name.size() && rtl::SameText(text, name.substr(0, text.size()))) return b;
  }
  Invalid(text, "boolean value", &def);
}

}  // namespace

double RoundCurrency(double v) {
  return rtl::RoundTo(v, 4);
}

std::string ValueToString(const Value& v, FieldType type, const rtl::FormatSettings& fs) {
  switch (v.index()) {
    case 1:
      return std::get<std::string>(v);
    case 2:
      // An integer held by a date or time field is shown in that field's date or time format.
      if (IsDateTimeType(type))
        return NumberToText(static_cast<double>(std::get<int64_t>(v)), type, fs);
      return rtl::IntToStr(std::get<int64_t>(v));
    case 3:
      return NumberToText(std::get<double>(v), type, fs);
    case 4:
      return std::get<bool>(v) ? "True" : "False";
    default:
      return {};
  }
}

int64_t ValueToLargeInt(const Value& v, const rtl::FormatSettings&) {
  switch (v.index()) {
    case 1: {
      long long r;
      const std::string& s = std::get<std::string>(v);
      if (!rtl::TryStrToInt64(s, r)) Invalid(s, "integer value", nullptr);
      return r;
    }
    case 2:
      return std::get<int64_t>(v);
    case 3:
      return RoundToInt(std::get<double>(v), "", nullptr);
    case 4:
      return std::get<bool>(v) ? 1 : 0;
    default:
      return 0;
  }
}

double ValueToFloat(const Value& v, const rtl::FormatSettings& fs) {
  switch (v.index()) {
    case 1: {
      double r;
      const std::string& s = std::get<std::string>(v);
      if (!rtl::TryStrToFloat(s, r, fs)) Invalid(s, "floating point value", nullptr);
      return r;
    }
    case 2:
      return static_cast<double>(std::get<int64_t>(v));
    case 3:
      return std::get<double>(v);
    case 4:
      return std::get<bool>(v) ? 1 : 0;
    default:
      return 0;
  }
}

rtl::TDateTime ValueToDateTime(const Value& v, const rtl::FormatSettings& fs) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    rtl::TDateTime r;
    if (!rtl::TryStrToDateTime(*s, r, fs)) Invalid(*s, "date and time", nullptr);
    return r;
  }
  // Non-text values go through ValueToFloat, so a null reads as 0 and true as 1.
  return ValueToFloat(v, fs);
}

bool ValueToBoolean(const Value& v) {
  switch (v.index()) {
    case 1: {
      const std::string& s = std::get<std::string>(v);
      // Only the first character counts: "yes" and "True" read true, while "1" and "" read false.
      return !s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'Y' || s[0] == 'y');
    }
    case 2:
      return std::get<int64_t>(v) != 0;
    case 3:
      return std::get<double>(v) != 0;
    case 4:
      return std::get<bool>(v);
    default:
      return false;
  }
}

Value TextToField(std::string_view text, const FieldDef& def, const rtl::FormatSettings& fs) {
  // Text fields take any text as is, cut to size. For other types, empty text means null.
  if (IsTextType(def.DataType)) return CutToSize(text, def);
  if (text.empty()) return {};
  switch (def.DataType) {
    case FieldType::Integer:
    case FieldType::LargeInt: {
      long long r;
      if (!rtl::TryStrToInt64(text, r)) Invalid(text, "integer value", &def);
      return CheckRange(r, def);
    }
    case FieldType::Float:
    case FieldType::Currency: {
      double r;
      if (!rtl::TryStrToFloat(text, r, fs)) Invalid(text, "floating point value", &def);
      // Parsed numbers still pass through NumberToField, so a Currency field gets 4-decimal
      // rounding.
      return NumberToField(r, def, fs);
    }
    case FieldType::Date:
      return rtl::StrToDate(text, fs);
    case FieldType::Time: {
      rtl::TDateTime r;
      if (!rtl::TryStrToTime(text, r, fs)) Invalid(text, "time", nullptr);
      return r;
    }
    case FieldType::DateTime:
      return rtl::StrToDateTime(text, fs);
    default:
      // Types not listed above, Boolean among them, are parsed as Boolean prefixes.
      return BooleanText(text, def);
  }
}

Value ToFieldValue(const Value& v, const FieldDef& def, const rtl::FormatSettings& fs) {
  switch (v.index()) {
    case 1:
      return TextToField(std::get<std::string>(v), def, fs);
    case 2: {
      int64_t i = std::get<int64_t>(v);
      // Integers keep their full precision into integer fields instead of passing through double.
      if (def.DataType == FieldType::Integer || def.DataType == FieldType::LargeInt)
        return CheckRange(i, def);
      if (IsTextType(def.DataType)) return CutToSize(rtl::IntToStr(i), def);
      return NumberToField(static_cast<double>(i), def, fs);
    }
    case 3:
      return NumberToField(std::get<double>(v), def, fs);
    case 4:
      if (IsTextType(def.DataType)) return CutToSize(ValueToString(v, def.DataType, fs), def);
      if (def.DataType == FieldType::Boolean) return v;
      // false and true become 0 and 1 and are then stored as numbers of the field's type.
      return NumberToField(std::get<bool>(v) ? 1 : 0, def, fs);
    default:
      return {};
  }
}

}  // namespace data
