/*
 * Finds the :NAME markers of a statement and steps over anything that is not code: quoted strings,
 * quoted identifiers, both comment kinds and "::". For PostgreSQL it also steps over E'...' escape
 * strings and dollar-quoted bodies. Scan does the walk once and reports the text pieces and the
 * marker names through two callbacks. ParseNamedParams rebuilds the text with "?" or "$n" in place
 * of each marker, ParamPieces keeps only the pieces, and ParamNames removes repeated names
 * case-insensitively. A literal or comment that is never closed runs to the end, so no marker
 * after its start is found.
 */
#include "jovlib/db/drivers/NamedParams.h"

#include <cctype>

#include "rtl/Strings.h"

namespace db::drivers {

namespace {

bool IsIdentStart(char c) {
  // Bytes of 0x80 and above count as letters, so a UTF-8 letter can start a name.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsIdentChar(char c) {
  // '$' and digits can continue a name but not start one, as in R$1.
  return IsIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '$';
}

// Index just past a quoted run that starts at `i` (the quote). A doubled quote stays
// inside; with backslashEscapes a backslash hides the next character.
size_t SkipQuoted(std::string_view s, size_t i, bool backslashEscapes) {
  const char q = s[i++];
  while (i < s.size()) {
    // A backslash in the last position steps past the end. The loop then stops and the run reaches
    // s.size().
    if (backslashEscapes && s[i] == '\\') {
      i += 2;
    } else if (s[i] == q) {
      // In 'it''s' the doubled quote is text, and the run goes on past it.
      if (i + 1 < s.size() && s[i + 1] == q) {
        i += 2;
      } else {
        return i + 1;
      }
    } else {
      ++i;
    }
  }
  return s.size();
}

// A PostgreSQL dollar-quoted string ($$...$$ or $tag$...$tag$) starting at `i`;
// returns `i` when there is none.
size_t SkipDollarQuoted(std::string_view s, size_t i) {
  // j stops at the first character that is not part of a tag; IsIdentChar accepts '$', so '$' is
  // excluded here.
  size_t j = i + 1;
  while (j < s.size() && (IsIdentChar(s[j]) && s[j] != '$')) ++j;
  if (j >= s.size() || s[j] != '$') return i;
  // A tag may not start with a digit, so in "$1$" the "$1" stays a numbered parameter.
  if (j > i + 1 && std::isdigit(static_cast<unsigned char>(s[i + 1]))) return i;  // $1
  std::string_view tag = s.substr(i, j - i + 1);
  size_t end = s.find(tag, j + 1);
  // For "$t$ x $t$" the tag is "$t$", the closing tag is found at 6, and 9 is returned. An
  // unclosed body runs to the end.
  return end == std::string_view::npos ? s.size() : end + tag.size();
}

// Index past any literal or comment starting at `i`; `i` when none starts there.
size_t SkipNonCode(std::string_view s, size_t i, bool postgres) {
  const char c = s[i];
  const char next = i + 1 < s.size() ? s[i + 1] : '\0';
  if (c == '\'') {
    // E'...' takes backslash escapes only when the E stands alone. "SELECT E'a'" qualifies, but
    // the E at the end of an identifier such as NAME'x' does not.
    bool escaped = postgres && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                   (i < 2 || !IsIdentChar(s[i - 2]));
    return SkipQuoted(s, i, escaped);
  }
  if (c == '"') return SkipQuoted(s, i, false);
  if (c == '-' && next == '-') {
    size_t end = s.find('\n', i);
    return end == std::string_view::npos ? s.size() : end;
  }
  if (c == '/' && next == '*') {
    size_t end = s.find("*/", i + 2);
    return end == std::string_view::npos ? s.size() : end + 2;
  }
  // A '$' inside an identifier such as RDB$RELATIONS never opens a dollar quote.
  if (postgres && c == '$' && (i == 0 || !IsIdentChar(s[i - 1]))) return SkipDollarQuoted(s, i);
  return i;
}

// Walks the statement and calls onMarker(name) for each marker, onText(piece) for the
// text between them.
template <typename OnText, typename OnMarker>
void Scan(std::string_view s, bool postgres, OnText onText, OnMarker onMarker) {
  size_t start = 0;
  size_t i = 0;
  while (i < s.size()) {
    size_t skipped = SkipNonCode(s, i, postgres);
    if (skipped != i) {
      i = skipped;
      continue;
    }
    // Both colons of "::" are skipped, so "X::int" is not read as a marker.
    if (s[i] == ':' && i + 1 < s.size() && s[i + 1] == ':') {
      i += 2;
      continue;
    }
    // A colon must be followed directly by a name start, so ": A" is plain text.
    if (s[i] == ':' && i + 1 < s.size() && IsIdentStart(s[i + 1])) {
      size_t j = i + 1;
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      // The text before the marker is flushed, and start then jumps past the name so the marker is
      // not part of the next piece.
      onText(s.substr(start, i - start));
      onMarker(std::string(s.substr(i + 1, j - i - 1)));
      start = i = j;
      continue;
    }
    ++i;
  }
  // The last piece is always reported, even when empty, which makes the piece count one more than
  // the marker count.
  onText(s.substr(start));
}

}  // namespace

ParsedStatement ParseNamedParams(std::string_view sql, PlaceholderStyle style) {
  ParsedStatement out;
  out.Text.reserve(sql.size());
  const bool numbered = style == PlaceholderStyle::Numbered;
  Scan(
      sql, numbered, [&](std::string_view piece) { out.Text += piece; },
      [&](const std::string& name) {
        out.Names.push_back(name);
        // The number is the count of occurrences so far, so a repeated name gets a fresh $n.
        out.Text += numbered ? '$' + std::to_string(out.Names.size()) : "?";
      });
  return out;
}

std::vector<std::string> ParamPieces(std::string_view sql) {
  std::vector<std::string> pieces;
  Scan(
      sql, false, [&](std::string_view piece) { pieces.emplace_back(piece); },
      [](const std::string&) {});
  return pieces;
}

std::vector<std::string> ParamNames(std::string_view sql) {
  std::vector<std::string> names;
  // Uses the Numbered style so the PostgreSQL literal rules apply, and the first spelling is kept:
  // ":X, :Y, :x" gives {"X", "Y"}.
  for (auto& name : ParseNamedParams(sql, PlaceholderStyle::Numbered).Names) {
    bool seen = false;
    for (const auto& n : names) seen = seen || rtl::SameText(n, name);
    if (!seen) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace db::drivers
