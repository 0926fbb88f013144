/*
 * Repairs the text to valid UTF-8 first, then walks it one sequence at a time and copies only the
 * code points XML 1.0 allows.
 */
#include "net/soap/XmlText.h"

#include "rtl/Strings.h"

namespace soap {

namespace {

bool AllowedInXml(char32_t cp) {
  // Surrogates, U+FFFE and U+FFFF fall in no range, so they are dropped.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
}

}  // namespace

std::string XmlText(std::string_view text) {
  const std::string valid = rtl::ValidUtf8(std::string(text));
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size();) {
    char32_t cp = 0;
    const size_t length = rtl::Utf8Sequence(valid, i, cp);
    if (AllowedInXml(cp)) out.append(valid, i, length);
    i += length;
  }
  return out;
}

}  // namespace soap
