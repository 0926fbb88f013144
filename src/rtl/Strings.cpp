/*
 * Implements the run-time string routines over UTF-8 text, with 1-based character positions.
 * Positional routines decode one code point at a time with DecodeAt, which reads any byte that
 * starts no complete sequence as its own value, so lengths and indexes never fail on bad input.
 * Repair routines validate strictly with Utf8Sequence instead and rebuild text through ReadAsUtf8
 * in two passes, sizing before building so a byte limit is checked without allocating. Number
 * formatting goes through Digits15, which fixes a value to 15 significant decimal digits before
 * FixedRound, FloatToStr and FormatFloat place and round them.
 */
#include "rtl/Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "rtl/Exceptions.h"

namespace rtl {

namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80..0x9F take their code point from kCp1252High; slots holding 0, and every other byte,
// map to the byte value itself, as Latin-1 does.
char32_t Cp1252CodePoint(unsigned char c) {
  return c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
}

// Writes the UTF-8 form of c into out; its length.
size_t EncodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  // The lead's high bits come from 0xF00 >> length truncated to a char (0xC0, 0xE0 or 0xF0);
  // continuation bytes are filled from the end, six bits each, so what is left of c fits the lead.
  // For c = 0xE9: length 2, out[1] = 0x80 | 0x29 = 0xA9, c becomes 3, out[0] = 0xC3.
  const size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  for (size_t k = length - 1; k > 0; --k, c >>= 6) out[k] = static_cast<char>(0x80 | (c & 0x3F));
  out[0] = static_cast<char>((0xF00 >> length) | c);
  return length;
}

// Index of the first byte that starts no valid UTF-8 sequence; the size when none does.
size_t FirstInvalidUtf8(std::string_view s) {
  // Each ASCII byte has bit 7 clear, so a word masked with this constant is zero only when all
  // eight bytes are ASCII.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII eight bytes at a time: replies are mostly ASCII and can be large.
    std::uint64_t word = 0;
    // memcpy avoids an unaligned read; the loop stops at the first word with a high bit or when
    // fewer than eight bytes remain, and the per-sequence check takes over from there.
    while (i + 8 <= s.size() && (std::memcpy(&word, s.data() + i, 8), (word & kHighBits) == 0))
      i += 8;
    if (i == s.size()) break;
    char32_t cp = 0;
    const size_t length = Utf8Sequence(s, i, cp);
    if (length == 0) return i;
    i += length;
  }
  return s.size();
}

// Decodes one code point at i; invalid bytes decode as themselves (Latin-1).
char32_t DecodeAt(std::string_view s, size_t& i) {
  auto c = static_cast<unsigned char>(s[i]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // ASCII, stray continuation bytes (0x80..0xBF) and leads whose sequence would run past the end
  // are returned as a single byte.
  if (c < 0x80 || extra == 0 || i + extra >= s.size()) {
    ++i;
    return c;
  }
  // 0x3F >> extra keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    // A non-continuation byte rejects the whole sequence: only the lead is consumed, and the next
    // call starts at the following byte.
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

// Byte offset of the 1-based character index (clamped to the end).
size_t ByteOffset(std::string_view s, int charIndex) {
  size_t i = 0;
  // Walks charIndex - 1 characters, so a charIndex of 1 or less gives 0 and one past the last
  // character gives s.size().
  for (int n = 1; n < charIndex && i < s.size(); ++n) DecodeAt(s, i);
  return i;
}

char32_t UpperCp(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // Latin-1 lower-case letters sit 32 above their capitals, with 0xF7 left out; 0xFF maps outside
  // Latin-1, to 0x178.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  return c;
}

char32_t LowerCp(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Mirror of UpperCp, so LowerCp(UpperCp(c)) returns c for each letter UpperCp changes.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}

// The value's decimal digits rounded to 15 significant digits: digits and the
// exponent of the first digit (v = 0.d1d2... * 10^(exp+1)).
void Digits15(double v, std::string& digits, int& exp) {
  char buf[64];
  // %.14e prints one digit, the point and 14 more, so snprintf rounds to exactly 15 significant
  // digits; 1234.5 prints as 1.23450000000000e+03, giving digits 123450000000000 and exp 3.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string_view b(buf);
  auto e = b.find('e');
  digits.assign(1, b[0]);
  // b[1] is the point, so the rest of the digits start at 2 and end before 'e'.
  digits.append(b.substr(2, e - 2));
  exp = std::atoi(buf + e + 1);
}

// Fixed text of |v| with `decimals` decimals, rounded half away from zero on the
// 15-digit decimal form. Uses '.' as separator.
std::string FixedRound(double v, int decimals) {
  if (v == 0) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  std::string d;
  int exp;
  Digits15(v, d, exp);
  // Place digits into an integer part and a fraction part.
  int keep = exp + 1 + decimals;  // digits kept from d
  // A negative keep means the first digit lies below the first dropped place, so the value rounds
  // to zero; keep 0 still goes on, since its first digit may round up.
  if (keep < 0) return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  std::string kept = d.substr(0, std::min<size_t>(keep, d.size()));
  // When keep passes the 15 digits, the missing low digits are zeros: 1e20 with decimals 0 keeps
  // 21 digits.
  kept.resize(keep, '0');
  // The first dropped digit alone decides, rounding half away from zero, since Digits15 works on
  // |v|.
  bool up = static_cast<size_t>(keep) < d.size() && d[keep] >= '5';
  if (up) {
    int i = keep - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0)
      ++kept[i];
    else {
      // A carry through every digit, as 9.99 with decimals 1, prepends a 1: kept 99 becomes 100,
      // and the result is 10.0.
      kept.insert(kept.begin(), '1');
      ++exp;
    }
  }
  // A negative intDigits means the fraction needs leading zeros: 0.006 with decimals 2 has keep 0,
  // the carry makes kept "1", intDigits is -1, and the text is 0.01.
  int intDigits = static_cast<int>(kept.size()) - decimals;
  std::string intPart = intDigits > 0 ? kept.substr(0, intDigits) : "0";
  std::string frac = intDigits >= 0 ? kept.substr(intDigits)
                                    : std::string(-intDigits, '0') + kept;
  // Strips leading zeros but always leaves one digit, so "0" stays "0".
  intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size() - 1));
  return decimals > 0 ? intPart + "." + frac : intPart;
}

}  // namespace

std::u32string ToU32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  // DecodeAt always advances, so every byte yields a code point and invalid input never stops the
  // loop.
  for (size_t i = 0; i < s.size();) out.push_back(DecodeAt(s, i));
  return out;
}

std::string FromCodePoint(char32_t c) {
  char out[4];
  return std::string(out, EncodeUtf8(c, out));
}

std::string FromU32(std::u32string_view s) {
  std::string out;
  // reserve is only a lower bound; non-ASCII code points take two to four bytes.
  out.reserve(s.size());
  for (char32_t c : s) out += FromCodePoint(c);
  return out;
}

size_t Utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
  const auto lead = static_cast<unsigned char>(s[i]);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  // Leads outside the accepted ranges (continuations, 0xC0, 0xC1, 0xF5 and up), or a sequence cut
  // short by the end, give 0.
  if (length == 0 || i + length > s.size()) return 0;
  // 0xFF >> (length + 1) leaves the lead's payload bits: 0x1F, 0x0F or 0x07.
  cp = lead & (0xFF >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Each length has a smallest code point, which rejects overlong forms: E0 80 80 decodes to 0,
  // below 0x800. Surrogates and values past 0x10FFFF fail as well.
  const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsValidUtf8(std::string_view s) {
  return FirstInvalidUtf8(s) == s.size();
}

namespace {

// Gives `piece` the parts of text[i, end) read as UTF-8: each valid sequence as it is
// (none when `cp1252`), every other byte as its Windows-1252 character.
template <typename Piece>
void ReadAsUtf8(std::string_view text, size_t i, bool cp1252, Piece piece) {
  char character[4];
  while (i < text.size()) {
    char32_t cp = 0;
    // With cp1252 set the length is forced to 0, so every byte takes the Windows-1252 branch.
    if (const size_t length = cp1252 ? 0 : Utf8Sequence(text, i, cp)) {
      piece(text.substr(i, length));
      i += length;
    } else {
      const auto byte = static_cast<unsigned char>(text[i++]);
      // Each byte becomes one to three UTF-8 bytes; the buffer is reused, so each view is used by
      // piece before the next write.
      piece(std::string_view(character, EncodeUtf8(Cp1252CodePoint(byte), character)));
    }
  }
}

// text[0, i) and then text[i, end) read as ReadAsUtf8 reads it, sized before it is built.
std::optional<std::string> Repaired(std::string_view text, size_t i, bool cp1252, size_t limit) {
  // The first pass only adds up piece sizes, starting from the i bytes kept unchanged, so a result
  // over limit is refused before anything is built.
  size_t size = i;
  ReadAsUtf8(text, i, cp1252, [&size](std::string_view piece) { size += piece.size(); });
  if (size > limit) return std::nullopt;
  std::string out;
  out.reserve(size);
  out.append(text, 0, i);
  // The second pass appends the same pieces into a buffer of exactly the counted size.
  ReadAsUtf8(text, i, cp1252, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace

std::string ValidUtf8(std::string text) {
  // With npos as the limit the optional is always filled, so the dereference holds.
  return *ValidUtf8Within(std::move(text), std::string::npos);
}

std::optional<std::string> ValidUtf8Within(std::string text, size_t limit) {
  // Bytes before i are already valid and are copied as they are; repair starts at the first bad
  // byte.
  const size_t i = FirstInvalidUtf8(text);
  if (i < text.size()) return Repaired(text, i, false, limit);
  if (text.size() > limit) return std::nullopt;
  return text;
}

std::string ValidUtf8Left(std::string_view text, int count) {
  if (count <= 0) return {};
  // A character takes at most four bytes, and a byte read as Windows-1252 is one.
  const size_t bytes = static_cast<size_t>(count) * 4;
  // Each of the first count characters, valid or repaired, takes at most four input bytes and ends
  // inside the cut prefix, so the cut can only change later characters, which Copy drops.
  return Copy(ValidUtf8(std::string(text.substr(0, bytes))), 1, count);
}

std::string ValueExcerpt(std::string_view value) {
  // A value of up to kValueExcerpt bytes is kept whole; a 1000-byte value becomes its first
  // kValueExcerpt characters followed by " [... 1000 bytes]".
  if (value.size() <= static_cast<size_t>(kValueExcerpt)) return ValidUtf8(std::string(value));
  return ValidUtf8Left(value, kValueExcerpt) + " [... " + std::to_string(value.size()) +
         " bytes]";
}

std::string Cp1252ToUtf8(std::string_view s) {
  return *Cp1252ToUtf8Within(s, std::string::npos);
}

std::optional<std::string> Cp1252ToUtf8Within(std::string_view s, size_t limit) {
  // Starting at 0 with cp1252 set, every byte goes through the Windows-1252 mapping, whether or
  // not it is valid UTF-8.
  return Repaired(s, 0, true, limit);
}

std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  for (char32_t c : ToU32(s)) {
    // ASCII and 0xA0..0xFF keep the same byte value in Windows-1252.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    // Other code points are searched in the table: a hit at index k gives the byte 0x80 + k, and a
    // miss gives '?'.
    auto it = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    out += it != std::end(kCp1252High) && c != 0
               ? static_cast<char>(0x80 + (it - std::begin(kCp1252High)))
               : '?';
  }
  return out;
}

int Length(std::string_view s) {
  int n = 0;
  // Counts DecodeAt steps, so each byte read as Latin-1 counts as one character.
  for (size_t i = 0; i < s.size(); ++n) DecodeAt(s, i);
  return n;
}

std::string Copy(std::string_view s, int index, int count) {
  // An index below 1 starts at the first character, and a count past the end stops there:
  // Copy("ação", 2, 2) gives "çã", four bytes.
  if (index < 1) index = 1;
  if (count <= 0) return {};
  size_t from = ByteOffset(s, index);
  size_t to = from;
  for (int n = 0; n < count && to < s.size(); ++n) DecodeAt(s, to);
  return std::string(s.substr(from, to - from));
}

int Pos(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1) return 0;
  size_t start = ByteOffset(s, offset);
  // The search is bytewise; the byte offset found is turned back into a 1-based position by
  // counting the characters before it.
  auto at = s.find(sub, start);
  if (at == std::string_view::npos) return 0;
  return Length(s.substr(0, at)) + 1;
}

std::string Delete(std::string_view s, int index, int count) {
  // An index past the last character, or a count of zero or less, leaves s unchanged; the tail is
  // copied with a count of Length(s), which Copy clamps.
  if (index < 1 || count <= 0 || index > Length(s)) return std::string(s);
  return Copy(s, 1, index - 1) + Copy(s, index + count, Length(s));
}

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, int count) {
  int len = Length(s);
  // A count of zero or less reaches Copy and gives an empty string.
  return count >= len ? std::string(s) : Copy(s, len - count + 1, count);
}

std::string StringOfChar(char c, int count) { return count > 0 ? std::string(count, c) : ""; }

// Only ASCII bytes change, so multi-byte UTF-8 sequences pass through untouched.
std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c -= 32;
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c += 32;
  return out;
}

std::string AnsiUpperCase(std::string_view s) {
  // Bytes that DecodeAt reads as Latin-1 come back as two-byte UTF-8, so the result can be longer
  // than s.
  std::u32string u = ToU32(s);
  for (char32_t& c : u) c = UpperCp(c);
  return FromU32(u);
}

std::string AnsiLowerCase(std::string_view s) {
  std::u32string u = ToU32(s);
  for (char32_t& c : u) c = LowerCp(c);
  return FromU32(u);
}

bool SameText(std::string_view a, std::string_view b) {
  // CompareText only changes ASCII bytes, so equal text must have equal byte counts; the size test
  // short-cuts the rest.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

// As UpperCase(a) compared with UpperCase(b), byte by byte, without the copies.
int CompareText(std::string_view a, std::string_view b) {
  auto upper = [](char c) {
    // Returning unsigned char sorts bytes 0x80 and up above ASCII.
    return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  };
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = upper(a[i]), y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When the common prefix is equal, the shorter string sorts first.
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool StartsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && SameText(s.substr(0, sub.size()), sub);
}

bool EndsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && SameText(s.substr(s.size() - sub.size()), sub);
}

bool ContainsText(std::string_view s, std::string_view sub) {
  // Both sides get the Latin-1 case mapping; an empty sub is found at 0, so the answer is then
  // true.
  return AnsiUpperCase(s).find(AnsiUpperCase(sub)) != std::string::npos;
}

// Stops at the first byte above ' '; bytes 0x80 and up are never trimmed, so no UTF-8 sequence is
// cut.
std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, bool all,
                          bool ignoreCase) {
  // An empty from would match at every position, so s is returned as it is.
  if (from.empty()) return std::string(s);
  std::string hay = ignoreCase ? AnsiUpperCase(s) : std::string(s);
  std::string needle = ignoreCase ? AnsiUpperCase(from) : std::string(from);
  if (hay.size() != s.size()) {  // case change altered byte lengths: fall back to exact
    hay = s;
    needle = from;
  }
  std::string out;
  size_t pos = 0;
  while (true) {
    // Matches are found left to right without overlap; offsets in hay index s directly, because
    // both have the same byte length.
    size_t at = hay.find(needle, pos);
    if (at == std::string::npos) break;
    out.append(s.substr(pos, at - pos));
    out.append(to);
    // The search resumes after the whole match, so replacing "aa" in "aaa" makes one replacement.
    pos = at + needle.size();
    if (!all) break;
  }
  out.append(s.substr(pos));
  return out;
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = s.find(sep, start);
    // substr with npos takes the rest, so the last piece needs no special case: "a,,b" gives a, an
    // empty item and b, and an empty s gives one empty item.
    out.emplace_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

namespace {

bool IsBlankByte(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Reads "..." starting at s[i] (the opening quote); leaves i after the closing quote.
std::string ExtractQuoted(std::string_view s, size_t& i) {
  std::string out;
  // A quote that is never closed reads to the end of s.
  for (++i; i < s.size(); ++i) {
    if (s[i] != '"') {
      out += s[i];
    } else if (i + 1 < s.size() && s[i + 1] == '"') {
      out += '"';
      ++i;
    } else {
      ++i;
      break;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> SplitCommaText(std::string_view s) {
  std::vector<std::string> items;
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < s.size() && IsBlankByte(s[i])) ++i;
  };
  skipBlanks();
  while (i < s.size()) {
    if (s[i] == '"') {
      items.push_back(ExtractQuoted(s, i));
    } else {
      // An unquoted item runs to the next blank or comma, so a comma right after a separator gives
      // an empty item: ",a" and "a,,b" both yield one.
      size_t start = i;
      while (i < s.size() && !IsBlankByte(s[i]) && s[i] != ',') ++i;
      items.emplace_back(s.substr(start, i - start));
    }
    skipBlanks();
    if (i < s.size() && s[i] == ',') {
      // Only a comma that is the last byte adds the trailing empty item; "a, " has blanks after
      // the comma and gives just "a".
      if (i + 1 == s.size()) items.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return items;
}

std::string QuotedStr(std::string_view s) {
  // Each single quote is doubled: it's becomes 'it''s'.
  return "'" + StringReplace(s, "'", "''") + "'";
}

std::string IntToStr(long long v) { return std::to_string(v); }

bool TryStrToInt64(std::string_view s, long long& out) {
  // Leading spaces are skipped, but trailing ones stop from_chars short of the end, and the parse
  // fails.
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  if (s.empty()) return false;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // Hexadecimal is marked by $ or 0x after the sign, so "-$FF" gives -255.
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  unsigned long long u = 0;
  // The value is read as unsigned, so a second sign is rejected.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), u, base);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  // A negative value may be one more than INT64_MAX; 0 - u wraps in unsigned arithmetic, so
  // "-9223372036854775808" converts to INT64_MIN.
  if (u > static_cast<unsigned long long>(INT64_MAX) + (neg ? 1 : 0)) return false;
  out = neg ? static_cast<long long>(0 - u) : static_cast<long long>(u);
  return true;
}

bool TryStrToInt(std::string_view s, int& out) {
  long long v;
  // The text is parsed as 64-bit first, so values outside the 32-bit range are refused instead of
  // truncated.
  if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int>(v);
  return true;
}

long long StrToInt64(std::string_view s) {
  long long v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

long long StrToInt64Def(std::string_view s, long long def) {
  long long v;
  return TryStrToInt64(s, v) ? v : def;
}

std::string FloatToStr(double v, const FormatSettings& fs) {
  // NaN and infinities get fixed spellings, since Digits15 does not produce digits for them.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  std::string d;
  int exp;
  Digits15(v, d, exp);
  // Trailing zeros are cut; the first digit of a non-zero value is never 0, so at least one digit
  // stays.
  d.erase(d.find_last_not_of('0') + 1);
  std::string sign = v < 0 ? "-" : "";
  // Scientific from 15 integer digits up and below 0.0001, as the run time does.
  if (exp >= 15 || exp < -4) {
    // The mantissa is the first digit, then the rest after the separator: 1.5e-7 with ',' gives
    // 1,5E-7.
    std::string m = d.substr(0, 1);
    if (d.size() > 1) m += fs.DecimalSeparator + d.substr(1);
    return sign + m + "E" + std::to_string(exp);
  }
  std::string intPart, frac;
  if (exp >= 0) {
    // The first exp + 1 digits form the integer part, padded with zeros: 1200 (digits 12, exp 3)
    // gives 1200, and 12.5 gives 12 with fraction 5.
    intPart = d.substr(0, std::min<size_t>(exp + 1, d.size()));
    intPart.resize(exp + 1, '0');
    if (d.size() > static_cast<size_t>(exp + 1)) frac = d.substr(exp + 1);
  } else {
    intPart = "0";
    // -exp - 1 zeros come between the point and the digits: 0.00123 (exp -3) gives 0 and fraction
    // 00123.
    frac = std::string(-exp - 1, '0') + d;
  }
  return sign + intPart + (frac.empty() ? "" : std::string(1, fs.DecimalSeparator) + frac);
}

double RoundTo(double v, int decimals) {
  // FixedRound works on |v| and returns no sign, so the sign is put back here; rounding the
  // 15-digit text removes binary noise, so 2.675 with decimals 2 gives 2.68.
  double r = std::strtod(FixedRound(v, decimals).c_str(), nullptr);
  return v < 0 ? -r : r;
}

namespace {

// Describes one FormatFloat section: literal text before and after the placeholders, the counts of
// 0 and # placeholders, grouping, and the exponent form.
struct FloatSection {
  std::string prefix, suffix;
  int intZeros = 0, decZeros = 0, decHashes = 0;
  bool thousands = false, scientific = false, expPlus = false;
  int expZeros = 0;
  bool hasPlaceholder = false;
};

FloatSection ParseSection(std::string_view f) {
  FloatSection s;
  bool afterPoint = false, seenPlaceholder = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    // Literals go to the prefix until the first placeholder, and to the suffix after it.
    std::string& lit = seenPlaceholder ? s.suffix : s.prefix;
    if (c == '\'' || c == '"') {
      // A quoted literal with no closing quote runs to the end of the section.
      size_t end = f.find(c, i + 1);
      if (end == std::string_view::npos) end = f.size();
      lit.append(f.substr(i + 1, end - i - 1));
      i = end;
    } else if (c == '0' || c == '#') {
      if (!s.suffix.empty() && !s.scientific) s.suffix.clear();  // literal inside the number
      seenPlaceholder = s.hasPlaceholder = true;
      // Before the point only 0s are counted; a # there adds nothing, because the integer part is
      // written whole anyway.
      if (afterPoint)
        ++(c == '0' ? s.decZeros : s.decHashes);
      else if (c == '0')
        ++s.intZeros;
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      s.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
      s.scientific = true;
      s.expPlus = f[i + 1] == '+';
      i += 2;
      while (i < f.size() && f[i] == '0') ++s.expZeros, ++i;
      // Steps back one, so the loop's ++i lands on the first character after the exponent zeros.
      --i;
    } else {
      lit += c;
    }
  }
  return s;
}

std::string GroupThousands(const std::string& intPart, char sep) {
  std::string out;
  int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    out += intPart[i];
    // A separator follows each digit that has a multiple of three digits after it, except the last
    // digit: 1234567 gives 1,234,567 with ','.
    if ((n - i - 1) % 3 == 0 && i < n - 1) out += sep;
  }
  return out;
}

std::string FormatSectionValue(const FloatSection& s, double v, const FormatSettings& fs) {
  int decimals = s.decZeros + s.decHashes;
  if (s.scientific) {
    char buf[64];
    // printf rounds the mantissa to the section's decimals: 0.00E+00 formats 12345 as 1.23 with
    // exponent 4.
    std::snprintf(buf, sizeof buf, "%.*E", std::max(decimals, 0), std::fabs(v));
    std::string b(buf);
    auto e = b.find('E');
    std::string mant = b.substr(0, e);
    int exp = std::atoi(b.c_str() + e + 1);
    std::replace(mant.begin(), mant.end(), '.', fs.DecimalSeparator);
    std::string es = std::to_string(std::abs(exp));
    // The exponent is padded with zeros to the count written after E+ or E-, so 4 becomes 04; a
    // minus always shows, a plus only with E+.
    if (static_cast<int>(es.size()) < s.expZeros) es.insert(0, s.expZeros - es.size(), '0');
    return mant + "E" + (exp < 0 ? "-" : (s.expPlus ? "+" : "")) + es;
  }
  // Rounds to every decimal place the section offers, 0s and #s together.
  std::string fixed = FixedRound(std::fabs(v), decimals);
  std::string intPart = fixed.substr(0, fixed.find('.'));
  std::string frac = decimals > 0 ? fixed.substr(fixed.find('.') + 1) : "";
  // Trailing zeros past the count of 0s are dropped: 0.0# formats 2.5 as 2.5, not 2.50.
  while (static_cast<int>(frac.size()) > s.decZeros && !frac.empty() && frac.back() == '0')
    frac.pop_back();
  // With no 0 before the point, a zero integer part is left out, so #.## formats 0.5 as .5.
  if (intPart == "0" && s.intZeros == 0) intPart.clear();
  if (static_cast<int>(intPart.size()) < s.intZeros)
    intPart.insert(0, s.intZeros - intPart.size(), '0');
  if (s.thousands) intPart = GroupThousands(intPart, fs.ThousandSeparator);
  std::string out = intPart;
  if (!frac.empty()) out += fs.DecimalSeparator + frac;
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view fmt, double v, const FormatSettings& fs) {
  if (fmt.empty()) return FloatToStr(v, fs);
  std::vector<std::string> sections;
  std::string cur;
  char quote = 0;
  // Sections split at ';' outside quotes; the quote characters stay in the section text for
  // ParseSection to read.
  for (char c : fmt) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  sections.push_back(cur);
  std::string sec = sections[0];
  // The second section serves negative values and the third serves zero, each only when present
  // and non-empty; otherwise the first is used.
  bool useNegSection = v < 0 && sections.size() > 1 && !sections[1].empty();
  if (useNegSection) sec = sections[1];
  if (v == 0 && sections.size() > 2 && !sections[2].empty()) sec = sections[2];
  FloatSection s = ParseSection(sec);
  std::string body = FormatSectionValue(s, v, fs);
  // A value that formats as all zeros gets no minus sign, so -0.001 with 0.00 gives 0.00.
  bool allZero = body.find_first_not_of("0.,E+-") == std::string::npos;
  // A chosen negative section supplies its own sign, so none is added.
  std::string sign = (v < 0 && !useNegSection && !allZero) ? "-" : "";
  return s.prefix + sign + body + s.suffix;
}

bool TryStrToFloat(std::string_view s, double& out, const FormatSettings& fs) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  std::string n;
  // Only the settings' decimal separator is accepted, and it becomes '.'; any other '.' or ','
  // fails, so grouped text such as 1,234.5 is refused.
  for (char c : t) {
    if (c == fs.DecimalSeparator)
      n += '.';
    else if (c == '.' || c == ',')
      return false;
    else
      n += c;
  }
  // from_chars accepts a leading minus but not a plus, so the plus is dropped here.
  if (n[0] == '+') n.erase(0, 1);
  if (n.empty() || n == "." || n == "-") return false;
  auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), out);
  // The whole text must be consumed; any trailing characters make the parse fail.
  return ec == std::errc() && p == n.data() + n.size();
}

double StrToFloat(std::string_view s, const FormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def, const FormatSettings& fs) {
  double v;
  return TryStrToFloat(s, v, fs) ? v : def;
}

}  // namespace rtl
