/*
 * Masks a statement in one left-to-right scan: at each position PieceAt decides whether a
 * protected piece starts and where it ends, and Placeholder stores it in pieces_ and returns
 * markers framing its index. byKey_ maps kind plus raw text to that index, so repeats share one
 * piece. Next parses placeholders back out of masked text, and Unmask splices the raw pieces in.
 */
#include "jovlib/sql/SqlMask.h"

#include <cctype>

namespace sql {

namespace {

// Private-use characters U+E000 and U+E001 frame a placeholder's number.
constexpr std::string_view kOpen = "\xEE\x80\x80";
constexpr std::string_view kClose = "\xEE\x80\x81";

// Unlike the scanner's IsWordChar this one also takes '$', so a parameter name may contain it.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// End of a quoted piece opened at `at`: one past its closing quote, or npos when unclosed.
size_t QuotedEnd(std::string_view s, size_t at) {
  // A doubled quote is an escape: in 'a''b' the scan steps over the middle pair and returns one
  // past the last quote.
  const char q = s[at];
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] != q) continue;
    if (i + 1 < s.size() && s[i + 1] == q) {
      ++i;  // doubled quote inside
      continue;
    }
    return i + 1;
  }
  return std::string_view::npos;
}

size_t LineCommentEnd(std::string_view s, size_t at) {
  size_t nl = s.find('\n', at);
  return nl == std::string_view::npos ? s.size() : nl + 1;
}

size_t BlockCommentEnd(std::string_view s, size_t at) {
  size_t end = s.find("*/", at + 2);
  return end == std::string_view::npos ? s.size() : end + 2;
}

// A colon starts a parameter only when a letter or '_' follows and no colon precedes it, so in
// B::TEXT the first colon fails on the next character and the second on the previous one.
bool StartsParam(std::string_view s, size_t at) {
  if (s[at] != ':' || at + 1 >= s.size()) return false;
  const unsigned char next = static_cast<unsigned char>(s[at + 1]);
  const bool prevColon = at > 0 && s[at - 1] == ':';
  return !prevColon && (std::isalpha(next) || next == '_');
}

size_t ParamEnd(std::string_view s, size_t at) {
  size_t i = at + 1;
  while (i < s.size() && IsWordChar(s[i])) ++i;
  return i;
}

// A marker already in the input is masked as its own piece, so Next and Unmask cannot mistake it
// for a placeholder.
bool StartsMarker(std::string_view s, size_t at) {
  return s.substr(at, kOpen.size()) == kOpen || s.substr(at, kClose.size()) == kClose;
}

struct Span {
  SqlMask::Kind kind;
  size_t end;
};

// The protected piece starting at `at`, if one does.
std::optional<Span> PieceAt(std::string_view s, size_t at) {
  const char c = s[at];
  if (c == '\'' || c == '"') {
    size_t end = QuotedEnd(s, at);
    // An unclosed quote takes the rest of the statement as one Other piece, so nothing after it is
    // rewritten.
    if (end == std::string_view::npos) return Span{SqlMask::Kind::Other, s.size()};
    return Span{c == '\'' ? SqlMask::Kind::String : SqlMask::Kind::Identifier, end};
  }
  if (s.substr(at, 2) == "--") return Span{SqlMask::Kind::Comment, LineCommentEnd(s, at)};
  if (s.substr(at, 2) == "/*") return Span{SqlMask::Kind::Comment, BlockCommentEnd(s, at)};
  if (StartsParam(s, at)) return Span{SqlMask::Kind::Param, ParamEnd(s, at)};
  if (StartsMarker(s, at)) return Span{SqlMask::Kind::Other, at + kOpen.size()};
  return std::nullopt;
}

}  // namespace

std::string SqlMask::Key(Kind kind, std::string_view raw) {
  return std::to_string(static_cast<int>(kind)) + ":" + std::string(raw);
}

std::string SqlMask::Placeholder(Kind kind, std::string_view raw) {
  // The next free slot is the index only when the key is new; the same kind and raw text give back
  // the existing index.
  auto [it, added] = byKey_.try_emplace(Key(kind, raw), static_cast<int>(pieces_.size()));
  if (added) pieces_.push_back({kind, std::string(raw)});
  const int index = it->second;
  return std::string(kOpen) + std::to_string(index) + std::string(kClose);
}

std::string SqlMask::Mask(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    if (auto span = PieceAt(raw, i)) {
      out += Placeholder(span->kind, raw.substr(i, span->end - i));
      i = span->end;
    } else {
      out += raw[i++];
    }
  }
  return out;
}

std::string SqlMask::Literal(std::string_view content) {
  return Placeholder(Kind::String, "'" + std::string(content) + "'");
}

std::optional<SqlMask::Hit> SqlMask::Next(std::string_view masked, size_t from) const {
  size_t at = masked.find(kOpen, from);
  while (at != std::string_view::npos) {
    size_t digits = at + kOpen.size();
    size_t close = masked.find(kClose, digits);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view number = masked.substr(digits, close - digits);
    int index = 0;
    bool ok = !number.empty();
    for (char c : number) {
      ok = ok && std::isdigit(static_cast<unsigned char>(c));
      if (ok) index = index * 10 + (c - '0');
    }
    // A marker whose number is empty, non-numeric or beyond pieces_ is skipped by searching again
    // one byte further on.
    if (ok && index < static_cast<int>(pieces_.size()))
      return Hit{at, close + kClose.size() - at, index};
    at = masked.find(kOpen, at + 1);
  }
  return std::nullopt;
}

std::string SqlMask::Unmask(std::string_view masked) const {
  std::string out;
  out.reserve(masked.size());
  size_t from = 0;
  for (auto hit = Next(masked); hit; hit = Next(masked, from)) {
    out.append(masked.substr(from, hit->pos - from));
    out += pieces_[hit->index].raw;
    from = hit->pos + hit->len;
  }
  out.append(masked.substr(from));
  return out;
}

std::string SqlMask::Content(int index) const {
  const std::string& raw = pieces_[index].raw;
  // Drops the first and last character, the quotes; a piece shorter than two gives an empty
  // string.
  return raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::string();
}

void SqlMask::SetContent(int index, std::string_view content) {
  Piece& piece = pieces_[index];
  // The old key is removed so a later identical literal gets a fresh piece instead of this changed
  // one; the new text gets no key, so it is not shared either.
  byKey_.erase(Key(piece.kind, piece.raw));
  piece.raw = "'" + std::string(content) + "'";
}

bool SqlMask::IsString(int index, std::string_view content) const {
  return pieces_[index].kind == Kind::String && Content(index) == content;
}

}  // namespace sql
