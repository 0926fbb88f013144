/*
 * Formats and parses XML Schema numbers and Booleans with std::to_chars and from_chars, which
 * ignore the locale, so a decimal-comma setting cannot change the text. Parsers strip surrounding
 * blanks first and read an empty text as zero or false. Anything else that is not fully consumed
 * raises SoapError through Invalid.
 */
#include "net/soap/XsdLexical.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "net/soap/SoapError.h"

namespace soap::xsd {

namespace {

std::string_view Strip(std::string_view s) {
  const char* blanks = " \t\r\n";
  const auto b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  // The early return above matters: for an all-blank text, b is npos and substr would throw
  // out_of_range.
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

[[noreturn]] void Invalid(std::string_view what, std::string_view s) {
  throw SoapError("'" + std::string(s) + "' is not a valid " + std::string(what));
}

template <class F>
std::string FormatFloating(F v) {
  if (std::isnan(v)) return "NaN";
  // Uses the schema spellings of the special values instead of the inf and nan that to_chars
  // writes.
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  // Without a format argument, to_chars writes the shortest text that reads back to the same
  // value, such as 1234.5 for 1234.5 and 1e+21 for 1e21.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class F>
F ParseFloating(std::string_view raw, std::string_view what) {
  std::string_view s = Strip(raw);
  if (s.empty()) return 0;
  if (s == "INF" || s == "+INF") return std::numeric_limits<F>::infinity();
  if (s == "-INF") return -std::numeric_limits<F>::infinity();
  if (s == "NaN") return std::numeric_limits<F>::quiet_NaN();
  // from_chars accepts a minus sign but not a plus sign, so +1E3 is read as 1E3.
  if (s.front() == '+') s.remove_prefix(1);
  F v{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Partial reads fail: 1.5x stops at x and 1,5 at the comma. A value out of range fails with
  // result_out_of_range.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) Invalid(what, raw);
  return v;
}

}  // namespace

std::string FormatInt(int v) {
  return std::to_string(v);
}
std::string FormatDouble(double v) {
  return FormatFloating(v);
}
std::string FormatSingle(float v) {
  return FormatFloating(v);
}
std::string FormatBoolean(bool v) {
  return v ? "true" : "false";
}

namespace {

template <class I>
I ParseIntegral(std::string_view raw) {
  std::string_view s = Strip(raw);
  if (s.empty()) return 0;
  if (s.front() == '+') s.remove_prefix(1);
  I v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // 99999999999 exceeds int and fails as out of range; 1 2 stops at the inner blank.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) Invalid("integer", raw);
  return v;
}

}  // namespace

int ParseInt(std::string_view s) {
  return ParseIntegral<int>(s);
}
long long ParseLong(std::string_view s) {
  return ParseIntegral<long long>(s);
}

double ParseDouble(std::string_view s) {
  return ParseFloating<double>(s, "double");
}
float ParseSingle(std::string_view s) {
  return ParseFloating<float>(s, "float");
}

bool ParseBoolean(std::string_view raw) {
  std::string_view s = Strip(raw);
  if (s == "true" || s == "1") return true;
  // Matching is case-sensitive, so TRUE, yes and 2 all raise.
  if (s == "false" || s == "0" || s.empty()) return false;
  Invalid("boolean", raw);
}

}  // namespace soap::xsd
