/*
 * TDateTime is a double counting days from 1899-12-30, with the time of day as a fraction. Dates
 * go through whole days since 1970-01-01 by a civil-calendar calculation and are shifted by
 * kDelphiEpochFromUnix. Now reads an optional replaceable clock before the system time.
 * FormatDateTime walks a pattern of letter runs and may expand short or long formats up to two
 * levels deep. TryStrToDate takes the order of its parts from ShortDateFormat.
 */
#include "rtl/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

namespace rtl {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 0001-01-01 to the given date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // January and February count as months of the year before, so a leap day falls at the end of the
  // shifted year.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * mp + 2) / 5 gives the days before month mp of a year starting in March: 0 for March, 31
  // for April.
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;  // days since 1970-01-01
}

// The inverse of DaysFromCivil: z counts days since 1970-01-01.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = static_cast<long long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// 1970-01-01 is serial 25569, so a serial is Unix days minus this value.
const long long kDelphiEpochFromUnix = -25569;  // 1899-12-30 in days since 1970-01-01

std::mutex gClockMutex;
// An empty gClock means system time; gClockMutex guards every read and replacement.
Clock gClock;

TDateTime SystemNow() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Whole seconds go to localtime_r, and the milliseconds are added back in EncodeTime.
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms % 1000));
}

// Splits a time value into milliseconds of the day, rounding to the nearest ms.
long long MsOfDay(TDateTime dt) {
  // The absolute value makes the fraction positive for negative serials. Rounding can reach a full
  // day, e.g. 0.9999999999 gives 86400000, so that case is capped at the day's last millisecond
  // and DecodeTime never yields hour 24.
  double frac = std::fabs(dt - std::trunc(dt));
  long long ms = std::llround(frac * kMsPerDay);
  return ms >= 86400000 ? 86399999 : ms;
}

}  // namespace

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; TryEncodeDate checks the month before calling, and || stops at the failing
  // check.
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool TryEncodeDate(int y, int m, int d, TDateTime& out) {
  // For example, 2025-02-29 fails because DaysInMonth(2025, 2) is 28.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  out = static_cast<double>(DaysFromCivil(y, m, d) - kDelphiEpochFromUnix);
  return true;
}

TDateTime EncodeDate(int y, int m, int d) {
  TDateTime out;
  if (!TryEncodeDate(y, m, d, out)) throw EConvertError("Invalid argument to date encode");
  return out;
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  out = (((h * 60.0 + n) * 60.0 + s) * 1000.0 + ms) / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
  TDateTime out;
  if (!TryEncodeTime(h, n, s, ms, out)) throw EConvertError("Invalid argument to time encode");
  return out;
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
  CivilFromDays(static_cast<long long>(std::trunc(dt)) + kDelphiEpochFromUnix, y, m, d);
}

void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms) {
  // 0.5 gives 43200000 ms, which splits into 12:00:00.000.
  long long t = MsOfDay(dt);
  ms = static_cast<int>(t % 1000);
  t /= 1000;
  s = static_cast<int>(t % 60);
  t /= 60;
  n = static_cast<int>(t % 60);
  h = static_cast<int>(t / 60);
}

TDateTime DateOf(TDateTime dt) { return std::trunc(dt); }
TDateTime TimeOf(TDateTime dt) { return std::fabs(dt - std::trunc(dt)); }

int DayOfWeek(TDateTime dt) {
  long long days = static_cast<long long>(std::trunc(dt));
  // 1899-12-30 was a Saturday (7).
  return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

TDateTime IncDay(TDateTime dt, int days) { return dt + days; }

void SetClock(Clock clock) {
  std::lock_guard lock(gClockMutex);
  gClock = std::move(clock);
}

TDateTime Now() {
  {
    std::lock_guard lock(gClockMutex);
    // The clock function runs while the mutex is held, so it must not call Now or SetClock.
    if (gClock) return gClock();
  }
  // The system time is read after the lock is released.
  return SystemNow();
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

TDateTime FromUnixTime(long long seconds) {
  // 0 gives 25569.0.
  return static_cast<double>(seconds) / 86400.0 - kDelphiEpochFromUnix;
}

long long ToUnixTime(TDateTime dt) {
  // Rounds to the nearest second.
  return std::llround((dt + kDelphiEpochFromUnix) * 86400.0);
}

namespace {

std::string Pad(int v, int width) {
  char buf[16];
  // Pad(7, 2) gives "07".
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

int CountRun(std::string_view f, size_t i, char lower) {
  int n = 0;
  while (i + n < f.size() && (f[i + n] | 0x20) == lower) ++n;
  return n;
}

void AppendFormatted(std::string& out, std::string_view f, TDateTime dt, const FormatSettings& fs,
                     int depth);

// depth stops short or long formats from expanding deeper than two levels.
void AppendFormatted(std::string& out, std::string_view f, TDateTime dt, const FormatSettings& fs,
                     int depth) {
  int y, mo, d, h, n, s, ms;
  DecodeDate(dt, y, mo, d);
  DecodeTime(dt, h, n, s, ms);
  // Either marker anywhere in the pattern makes every h print in 12-hour form.
  bool ampm = ContainsText(f, "am/pm") || ContainsText(f, "a/p");
  bool lastWasHour = false;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    char lc = static_cast<char>(c | 0x20);
    // Quoted text is copied without its quotes; with no closing quote, the rest of the pattern is
    // copied.
    if (c == '\'' || c == '"') {
      size_t end = f.find(c, i + 1);
      if (end == std::string_view::npos) end = f.size();
      out.append(f.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (c == '/') {
      // Separator characters leave lastWasHour alone, so in "hh:mm" the m still means minutes.
      out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (c == ':') {
      out += fs.TimeSeparator;
      ++i;
      continue;
    }
    if (StartsText("am/pm", f.substr(i))) {
      out += h < 12 ? "AM" : "PM";
      i += 5;
      continue;
    }
    if (StartsText("a/p", f.substr(i))) {
      out += h < 12 ? "A" : "P";
      i += 3;
      continue;
    }
    // A letter consumes its whole run; any other character is taken one at a time.
    int run = lc >= 'a' && lc <= 'z' ? CountRun(f, i, lc) : 1;
    switch (lc) {
      // Five d's give the short date format and six or more give the long one.
      case 'd':
        if (run == 1) out += std::to_string(d);
        else if (run == 2) out += Pad(d, 2);
        else if (run == 3) out += fs.ShortDayNames[DayOfWeek(dt) - 1];
        else if (run == 4) out += fs.LongDayNames[DayOfWeek(dt) - 1];
        else if (depth < 2) AppendFormatted(out, run == 5 ? fs.ShortDateFormat : fs.LongDateFormat, dt, fs, depth + 1);
        lastWasHour = false;
        break;
      case 'y':
        // For 2026, y or yy gives "26" and three or more give "2026".
        out += run <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
        lastWasHour = false;
        break;
      case 'm':
        if (lastWasHour && run <= 2) {  // minutes after an hour
          out += run == 1 ? std::to_string(n) : Pad(n, 2);
        } else if (run == 1) out += std::to_string(mo);
        else if (run == 2) out += Pad(mo, 2);
        else if (run == 3) out += fs.ShortMonthNames[mo - 1];
        else out += fs.LongMonthNames[mo - 1];
        lastWasHour = false;
        break;
      case 'h': {
        // Hours 0 and 12 both show as 12.
        int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
        out += run == 1 ? std::to_string(hh) : Pad(hh, 2);
        lastWasHour = true;
        break;
      }
      case 'n':
        out += run == 1 ? std::to_string(n) : Pad(n, 2);
        lastWasHour = false;
        break;
      case 's':
        out += run == 1 ? std::to_string(s) : Pad(s, 2);
        lastWasHour = false;
        break;
      case 'z':
        out += run >= 3 ? Pad(ms, 3) : std::to_string(ms);
        break;
      case 'c':
        // The long time follows only when the time of day is not zero.
        if (depth < 2) {
          AppendFormatted(out, fs.ShortDateFormat, dt, fs, depth + 1);
          if (TimeOf(dt) != 0) {
            out += ' ';
            AppendFormatted(out, fs.LongTimeFormat, dt, fs, depth + 1);
          }
        }
        break;
      case 't':
        if (depth < 2)
          AppendFormatted(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs,
                          depth + 1);
        break;
      default:
        // Unhandled letters and other characters are copied as they are.
        out.append(f.substr(i, run));
    }
    i += run;
  }
}

// Reads up to maxDigits digits at i.
bool ReadNumber(std::string_view s, size_t& i, int maxDigits, int& out) {
  // For example, with maxDigits 4, "123456" yields 1234 and leaves i at 4; it is false when no
  // digit stands at i.
  size_t start = i;
  out = 0;
  while (i < s.size() && i - start < static_cast<size_t>(maxDigits) && s[i] >= '0' && s[i] <= '9')
    out = out * 10 + (s[i++] - '0');
  return i > start;
}

}  // namespace

std::string FormatDateTime(std::string_view fmt, TDateTime dt, const FormatSettings& fs) {
  std::string out;
  // An empty pattern formats as "c".
  AppendFormatted(out, fmt.empty() ? "c" : fmt, dt, fs, 0);
  return out;
}

std::string DateToStr(TDateTime dt, const FormatSettings& fs) {
  return FormatDateTime(fs.ShortDateFormat, dt, fs);
}

std::string TimeToStr(TDateTime dt, const FormatSettings& fs) {
  return FormatDateTime(fs.LongTimeFormat, dt, fs);
}

std::string DateTimeToStr(TDateTime dt, const FormatSettings& fs) {
  return FormatDateTime("c", dt, fs);
}

bool TryStrToDate(std::string_view s, TDateTime& out, const FormatSettings& fs) {
  std::string t = Trim(s);
  // Order of the parts from the short date format.
  std::vector<char> order;
  // The first d, m and y of the format give the order: "dd/mm/yyyy" gives d m y and "yyyy-mm-dd"
  // gives y m d.
  for (char c : fs.ShortDateFormat) {
    char lc = static_cast<char>(c | 0x20);
    if ((lc == 'd' || lc == 'm' || lc == 'y') &&
        std::find(order.begin(), order.end(), lc) == order.end())
      order.push_back(lc);
  }
  if (order.size() != 3) order = {'d', 'm', 'y'};
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  size_t i = 0;
  int count = 0;
  // Up to three numbers are read, each up to four digits. Reading stops after the first or second
  // number when no DateSeparator follows it.
  for (; count < 3; ++count) {
    size_t start = i;
    if (!ReadNumber(t, i, 4, parts[count])) break;
    digits[count] = static_cast<int>(i - start);
    if (count < 2) {
      if (i >= t.size() || t[i] != fs.DateSeparator) {
        // The number just read is counted before leaving.
        ++count;
        break;
      }
      ++i;
    }
  }
  // All of the text must be consumed, with at least two numbers read.
  if (i != t.size() || count < 2) return false;
  int y = 0, m = 0, d = 0, ydigits = 4;
  // The two numbers fill day and month in the order of the format, and the year is the current
  // one; with d m y, "13/12" gives the 13th of December.
  if (count == 2) {  // day and month of the current year
    int k = 0;
    for (char o : order) {
      if (o == 'y') continue;
      (o == 'd' ? d : m) = parts[k++];
    }
    int cy, cm, cd;
    DecodeDate(Date(), cy, cm, cd);
    y = cy;
  } else {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'd') d = parts[k];
      else if (order[k] == 'm') m = parts[k];
      else {
        y = parts[k];
        ydigits = digits[k];
      }
    }
    // In 2026, "31/12/76" gives 2076 and "31/12/77" gives 1977.
    if (ydigits <= 2) {  // two-digit years: a 50-year window around the current year
      int cy, cm, cd;
      DecodeDate(Date(), cy, cm, cd);
      int century = cy / 100 * 100;
      y += century;
      if (y > cy + 50) y -= 100;
      else if (y <= cy - 50) y += 100;
    }
  }
  return TryEncodeDate(y, m, d, out);
}

bool TryStrToTime(std::string_view s, TDateTime& out, const FormatSettings& fs) {
  std::string t = Trim(s);
  size_t i = 0;
  int h = 0, n = 0, sec = 0, ms = 0;
  // Hours are required; minutes, seconds and the fraction are optional.
  if (!ReadNumber(t, i, 2, h)) return false;
  if (i < t.size() && t[i] == fs.TimeSeparator) {
    ++i;
    if (!ReadNumber(t, i, 2, n)) return false;
    if (i < t.size() && t[i] == fs.TimeSeparator) {
      ++i;
      if (!ReadNumber(t, i, 2, sec)) return false;
      if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        size_t start = i;
        if (!ReadNumber(t, i, 3, ms)) return false;
        // The fraction is scaled to milliseconds, so ".5" gives 500.
        for (size_t k = i - start; k < 3; ++k) ms *= 10;
      }
    }
  }
  std::string rest = UpperCase(Trim(t.substr(i)));
  // "12:30 AM" gives 00:30 and "1 PM" gives 13:00; any other leftover text fails.
  if (rest == "PM" && h < 12) h += 12;
  else if (rest == "AM" && h == 12) h = 0;
  else if (!rest.empty() && rest != "AM" && rest != "PM") return false;
  return TryEncodeTime(h, n, sec, ms, out);
}

bool TryStrToDateTime(std::string_view s, TDateTime& out, const FormatSettings& fs) {
  std::string t = Trim(s);
  // The text splits at its first blank into date and time; with no blank, the time is 0.
  auto blank = t.find(' ');
  TDateTime d, tm = 0;
  if (blank == std::string::npos) return TryStrToDate(t, out, fs);
  if (!TryStrToDate(t.substr(0, blank), d, fs) || !TryStrToTime(t.substr(blank + 1), tm, fs))
    return false;
  out = d + tm;
  return true;
}

TDateTime StrToDate(std::string_view s, const FormatSettings& fs) {
  TDateTime out;
  if (!TryStrToDate(s, out, fs)) throw EConvertError("'" + std::string(s) + "' is not a valid date");
  return out;
}

TDateTime StrToDateTime(std::string_view s, const FormatSettings& fs) {
  TDateTime out;
  if (!TryStrToDateTime(s, out, fs))
    throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
  return out;
}

TDateTime StrToDateDef(std::string_view s, TDateTime def, const FormatSettings& fs) {
  TDateTime out;
  // The default is returned when parsing fails.
  return TryStrToDate(s, out, fs) ? out : def;
}

bool TryISO8601ToDate(std::string_view s, TDateTime& out) {
  std::string t = Trim(s);
  size_t i = 0;
  int y, m, d, h = 0, n = 0, sec = 0, ms = 0;
  // The year must be exactly four digits.
  if (!ReadNumber(t, i, 4, y) || i != 4 || i >= t.size() || t[i++] != '-') return false;
  if (!ReadNumber(t, i, 2, m) || i >= t.size() || t[i++] != '-') return false;
  if (!ReadNumber(t, i, 2, d)) return false;
  if (i < t.size() && (t[i] == 'T' || t[i] == ' ')) {
    ++i;
    if (!ReadNumber(t, i, 2, h) || i >= t.size() || t[i++] != ':') return false;
    if (!ReadNumber(t, i, 2, n)) return false;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!ReadNumber(t, i, 2, sec)) return false;
    }
    // Only the first three fraction digits count and further ones are skipped, so ".1234" gives
    // 123 ms.
    if (i < t.size() && t[i] == '.') {
      ++i;
      size_t start = i;
      int frac;
      if (!ReadNumber(t, i, 3, frac)) return false;
      ms = frac;
      for (size_t k = i - start; k < 3; ++k) ms *= 10;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
  }
  // Text after the last field is not examined, so a suffix such as Z leaves the value as the
  // written digits.
  TDateTime dd, tt;
  if (!TryEncodeDate(y, m, d, dd) || !TryEncodeTime(h, n, sec, ms, tt)) return false;
  out = dd + tt;
  return true;
}

}  // namespace rtl
