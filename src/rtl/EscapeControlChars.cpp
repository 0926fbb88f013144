/*
 * Rewrites control characters as visible escapes, decoding bytes from 0x80 up as UTF-8 so that C1
 * code points are found; other text, and bytes that start no character, are copied unchanged.
 */
#include "rtl/EscapeControlChars.h"

#include "rtl/Strings.h"

namespace rtl {

namespace {

// The escape of a control character, empty for any other.
std::string ControlEscape(char32_t cp) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (cp) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
  }
  // C0 and DEL become two hex digits: 0x1b gives kHex[1] and kHex[11], that is "\x1b".
  if (cp < 0x20 || cp == 0x7F) return {'\\', 'x', kHex[cp >> 4], kHex[cp & 15]};
  if (cp >= 0x80 && cp < 0xA0) return {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 15]};
  return {};
}

}  // namespace

std::string EscapeControlChars(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    const size_t sequence = c < 0x80 ? 1 : Utf8Sequence(s, i, cp);
    const size_t n = sequence == 0 ? 1 : sequence;  // a byte of no character is kept
    const std::string escape = sequence == 0 ? std::string() : ControlEscape(cp);
    out += escape.empty() ? s.substr(i, n) : std::string_view(escape);
    i += n;
  }
  return out;
}

}  // namespace rtl
