#include "net/UnescapedText.h"

#include <optional>

#include "net/EscapeUnits.h"

namespace net {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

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
  AppendUtf8(out, unit->c);
  return unit->size;
}

}  // namespace

UnescapedText::UnescapedText(std::string_view original) : text_(original) {
  origin_.reserve(text_.size() + 1);
  for (size_t i = 0; i <= text_.size(); ++i) origin_.push_back(static_cast<uint32_t>(i));
}

bool UnescapedText::Unescape() {
  std::string text;
  std::vector<uint32_t> origin;
  text.reserve(text_.size());
  origin.reserve(text_.size() + 1);
  bool changed = false;
  for (size_t pos = 0; pos < text_.size();) {
    size_t size = UndoEscape(text_, pos, text);
    changed = changed || size > 0;
    if (size == 0) {
      text += text_[pos];
      size = 1;
    }
    origin.resize(text.size(), origin_[pos]);
    pos += size;
  }
  if (!changed) return false;
  origin.push_back(origin_.back());
  text_ = std::move(text);
  origin_ = std::move(origin);
  return true;
}

std::pair<size_t, size_t> UnescapedText::Original(size_t begin, size_t end) const {
  if (begin >= end) return {origin_[begin], origin_[begin]};
  size_t next = end;
  while (next < text_.size() && origin_[next] == origin_[end - 1]) ++next;
  return {origin_[begin], origin_[next]};
}

}  // namespace net
