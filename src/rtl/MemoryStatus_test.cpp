/*
 * Checks the /proc/meminfo parser on a fixed text and checks that both live figures are positive.
 */
#include "rtl/MemoryStatus.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(MemoryStatus, ParsesMemAvailable) {
  long long kib = 0;
  EXPECT_TRUE(
      ParseMemAvailableKiB("MemTotal:  16000 kB\nMemFree: 10 kB\nMemAvailable:    "
                           "8388608 kB\nBuffers: 1 kB\n",
                           kib));
  EXPECT_EQ(kib, 8388608);
  // Both a missing MemAvailable line and a value that is not a number give false.
  EXPECT_FALSE(ParseMemAvailableKiB("MemTotal: 16000 kB\n", kib));
  EXPECT_FALSE(ParseMemAvailableKiB("MemAvailable: lots\n", kib));
  EXPECT_GT(AvailableMemoryMiB(), 0);
  EXPECT_GT(ProgramMemoryKiB(), 0);
}
