#include "net/SecretValues.h"

#include <algorithm>
#include <optional>

#include "net/EscapeUnits.h"

namespace net {

namespace {

// Escapes that may spell any character.
constexpr std::string_view kEscapeStarts = "\\&%";

unsigned char Byte(std::string_view text, size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

// A JSON escape, and the high half of a surrogate pair alone as well.
template <typename F>
void JsonEscape(std::string_view text, size_t pos, F&& each) {
  const std::optional<Unit> u = JsonEscapeUnit(text, pos);
  if (!u) return;
  each(*u);
  if (u->size == 12) each(Unit{*Hex(text, pos + 2, 4), 6});
}

// %HH, and the UTF-8 character that the following %HH complete.
template <typename F>
void PercentEscape(std::string_view text, size_t pos, F&& each) {
  std::string bytes;
  for (size_t at = pos; bytes.size() < 4 && at < text.size() && text[at] == '%'; at += 3) {
    const std::optional<unsigned char> b = PercentByte(text, at);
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
      if (const std::optional<Unit> u = CharacterReference(text, pos)) each(*u);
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
  longest_ = std::max(longest_, value.size());
  return true;
}

void SecretValues::Clear() {
  values_.clear();
  starts_.fill(false);
  longest_ = 0;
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

std::vector<std::pair<size_t, size_t>> SecretValues::Spans(std::string_view text) const {
  std::vector<std::pair<size_t, size_t>> spans;
  if (values_.empty()) return spans;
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
    if (!spans.empty() && pos < spans.back().second)
      spans.back().second = std::max(spans.back().second, found);
    else
      spans.emplace_back(pos, found);
  }
  return spans;
}

std::string SecretValues::Mask(std::string_view text, std::string_view mask) const {
  std::string out;
  size_t copied = 0;
  for (const auto& [start, end] : Spans(text)) {
    out.append(text.substr(copied, start - copied));
    out.append(mask);
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace net
