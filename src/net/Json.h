#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"

namespace net {

// Objects keep their members in the order they were added or read.
using Json = nlohmann::ordered_json;

class JsonError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// Parses JSON text the program wrote itself; throws JsonError when it is not valid JSON.
// Outside text (a reply, a user's file) is read by integracao::LeJson, whose tree is
// bounded in memory and indexed by name.
Json ParseJson(std::string_view text);

// Compact JSON text, UTF-8 kept as is.
std::string JsonText(const Json& value);

// True when the text is a JSON number exactly (no blanks, no decimal comma,
// no "NaN", no overflow). Read by its form, in time linear in its length and without
// allocating, so any outside text may be checked.
bool IsJsonNumber(std::string_view text);
// The text as a JSON number, as nlohmann reads it: an integer that fits 64 bits stays one,
// any other number is a double (one too small for a double is zero). Throws JsonError,
// quoting an excerpt of the text (rtl::ValueExcerpt), when it is not one, so a body with a
// malformed number is never built.
Json JsonNumber(std::string_view text);

// A scalar's text: a string without quotes, a number as nlohmann writes it,
// "true"/"false", "" for null. Throws JsonError for an object or array.
std::string JsonScalarText(const Json& value);

}  // namespace net
