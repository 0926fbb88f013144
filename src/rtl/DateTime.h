#pragma once
// TDateTime as in the original run time: days since 1899-12-30, time as the fraction.
#include <functional>
#include <string>
#include <string_view>

#include "rtl/FormatSettings.h"

namespace rtl {

using TDateTime = double;

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);
TDateTime IncDay(TDateTime dt, int days = 1);
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The clock. Tests replace it; nullptr restores the system clock (local time).
using Clock = std::function<TDateTime()>;
void SetClock(Clock clock);
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime FromUnixTime(long long seconds);  // UTC seconds to TDateTime (no zone shift)
long long ToUnixTime(TDateTime dt);

// Delphi FormatDateTime patterns: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz c t tt am/pm / : and quoted literals.
std::string FormatDateTime(std::string_view fmt, TDateTime dt,
                           const FormatSettings& fs = DefaultFormatSettings());
std::string DateToStr(TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());
std::string TimeToStr(TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());
// Date, and the time only when it is not midnight.
std::string DateTimeToStr(TDateTime dt, const FormatSettings& fs = DefaultFormatSettings());

// Parsing by the short date format's order of d, m, y; optional time after a blank.
bool TryStrToDate(std::string_view s, TDateTime& out,
                  const FormatSettings& fs = DefaultFormatSettings());
bool TryStrToTime(std::string_view s, TDateTime& out,
                  const FormatSettings& fs = DefaultFormatSettings());
bool TryStrToDateTime(std::string_view s, TDateTime& out,
                      const FormatSettings& fs = DefaultFormatSettings());
TDateTime StrToDate(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());
TDateTime StrToDateTime(std::string_view s, const FormatSettings& fs = DefaultFormatSettings());
TDateTime StrToDateDef(std::string_view s, TDateTime def,
                       const FormatSettings& fs = DefaultFormatSettings());
// ISO 8601 "2024-03-05", "2024-03-05T10:20:30", with optional fraction and zone; the zone
// is ignored (wall-clock time as written).
bool TryISO8601ToDate(std::string_view s, TDateTime& out);

}  // namespace rtl
