#include "net/SecretValues.h"

#include <algorithm>
#include <optional>

namespace net {

namespace {

// A byte that begins no UTF-8 character is this plus the byte, in text and value alike.
constexpr char32_t kLoneByte = 0x110000;
// Escapes that may spell any character.
constexpr std::string_view kEscapeStarts = "\\&%";

// One character of a text as some spelling reads it: its code point and its length there.
struct Unit {
  char32_t c;
  size_t size;
};

unsigned char Byte(std::string_view text, size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

// The UTF-8 character written at `pos`, or its lone byte.
Unit RawChar(std::string_view text, size_t pos) {
  const unsigned char lead = Byte(text, pos);
  if (lead < 0x80) return {lead, 1};
  const size_t size = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (size == 0 || pos + size > text.size()) return {kLoneByte + lead, 1};
  char32_t c = lead & (0x7Fu >> size);
  for (size_t i = 1; i < size; ++i) {
    const unsigned char next = Byte(text, pos + i);
    if ((next & 0xC0) != 0x80) return {kLoneByte + lead, 1};
    c = (c << 6) | (next & 0x3Fu);
  }
  return {c, size};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number of `digits` hex digits at `pos`, or nothing.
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

// \uXXXX at `pos`, with the low half of a surrogate pair after it when there is one.
template <typename F>
void JsonUnicode(std::string_view text, size_t pos, F&& each) {
  const std::optional<char32_t> unit = Hex(text, pos + 2, 4);
  if (!unit) return;
  each(Unit{*unit, 6});
  if (*unit < 0xD800 || *unit > 0xDBFF || text.substr(pos + 6, 2) != "\\u") return;
  const std::optional<char32_t> low = Hex(text, pos + 8, 4);
  if (low && *low >= 0xDC00 && *low <= 0xDFFF)
    each(Unit{0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00), 12});
}

template <typename F>
void JsonEscape(std::string_view text, size_t pos, F&& each) {
  if (pos + 1 >= text.size()) return;
  constexpr std::string_view kFrom = "\"\\/bfnrt";
  constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
  const size_t simple = kFrom.find(text[pos + 1]);
  if (simple != std::string_view::npos) each(Unit{static_cast<unsigned char>(kTo[simple]), 2});
  if (text[pos + 1] == 'u') JsonUnicode(text, pos, each);
}

// &amp; &lt; &gt; &quot; &apos; &#NN; &#xHH;
std::optional<Unit> XmlReference(std::string_view text, size_t pos) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, c] : kNamed)
    if (text.substr(pos, name.size()) == name) return Unit{static_cast<char32_t>(c), name.size()};
  if (text.substr(pos, 2) != "&#") return std::nullopt;
  size_t i = pos + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  i += hex;
  char32_t n = 0;
  const size_t digitsStart = i;
  for (; i < text.size() && i - digitsStart < 8; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0 || (!hex && d > 9)) break;
    n = n * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  if (i == digitsStart || i >= text.size() || text[i] != ';') return std::nullopt;
  return Unit{n, i + 1 - pos};
}

// %HH, and the UTF-8 character that the following %HH complete.
template <typename F>
void PercentEscape(std::string_view text, size_t pos, F&& each) {
  std::string bytes;
  for (size_t at = pos; bytes.size() < 4 && at < text.size() && text[at] == '%'; at += 3) {
    const std::optional<char32_t> b = Hex(text, at + 1, 2);
    if (!b) break;
    bytes += static_cast<char>(*b);
  }
  if (bytes.empty()) return;
  const Unit decoded = RawChar(bytes, 0);
  each(Unit{decoded.c, 3 * decoded.size});
  if (decoded.size > 1) each(Unit{kLoneByte + Byte(bytes, 0), 3});
}

// Every way the text at `pos` reads as one character.
template <typename F>
void ForEachUnit(std::string_view text, size_t pos, F&& each) {
  if (pos >= text.size()) return;
  each(RawChar(text, pos));
  switch (text[pos]) {
    case '\\':
      JsonEscape(text, pos, each);
      break;
    case '&':
      if (const std::optional<Unit> u = XmlReference(text, pos)) each(*u);
      break;
    case '%':
      PercentEscape(text, pos, each);
      break;
    case '+':
      each(Unit{' ', 1});
      break;
    default:
      break;
  }
}

std::u32string Characters(std::string_view value) {
  std::u32string chars;
  for (size_t pos = 0; pos < value.size();) {
    const Unit u = RawChar(value, pos);
    chars += u.c;
    pos += u.size;
  }
  return chars;
}

}  // namespace

bool SecretValues::Add(std::string_view value) {
  if (value.empty()) return false;
  std::u32string chars = Characters(value);
  for (const Value& v : values_)
    if (v.chars == chars) return false;
  const auto first = static_cast<unsigned char>(value.front());
  starts_[first] = true;
  for (char c : kEscapeStarts) starts_[static_cast<unsigned char>(c)] = true;
  if (chars.front() == ' ') starts_['+'] = true;
  values_.push_back({std::move(chars), first});
  return true;
}

void SecretValues::Clear() {
  values_.clear();
  starts_.fill(false);
}

// Where `value` ends when some spelling of it begins at `pos`; npos when none does. Every
// reading of each character is followed, so an escape read as text does not hide a match.
size_t SecretValues::End(std::string_view text, size_t pos, const Value& value) {
  bool begins = false;
  ForEachUnit(text, pos, [&](const Unit& u) { begins = begins || u.c == value.chars.front(); });
  if (!begins) return std::string_view::npos;
  std::vector<size_t> at{pos};
  std::vector<size_t> next;
  for (char32_t c : value.chars) {
    next.clear();
    for (size_t p : at)
      ForEachUnit(text, p, [&](const Unit& u) {
        if (u.c == c && std::find(next.begin(), next.end(), p + u.size) == next.end())
          next.push_back(p + u.size);
      });
    if (next.empty()) return std::string_view::npos;
    std::swap(at, next);
  }
  return *std::max_element(at.begin(), at.end());
}

std::string SecretValues::Mask(std::string_view text, std::string_view mask) const {
  if (values_.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  size_t start = std::string_view::npos;
  size_t end = 0;
  auto flush = [&] {
    if (start == std::string_view::npos) return;
    out.append(text.substr(copied, start - copied));
    out.append(mask);
    copied = end;
  };
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const unsigned char b = Byte(text, pos);
    if (!starts_[b]) continue;
    const bool escape = kEscapeStarts.find(static_cast<char>(b)) != std::string_view::npos;
    size_t found = std::string_view::npos;
    for (const Value& v : values_) {
      if (v.first != b && !escape && !(b == '+' && v.chars.front() == ' ')) continue;
      const size_t e = End(text, pos, v);
      if (e != std::string_view::npos)
        found = found == std::string_view::npos ? e : std::max(found, e);
    }
    if (found == std::string_view::npos) continue;
    if (start != std::string_view::npos && pos < end) {
      end = std::max(end, found);
      continue;
    }
    flush();
    start = pos;
    end = found;
  }
  flush();
  out.append(text.substr(std::min(copied, text.size())));
  return out;
}

}  // namespace net
