#include "net/UnescapedText.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "net/EscapeUnits.h"
#include "rtl/Strings.h"

namespace net {

namespace {

// The escape at `pos` undone into `out`; its length, or 0 when none begins there.
size_t UndoEscape(std::string_view text, size_t pos, std::string& out) {
  std::optional<Unit> unit;
  switch (text[pos]) {
    case '\\':
      unit = JsonEscapeUnit(text, pos);
      break;
    case '&':
      unit = CharacterReference(text, pos);
      break;
    case '%':
      if (const std::optional<unsigned char> b = PercentByte(text, pos)) {
        out += static_cast<char>(*b);
        return 3;
      }
      return 0;
    default:
      return 0;
  }
  if (!unit || unit->c > 0x10FFFF || (unit->c >= 0xD800 && unit->c <= 0xDFFF)) return 0;
  out += rtl::FromCodePoint(unit->c);
  return unit->size;
}

}  // namespace

UnescapedText::UnescapedText(std::string_view original) : text_(original) {}

void UnescapedText::Reset(std::string_view original) {
  text_.assign(original);
  origin_.clear();
}

uint32_t UnescapedText::Origin(size_t pos) const {
  return origin_.empty() ? static_cast<uint32_t>(pos) : origin_[pos];
}

void UnescapedText::CopyOrigins(size_t begin, size_t end, std::vector<uint32_t>& origin) const {
  if (!origin_.empty()) {
    origin.insert(origin.end(), origin_.begin() + static_cast<std::ptrdiff_t>(begin),
                  origin_.begin() + static_cast<std::ptrdiff_t>(end));
    return;
  }
  for (size_t pos = begin; pos < end; ++pos) origin.push_back(static_cast<uint32_t>(pos));
}

bool UnescapedText::Unescape() {
  const std::string_view from = text_;
  std::string& text = spareText_;
  std::vector<uint32_t>& origin = spareOrigin_;
  text.clear();
  origin.clear();
  text.reserve(from.size());
  origin.reserve(from.size() + 1);
  bool undone = false;
  size_t pos = 0;
  for (size_t escape; (escape = from.find_first_of("\\&%", pos)) != std::string_view::npos;) {
    const size_t size = UndoEscape(from, escape, text.append(from.substr(pos, escape - pos)));
    CopyOrigins(pos, escape, origin);
    pos = escape;
    if (size == 0) text += from[escape];
    undone = undone || size > 0;
    origin.resize(text.size(), Origin(escape));
    pos = escape + std::max<size_t>(size, 1);
  }
  if (!undone) return false;
  text.append(from.substr(pos));
  CopyOrigins(pos, from.size() + 1, origin);
  text_.swap(text);
  origin_.swap(origin);
  return true;
}

std::pair<size_t, size_t> UnescapedText::Original(size_t begin, size_t end) const {
  if (begin >= end) return {Origin(begin), Origin(begin)};
  size_t next = end;
  while (next < text_.size() && Origin(next) == Origin(end - 1)) ++next;
  return {Origin(begin), Origin(next)};
}

}  // namespace net
