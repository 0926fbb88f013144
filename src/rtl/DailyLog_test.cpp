/*
 * Drives DailyLog through a test clock, four threads at once, a folder that cannot be created and
 * a KeepOpen scope, then reads the written files back.
 */
#include "rtl/DailyLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "rtl/Files.h"
#include "rtl/Strings.h"

using namespace rtl;

TEST(DailyLog, LineFormatAndDayChange) {
  auto dir = std::filesystem::temp_directory_path() / ("jovlog_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  DailyLog log((dir / "Log").string());
  // One second before midnight, so the second write, a day later, goes to another file.
  TDateTime t = EncodeDate(2026, 12, 13) + EncodeTime(23, 59, 59, 0);
  SetClock([&] { return t; });
  log.Write("a\r\nb\t\x1b[2J", "I");
  t = EncodeDate(2026, 12, 14) + EncodeTime(0, 0, 1, 0);
  log.Write("next day", "E");
  // An empty clock makes Now read the system time again.
  SetClock(nullptr);
  std::string day1, day2;
  ASSERT_TRUE(ReadFileText((dir / "Log" / "JovECommerce_261213.log").string(), day1));
  ASSERT_TRUE(ReadFileText((dir / "Log" / "JovECommerce_261214.log").string(), day2));
  EXPECT_EQ(day1, "23:59:59|I|a  b\\t\\x1b[2J|\r\n");
  EXPECT_EQ(day2, "00:00:01|E|next day|\r\n");
}

TEST(DailyLog, ConcurrentWritersLoseNoLine) {
  auto dir = std::filesystem::temp_directory_path() / ("jovlog2_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  DailyLog log(dir.string());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) log.Write("line", "I");
    });
  for (auto& th : threads) th.join();
  std::string text;
  ASSERT_TRUE(ReadFileText(log.FileNameFor(Now()), text));
  // 800 lines, each ending in CR LF, split on LF into 801 pieces, the last one empty.
  EXPECT_EQ(Split(text, '\n').size(), 801u);
}

TEST(DailyLog, UnwritableFolderLosesTheLineAndNamesThePath) {
  // The folder cannot be created under /proc, so the write fails before any file is opened; the
  // error quotes the folder with its trailing delimiter.
  DailyLog log("/proc/none/Log");
  std::string error;
  EXPECT_FALSE(log.Write("x", "I", &error));
  EXPECT_NE(error.find("/proc/none/Log/"), std::string::npos) << error;
}

// While a KeepOpen scope lives, lines go to the file already open (here: moved away);
// afterwards every line opens the day's file by its name again.
TEST(DailyLog, KeepOpenHoldsTheFileUntilTheScopeEnds) {
  auto dir = std::filesystem::temp_directory_path() / ("jovlog3_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  DailyLog log(dir.string());
  const std::string name = log.FileNameFor(Now());
  const std::string moved = (dir / "moved.log").string();
  {
    DailyLog::KeepOpen keep;
    ASSERT_TRUE(log.Write("one", "I"));
    // Renaming leaves the descriptor open, so "two" lands in the moved file and no file appears
    // under the old name.
    std::filesystem::rename(name, moved);
    ASSERT_TRUE(log.Write("two", "I"));
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  // With the scope gone, the file is closed after each line, so this write creates a new file by
  // the day's name.
  ASSERT_TRUE(log.Write("three", "I"));
  std::string kept, reopened;
  ASSERT_TRUE(ReadFileText(moved, kept));
  ASSERT_TRUE(ReadFileText(name, reopened));
  // "one" and "two" each end in CR LF, giving three pieces.
  EXPECT_EQ(Split(kept, '\n').size(), 3u);
  EXPECT_NE(reopened.find("|I|three|"), std::string::npos);
  std::filesystem::remove_all(dir);
}
