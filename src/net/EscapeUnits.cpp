/*
 * Decodes one character at a given position of a text, whichever way it is spelled there: raw
 * UTF-8 or a lone byte, a JSON backslash escape, a numeric or named HTML/XML character reference,
 * or a %HH byte. Each reader returns the code point together with the number of bytes it consumed,
 * so a caller can step past exactly that spelling. A nullopt result means the bytes at that
 * position do not form that kind of escape. Hex is shared by the JSON, numeric-reference and
 * percent readers. Named references are found by binary search in a table sorted by name.
 */
#include "net/EscapeUnits.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace net {

namespace {

// Reads the byte as unsigned, so tests such as `lead < 0x80` hold whatever the signedness of char.
// There is no bounds check: the caller must pass pos < text.size().
unsigned char Byte(std::string_view text, size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

// Returns 0 to 15 for a hex digit in either case, and -1 for any other character; callers stop or
// fail on a negative result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Named references to ASCII and Latin-1 characters, sorted by name.
constexpr std::pair<std::string_view, char32_t> kNamed[] = {
    {"AElig", 0xC6},
    {"AMP", 0x26},
    {"Aacute", 0xC1},
    {"Acirc", 0xC2},
    {"Agrave", 0xC0},
    {"Aring", 0xC5},
    {"Atilde", 0xC3},
    {"Auml", 0xC4},
    {"COPY", 0xA9},
    {"Ccedil", 0xC7},
    {"Cedilla", 0xB8},
    {"CenterDot", 0xB7},
    {"DiacriticalAcute", 0xB4},
    {"DiacriticalGrave", 0x60},
    {"Dot", 0xA8},
    {"DoubleDot", 0xA8},
    {"ETH", 0xD0},
    {"Eacute", 0xC9},
    {"Ecirc", 0xCA},
    {"Egrave", 0xC8},
    {"Euml", 0xCB},
    {"GT", 0x3E},
    {"Hat", 0x5E},
    {"Iacute", 0xCD},
    {"Icirc", 0xCE},
    {"Igrave", 0xCC},
    {"Iuml", 0xCF},
    {"LT", 0x3C},
    {"NonBreakingSpace", 0xA0},
    {"Ntilde", 0xD1},
    {"Oacute", 0xD3},
    {"Ocirc", 0xD4},
    {"Ograve", 0xD2},
    {"Oslash", 0xD8},
    {"Otilde", 0xD5},
    {"Ouml", 0xD6},
    {"PlusMinus", 0xB1},
    {"QUOT", 0x22},
    {"REG", 0xAE},
    {"THORN", 0xDE},
    {"Uacute", 0xDA},
    {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},
    {"UnderBar", 0x5F},
    {"Uuml", 0xDC},
    {"VerticalLine", 0x7C},
    {"Yacute", 0xDD},
    {"aacute", 0xE1},
    {"acirc", 0xE2},
    {"acute", 0xB4},
    {"aelig", 0xE6},
    {"agrave", 0xE0},
    {"amp", 0x26},
    {"angst", 0xC5},
    {"apos", 0x27},
    {"aring", 0xE5},
    {"ast", 0x2A},
    {"atilde", 0xE3},
    {"auml", 0xE4},
    {"brvbar", 0xA6},
    {"bsol", 0x5C},
    {"ccedil", 0xE7},
    {"cedil", 0xB8},
    {"cent", 0xA2},
    {"centerdot", 0xB7},
    {"circledR", 0xAE},
    {"colon", 0x3A},
    {"comma", 0x2C},
    {"commat", 0x40},
    {"copy", 0xA9},
    {"curren", 0xA4},
    {"deg", 0xB0},
    {"die", 0xA8},
    {"div", 0xF7},
    {"divide", 0xF7},
    {"dollar", 0x24},
    {"eacute", 0xE9},
    {"ecirc", 0xEA},
    {"egrave", 0xE8},
    {"equals", 0x3D},
    {"eth", 0xF0},
    {"euml", 0xEB},
    {"excl", 0x21},
    {"frac12", 0xBD},
    {"frac14", 0xBC},
    {"frac34", 0xBE},
    {"grave", 0x60},
    {"gt", 0x3E},
    {"half", 0xBD},
    {"iacute", 0xED},
    {"icirc", 0xEE},
    {"iexcl", 0xA1},
    {"igrave", 0xEC},
    {"iquest", 0xBF},
    {"iuml", 0xEF},
    {"laquo", 0xAB},
    {"lbrace", 0x7B},
    {"lbrack", 0x5B},
    {"lcub", 0x7B},
    {"lowbar", 0x5F},
    {"lpar", 0x28},
    {"lsqb", 0x5B},
    {"lt", 0x3C},
    {"macr", 0xAF},
    {"micro", 0xB5},
    {"midast", 0x2A},
    {"middot", 0xB7},
    {"nbsp", 0xA0},
    {"not", 0xAC},
    {"ntilde", 0xF1},
    {"num", 0x23},
    {"oacute", 0xF3},
    {"ocirc", 0xF4},
    {"ograve", 0xF2},
    {"ordf", 0xAA},
    {"ordm", 0xBA},
    {"oslash", 0xF8},
    {"otilde", 0xF5},
    {"ouml", 0xF6},
    {"para", 0xB6},
    {"percnt", 0x25},
    {"period", 0x2E},
    {"plus", 0x2B},
    {"plusmn", 0xB1},
    {"pm", 0xB1},
    {"pound", 0xA3},
    {"quest", 0x3F},
    {"quot", 0x22},
    {"raquo", 0xBB},
    {"rbrace", 0x7D},
    {"rbrack", 0x5D},
    {"rcub", 0x7D},
    {"reg", 0xAE},
    {"rpar", 0x29},
    {"rsqb", 0x5D},
    {"sect", 0xA7},
    {"semi", 0x3B},
    {"shy", 0xAD},
    {"sol", 0x2F},
    {"strns", 0xAF},
    {"sup1", 0xB9},
    {"sup2", 0xB2},
    {"sup3", 0xB3},
    {"szlig", 0xDF},
    {"thorn", 0xFE},
    {"times", 0xD7},
    {"uacute", 0xFA},
    {"ucirc", 0xFB},
    {"ugrave", 0xF9},
    {"uml", 0xA8},
    {"uuml", 0xFC},
    {"verbar", 0x7C},
    {"vert", 0x7C},
    {"yacute", 0xFD},
    {"yen", 0xA5},
    {"yuml", 0xFF},
};

// Length of the longest name in kNamed, for example "NonBreakingSpace". The semicolon is searched
// for only within this many bytes plus one, so a longer name added to the table needs this raised.
constexpr size_t kLongestName = 16;

// `pos` is the '&'. The window after it is 17 bytes: up to 16 for the name and 1 for ';'. Tracing
// "&amp;": the semicolon is at offset 3 within that window, so the name is "amp" and the returned
// size is 3 + 2 = 5 ('&', the name and ';').
std::optional<Unit> NamedReference(std::string_view text, size_t pos) {
  const size_t semicolon = text.substr(pos + 1, kLongestName + 1).find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(pos + 1, semicolon);
  // lower_bound needs kNamed sorted by byte-wise string order, in which uppercase names come
  // before lowercase ones. An entry out of place can make a present name unfindable.
  const auto* found =
      std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                       [](const auto& e, std::string_view n) { return e.first < n; });
  // Matching is exact and case-sensitive, so "&Amp;" or a name without its ';' yields nullopt.
  if (found == std::end(kNamed) || found->first != name) return std::nullopt;
  return Unit{found->second, semicolon + 2};
}

}  // namespace

// Lead bytes 0x80–0xC1 (continuation bytes and the C0/C1 leads) get size 0 and read as lone bytes.
// A sequence cut off by the end of the text is also read as a lone byte.
Unit RawChar(std::string_view text, size_t pos) {
  const unsigned char lead = Byte(text, pos);
  if (lead < 0x80) return {lead, 1};
  const size_t size = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (size == 0 || pos + size > text.size()) return {kLoneByte + lead, 1};
  // Keeps the payload bits of the lead: 0x7F >> 2 = 0x1F for a 2-byte sequence, 0x0F for 3 and
  // 0x07 for 4. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, size 2.
  char32_t c = lead & (0x7Fu >> size);
  for (size_t i = 1; i < size; ++i) {
    const unsigned char next = Byte(text, pos + i);
    // A bad continuation byte consumes only the lead, so the next byte is read again on its own.
    // The kLoneByte offset puts the result above every Unicode code point.
    if ((next & 0xC0) != 0x80) return {kLoneByte + lead, 1};
    c = (c << 6) | (next & 0x3Fu);
  }
  return {c, size};
}

// Needs exactly `digits` digits, with no sign or prefix. Example: "00e9" at pos with digits 4
// gives 0xE9. Too few bytes left, or any non-hex character, gives nullopt.
std::optional<char32_t> Hex(std::string_view text, size_t pos, size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  char32_t n = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(text[pos + i]);
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<char32_t>(d);
  }
  return n;
}

std::optional<Unit> JsonEscapeUnit(std::string_view text, size_t pos) {
  // `pos` is the backslash, and at least one byte must follow it.
  if (pos + 1 >= text.size()) return std::nullopt;
  // kFrom and kTo are parallel: the index of the escape letter in kFrom picks its character in
  // kTo, for example 'n' at index 5 picks '\n'.
  constexpr std::string_view kFrom = "\"\\/bfnrt";
  constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
  const size_t simple = kFrom.find(text[pos + 1]);
  if (simple != std::string_view::npos) return Unit{static_cast<unsigned char>(kTo[simple]), 2};
  if (text[pos + 1] != 'u') return std::nullopt;
  const std::optional<char32_t> unit = Hex(text, pos + 2, 4);
  if (!unit) return std::nullopt;
  if (*unit < 0xD800 || *unit > 0xDBFF || text.substr(pos + 6, 2) != "\\u") return Unit{*unit, 6};
  const std::optional<char32_t> low = Hex(text, pos + 8, 4);
  // A high surrogate followed by a non-low unit is also returned alone. The following escape is
  // then left for the next read.
  if (!low || *low < 0xDC00 || *low > 0xDFFF) return Unit{*unit, 6};
  return Unit{0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), 12};
}

std::optional<Unit> CharacterReference(std::string_view text, size_t pos) {
  if (text.substr(pos, 2) != "&#") return NamedReference(text, pos);
  size_t i = pos + 2;
  // 'x' or 'X' switches to hex. Adding the bool moves i past that letter only when it is present.
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  i += hex;
  char32_t n = 0;
  const size_t digitsStart = i;
  // At most 8 digits are read, so n stays within 32 bits: the largest values are 0xFFFFFFFF in hex
  // and 99,999,999 in decimal. A ninth digit leaves i at a digit rather than ';', and the result
  // is nullopt.
  for (; i < text.size() && i - digitsStart < 8; ++i) {
    const int d = HexDigit(text[i]);
    // In decimal mode, hex letters end the digits instead of being accepted.
    if (d < 0 || (!hex && d > 9)) break;
    n = n * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  // A reference needs at least one digit and a closing ';'. "&#x;" and "&#233" both give nullopt,
  // while "&#233;" gives 233 with size 6.
  if (i == digitsStart || i >= text.size() || text[i] != ';') return std::nullopt;
  return Unit{n, i + 1 - pos};
}

// `pos` is the '%'. The two digits after it can be at most 0xFF, so the cast to unsigned char
// loses nothing.
std::optional<unsigned char> PercentByte(std::string_view text, size_t pos) {
  const std::optional<char32_t> b = Hex(text, pos + 1, 2);
  if (!b) return std::nullopt;
  return static_cast<unsigned char>(*b);
}

}  // namespace net
