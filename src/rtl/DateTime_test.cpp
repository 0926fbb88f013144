/*
 * Checks the TDateTime helpers by round trips and fixed values: encoding and decoding,
 * FormatDateTime under the default Brazilian settings, and parsing with the clock pinned so that
 * texts without a full year resolve the same on every run.
 */
#include "rtl/DateTime.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(DateTime, EncodeDecode) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
  // Day 0 is 1899-12-30, so 2000-01-01 is 2 days to reach 1900 plus 100 years with 24 leap days: 2
  // + 36524 = 36526.
  EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
  int y, m, d;
  DecodeDate(EncodeDate(2024, 2, 29), y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  int h, n, s, ms;
  DecodeTime(EncodeTime(23, 59, 58, 999), h, n, s, ms);
  // The four fields are packed into one number so that one check shows them all: 23, 59, 58, 999
  // give 230000000 + 5900000 + 58000 + 999 = 235958999.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235958999);
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 13)), 1);  // a Sunday
  TDateTime out;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
}

TEST(DateTime, Format) {
  TDateTime dt = EncodeDate(2026, 3, 5) + EncodeTime(7, 8, 9, 45);
  EXPECT_EQ(FormatDateTime("yymmdd", dt), "260305");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss.zzz", dt), "05/03/2026 07:08:09.045");
  // mm right after hh is read as minutes, so this expects 08, not the month.
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd\"T\"hh:mm:ss", dt), "2026-03-05T07:08:09");
  EXPECT_EQ(FormatDateTime("d 'de' mmmm", dt), "5 de março");
  EXPECT_EQ(DateToStr(dt), "05/03/2026");
  EXPECT_EQ(TimeToStr(dt), "07:08:09");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 5)), "05/03/2026");  // no time at midnight
  EXPECT_EQ(DateTimeToStr(dt), "05/03/2026 07:08:09");
}

TEST(DateTime, Parse) {
  // Today is pinned to 2026-12-13: "05/03" is expected to take the year 2026 and "05/03/80" to
  // become 1980.
  SetClock([] { return EncodeDate(2026, 12, 13); });
  struct Case {
    const char* text;
    bool ok;
    int y, m, d;
  } cases[] = {{"05/03/2026", true, 2026, 3, 5}, {"5/3/26", true, 2026, 3, 5},
               {"31/02/2026", false, 0, 0, 0},   {"2026-03-05", false, 0, 0, 0},
               {"", false, 0, 0, 0},             {"05/03", true, 2026, 3, 5},
               {"05/03/80", true, 1980, 3, 5}};
  for (const auto& c : cases) {
    TDateTime out;
    ASSERT_EQ(TryStrToDate(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(out, EncodeDate(c.y, c.m, c.d)) << c.text;
    }
  }
  TDateTime out;
  ASSERT_TRUE(TryStrToDateTime("05/03/2026 10:20:30", out));
  EXPECT_DOUBLE_EQ(out, EncodeDate(2026, 3, 5) + EncodeTime(10, 20, 30, 0));
  ASSERT_TRUE(TryISO8601ToDate("2026-03-05T10:20:30.5-03:00", out));
  EXPECT_DOUBLE_EQ(out, EncodeDate(2026, 3, 5) + EncodeTime(10, 20, 30, 500));
  SetClock(nullptr);
}
