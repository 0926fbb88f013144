#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace net {

// A scalar found in JSON text, kept as written there.
struct JsonScalar {
  enum class Kind { String, Number, Boolean, Null };
  Kind kind = Kind::Null;
  // A string's decoded text; a number's own characters ("10.50", "1E3");
  // "true"/"false"; "" for null.
  std::string text;
};

// The scalar at `path` in JSON text: member names joined by '.', array elements
// as "[n]" ("order.fulfillments[0].id"). Nothing when the path is absent.
// Throws JsonError when the text is not JSON (up to the value found) or the path
// leads to an object or array. Numbers keep their exact text, which a parsed
// tree does not.
// Reads with nlohmann's parser: for JSON the program wrote. Outside text is read by
// integracao::LeJson, bounded in time and memory.
std::optional<JsonScalar> JsonScalarAt(std::string_view json, std::string_view path);

}  // namespace net
