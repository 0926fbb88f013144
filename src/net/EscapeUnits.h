#pragma once
// Reading one character of a text that may be written escaped: as itself (UTF-8, or a lone
// byte), as a JSON backslash escape, an HTML/XML character reference or a %HH byte.
#include <cstddef>
#include <optional>
#include <string_view>

namespace net {

// One character as some spelling reads it: its code point and how many bytes spell it.
struct Unit {
  char32_t c;
  size_t size;
};

// A byte that begins no UTF-8 character reads as this plus the byte.
constexpr char32_t kLoneByte = 0x110000;

// The UTF-8 character written at `pos`, or its lone byte.
Unit RawChar(std::string_view text, size_t pos);

// The number of `digits` hex digits at `pos`, or nothing.
std::optional<char32_t> Hex(std::string_view text, size_t pos, size_t digits);

// The JSON escape at `pos` (a '\'): \" \\ \/ \b \f \n \r \t, or \uXXXX with the low half of a
// surrogate pair after it when there is one.
std::optional<Unit> JsonEscapeUnit(std::string_view text, size_t pos);

// The character reference at `pos` (a '&'): &#NN; &#xHH; or a named one (&quot; &sol;
// &eacute; ..., those of ASCII and Latin-1 characters).
std::optional<Unit> CharacterReference(std::string_view text, size_t pos);

// The byte %HH at `pos` spells.
std::optional<unsigned char> PercentByte(std::string_view text, size_t pos);

}  // namespace net
