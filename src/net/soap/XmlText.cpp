#include "net/soap/XmlText.h"

#include "rtl/Strings.h"

namespace soap {

namespace {

// Length of the valid UTF-8 sequence at `i` (shortest form, no surrogate, at most U+10FFFF)
// and its code point; 0 when none starts there.
size_t Sequence(std::string_view s, size_t i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (length == 0 || i + length > s.size()) return 0;
  cp = lead & (0xFF >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool AllowedInXml(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

}  // namespace

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t length = Sequence(text, i, cp);
    if (length == 0) {
      const std::string converted = rtl::Cp1252ToUtf8(text.substr(i, 1));
      Sequence(converted, 0, cp);
      if (AllowedInXml(cp)) out += converted;
      ++i;
      continue;
    }
    if (AllowedInXml(cp)) out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace soap
