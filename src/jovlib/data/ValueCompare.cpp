/*
 * Orders Values: nulls first, two texts through CompareTexts, two 64-bit integers exactly, other
 * pairs as doubles when both convert, and the rest as text. Texts may drop trailing spaces and be
 * compared in upper case through AnsiUpperCase; every comparison returns -1, 0 or 1.
 */
#include "jovlib/data/ValueCompare.h"

#include <string>

#include "rtl/Strings.h"

namespace data {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  size_t n = s.find_last_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : s.substr(0, n + 1);
}

template <typename T>
int Sign(T a, T b) {
  // Uses only operator<, so a NaN on either side compares equal to anything.
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool AsNumber(const Value& v, double& out) {
  switch (v.index()) {
    case 1:
      return rtl::TryStrToFloat(std::get<std::string>(v), out);
    case 2:
      out = static_cast<double>(std::get<int64_t>(v));
      return true;
    case 3:
      out = std::get<double>(v);
      return true;
    case 4:
      out = std::get<bool>(v) ? 1 : 0;
      return true;
    default:
      return false;
  }
}

std::string AsText(const Value& v) {
  switch (v.index()) {
    case 1:
      return std::get<std::string>(v);
    case 2:
      return rtl::IntToStr(std::get<int64_t>(v));
    case 3:
      return rtl::FloatToStr(std::get<double>(v));
    case 4:
      return std::get<bool>(v) ? "True" : "False";
    default:
      return {};
  }
}

}  // namespace

int CompareTexts(std::string_view a, std::string_view b, CompareOptions options) {
  if (options.IgnoreTrailingBlanks) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
  }
  if (options.CaseInsensitive) return Sign(rtl::AnsiUpperCase(a), rtl::AnsiUpperCase(b));
  return Sign(a, b);
}

bool StartsWithText(std::string_view s, std::string_view prefix, bool caseInsensitive) {
  if (!caseInsensitive) return s.substr(0, prefix.size()) == prefix;
  std::string us = rtl::AnsiUpperCase(s), up = rtl::AnsiUpperCase(prefix);
  return us.compare(0, up.size(), up) == 0;
}

int CompareValues(const Value& a, const Value& b, CompareOptions options) {
  bool an = IsNull(a), bn = IsNull(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  const auto* as = std::get_if<std::string>(&a);
  const auto* bs = std::get_if<std::string>(&b);
  if (as && bs) return CompareTexts(*as, *bs, options);
  // Checked before the double path because integers above 2^53 round as doubles: 2^53 and 2^53+1
  // would otherwise compare equal.
  if (a.index() == 2 && b.index() == 2) return Sign(std::get<int64_t>(a), std::get<int64_t>(b));
  double x, y;
  if (AsNumber(a, x) && AsNumber(b, y)) return Sign(x, y);
  // Reached when a text does not parse as a number: "abc" against 5 compares "abc" with "5", and a
  // Boolean on the other side becomes "True" or "False".
  return CompareTexts(AsText(a), AsText(b), options);
}

}  // namespace data
