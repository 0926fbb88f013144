#pragma once
// A statement's quoted literals, quoted identifiers, comments and :PARAM markers set aside
// behind opaque placeholders, so that textual rewriting of the code around them can never
// reach into them. Identical pieces share one placeholder.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sql {

class SqlMask {
 public:
  enum class Kind {
    String,      // '...' with '' escapes, closed
    Identifier,  // "..." with "" escapes
    Comment,     // -- to the end of the line (line break included), /* ... */
    Param,       // :NAME
    Other,       // an unclosed quote, a stray placeholder character
  };

  struct Hit {
    size_t pos = 0;  // byte offset of the placeholder in the masked text
    size_t len = 0;  // its byte length
    int index = 0;
  };

  // The masked form of a raw fragment: its protected pieces become placeholders.
  std::string Mask(std::string_view raw);
  // The raw text again: every placeholder back to its piece.
  std::string Unmask(std::string_view masked) const;
  // A new string literal with `content` between quotes (quotes inside already doubled).
  std::string Literal(std::string_view content);

  // The first placeholder at or after `from`.
  std::optional<Hit> Next(std::string_view masked, size_t from = 0) const;

  Kind KindOf(int index) const { return pieces_[index].kind; }
  const std::string& Raw(int index) const { return pieces_[index].raw; }
  // Text between the quotes of a string literal, escapes kept.
  std::string Content(int index) const;
  void SetContent(int index, std::string_view content);
  bool IsString(int index, std::string_view content) const;

 private:
  struct Piece {
    Kind kind;
    std::string raw;
  };
  std::string Placeholder(Kind kind, std::string_view raw);

  static std::string Key(Kind kind, std::string_view raw);

  std::vector<Piece> pieces_;
  std::unordered_map<std::string, int> byKey_;
};

}  // namespace sql
