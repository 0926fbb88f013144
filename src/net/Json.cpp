#include "net/Json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <system_error>

#include "rtl/Strings.h"

namespace net {

Json ParseJson(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw JsonError(e.what());
  }
}

std::string JsonText(const Json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// The parts of a number written as JSON writes it:
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
struct NumberForm {
  bool valid = false;
  bool integer = false;  // no fraction, no exponent
  bool negative = false;
  std::string_view digits;  // the integer part
  std::string_view fraction;
  bool negativeExponent = false;
  std::string_view exponent;  // its digits
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view Digits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return text.substr(start, i - start);
}

NumberForm FormOf(std::string_view text) {
  NumberForm form;
  std::size_t i = 0;
  form.negative = i < text.size() && text[i] == '-';
  if (form.negative) ++i;
  form.digits = Digits(text, i);
  if (form.digits.empty() || (form.digits.size() > 1 && form.digits.front() == '0')) return form;
  if (i < text.size() && text[i] == '.') {
    form.fraction = Digits(text, ++i);
    if (form.fraction.empty()) return form;
  }
  const bool exponent = i < text.size() && (text[i] == 'e' || text[i] == 'E');
  if (exponent) {
    ++i;
    form.negativeExponent = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    form.exponent = Digits(text, i);
    if (form.exponent.empty()) return form;
  }
  form.valid = i == text.size();
  form.integer = form.fraction.empty() && !exponent;
  return form;
}

// Whether a number out of a double's range is too small (it reads as zero, as strtod reads
// it) rather than too large: the power of ten of its first significant digit is negative.
bool TooSmall(const NumberForm& form) {
  const std::size_t whole = form.digits.find_first_not_of('0');
  long long power = 0;
  if (whole != std::string_view::npos) {
    power = static_cast<long long>(form.digits.size() - whole) - 1;
  } else {
    const std::size_t first = form.fraction.find_first_not_of('0');
    if (first == std::string_view::npos) return true;  // zero
    power = -static_cast<long long>(first) - 1;
  }
  // The exponent saturates: only the sign of the sum matters, and texts are far shorter.
  constexpr long long kSaturado = 1LL << 50;
  long long exponent = 0;
  for (const char c : form.exponent) {
    exponent = exponent * 10 + (c - '0');
    if (exponent >= kSaturado) {
      exponent = kSaturado;
      break;
    }
  }
  return (form.negativeExponent ? power - exponent : power + exponent) < 0;
}

// The value of a text of valid form, as nlohmann's reader makes it: an integer that fits
// 64 bits as one (unsigned when not negative), any other number as a double; nothing when
// the double would be infinite.
std::optional<Json> ValueOf(std::string_view text, const NumberForm& form) {
  const char* const first = text.data();
  const char* const last = text.data() + text.size();
  if (form.integer && form.negative) {
    std::int64_t value = 0;
    if (std::from_chars(first, last, value).ec == std::errc()) return Json(value);
  } else if (form.integer) {
    std::uint64_t value = 0;
    if (std::from_chars(first, last, value).ec == std::errc()) return Json(value);
  }
  double value = 0;
  const std::errc ec = std::from_chars(first, last, value).ec;
  if (ec == std::errc()) return Json(value);
  if (ec == std::errc::result_out_of_range && TooSmall(form))
    return Json(form.negative ? -0.0 : 0.0);
  return std::nullopt;
}

}  // namespace

bool IsJsonNumber(std::string_view text) {
  const NumberForm form = FormOf(text);
  if (!form.valid) return false;
  if (form.integer && form.digits.size() < 19) return true;  // fits 64 bits
  return ValueOf(text, form).has_value();
}

Json JsonNumber(std::string_view text) {
  const NumberForm form = FormOf(text);
  std::optional<Json> value;
  if (form.valid) value = ValueOf(text, form);
  if (!value) throw JsonError("'" + rtl::ValueExcerpt(text) + "' is not a valid JSON number");
  return *std::move(value);
}

std::string JsonScalarText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  if (value.is_object() || value.is_array()) {
    throw JsonError("JSON value is an object or array, not a scalar");
  }
  return JsonText(value);
}

}  // namespace net
