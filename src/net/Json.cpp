#include "net/Json.h"

#include <cctype>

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

bool IsJsonNumber(std::string_view text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
      std::isspace(static_cast<unsigned char>(text.back()))) {
    return false;
  }
  const Json value = Json::parse(text, nullptr, false);
  return !value.is_discarded() && value.is_number();
}

Json JsonNumber(std::string_view text) {
  if (!IsJsonNumber(text)) {
    throw JsonError("'" + std::string(text) + "' is not a valid JSON number");
  }
  return Json::parse(text);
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
