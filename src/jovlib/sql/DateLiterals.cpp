/*
 * Turns string literals holding a portable date or time stamp into a dialect's date text.
 * RewriteDateLiterals walks the masked statement's pieces and passes each string literal's
 * content, once per literal index, to PortableDateFor. ReadStamp checks the fixed shape and the
 * values. Format then writes the date day first with zero padding on Oracle, or year first without
 * padding otherwise.
 */
#include "jovlib/sql/DateLiterals.h"

#include <algorithm>
#include <set>

#include "rtl/DateTime.h"
#include "rtl/Strings.h"

namespace sql {

namespace {

struct Stamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool hasTime = false;
};

// A field at a fixed 1-based character place; a blank field reads as 0.
bool ReadField(const std::string& text, int index, int count, int& out) {
  const std::string field = rtl::Trim(rtl::Copy(text, index, count));
  if (field.empty()) {
    out = 0;
    return true;
  }
  return rtl::TryStrToInt(field, out);
}

bool ValidTime(const Stamp& s) {
  if (s.hour == 24) return s.minute == 0 && s.second == 0;
  return s.hour >= 0 && s.hour <= 23 && s.minute >= 0 && s.minute <= 59 && s.second >= 0 &&
         s.second <= 59;
}

std::optional<Stamp> ReadStamp(const std::string& body) {
  const int length = rtl::Length(body);
  const auto slashes = std::count(body.begin(), body.end(), '/');
  Stamp s;
  // Exactly two slashes and 10 characters, or 19 with a colon, qualify. Only the fields at fixed
  // places are read, so other separators are not checked, and an hour of 24 passes only as
  // 24:00:00.
  s.hasTime = length == 19 && body.find(':') != std::string::npos;
  if (slashes != 2 || (length != 10 && !s.hasTime)) return std::nullopt;
  bool ok = ReadField(body, 1, 2, s.month) && ReadField(body, 4, 2, s.day) &&
            ReadField(body, 7, 4, s.year);
  if (s.hasTime)
    ok = ok && ReadField(body, 12, 2, s.hour) && ReadField(body, 15, 2, s.minute) &&
         ReadField(body, 18, 2, s.second) && ValidTime(s);
  rtl::TDateTime unused;
  if (!ok || !rtl::TryEncodeDate(s.year, s.month, s.day, unused)) return std::nullopt;
  return s;
}

std::string TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string Format(const Stamp& s, Dialect dialect) {
  using std::to_string;
  std::string out = dialect == Dialect::Oracle
                        ? TwoDigits(s.day) + "/" + TwoDigits(s.month) + "/" + to_string(s.year)
                        : to_string(s.year) + "-" + to_string(s.month) + "-" + to_string(s.day);
  // Time parts are never padded: hour 7, minute 5 and second 0 give 7:5:0.
  if (s.hasTime)
    out += " " + to_string(s.hour) + ":" + to_string(s.minute) + ":" + to_string(s.second);
  return out;
}

}  // namespace

std::optional<std::string> PortableDateFor(const std::string& content, Dialect dialect) {
  const std::string body = rtl::TrimLeft(content);
  const auto stamp = ReadStamp(body);
  if (!stamp) return std::nullopt;
  // Blanks cut before reading are put back in front of the new text. Trailing blanks count toward
  // the length and so fail the shape check.
  return content.substr(0, content.size() - body.size()) + Format(*stamp, dialect);
}

void RewriteDateLiterals(std::string_view s, SqlMask& mask, Dialect dialect) {
  std::set<int> seen;  // a literal written twice is one piece: rewrite it once
  for (auto hit = mask.Next(s); hit; hit = mask.Next(s, hit->pos + hit->len)) {
    if (mask.KindOf(hit->index) != SqlMask::Kind::String || !seen.insert(hit->index).second)
      continue;
    if (auto date = PortableDateFor(mask.Content(hit->index), dialect))
      mask.SetContent(hit->index, *date);
  }
}

}  // namespace sql
