#pragma once
// Turns the :NAME markers of a statement into the driver's own placeholders. Markers
// inside quoted text, quoted identifiers and comments are left alone, and so is the
// PostgreSQL cast operator "::".
#include <string>
#include <string_view>
#include <vector>

namespace db::drivers {

enum class PlaceholderStyle {
  QuestionMark,  // Firebird: "?"
  Numbered,      // PostgreSQL: "$1", "$2", ...
};

struct ParsedStatement {
  std::string Text;
  // The name of each placeholder in order. A name used twice gets two placeholders, so
  // that PostgreSQL infers each one's type from its own place.
  std::vector<std::string> Names;
};

ParsedStatement ParseNamedParams(std::string_view sql, PlaceholderStyle style);

// The statement's text cut at its markers: one piece more than there are markers.
std::vector<std::string> ParamPieces(std::string_view sql);

// The distinct marker names of a statement, in order of first appearance.
std::vector<std::string> ParamNames(std::string_view sql);

}  // namespace db::drivers
