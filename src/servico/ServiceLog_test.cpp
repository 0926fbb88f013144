/*
 * Checks the log line format and file name, that failures are swallowed, the memory line, and
 * parsing of the MemAvailable field, each against a private program folder.
 */
#include "servico/ServiceLog.h"

#include <gtest/gtest.h>

#include "rtl/DateTime.h"
#include "servico/MemoryStatus.h"
#include "servico/ServiceTestHome.h"

TEST(ServiceLog, LineGoesToTheDailyFileOfTheProgramFolderOnOneLine) {
  ServiceTestHome home;
  // The fixed clock sets both the file's YYMMDD suffix and the "HH:MM:SS" time at the start of the
  // line.
  rtl::SetClock([] { return rtl::EncodeDate(2026, 3, 7) + rtl::EncodeTime(9, 5, 3, 0); });
  servico::GeraLog("falha ao ler\r\npedido 12", "E");
  // Resetting the clock leaves later tests on the real time.
  rtl::SetClock(nullptr);
  std::string text;
  ASSERT_TRUE(rtl::ReadFileText(home.Path() + "/Log/JovECommerce_260307.log", text));
  // The CR and LF inside the message each become a space, so the entry stays on one line ending in
  // "|\r\n".
  EXPECT_EQ(text, "09:05:03|E|falha ao ler  pedido 12|\r\n");
}

TEST(ServiceLog, UnwritableLogFolderLosesTheLineWithoutFailing) {
  ServiceTestHome home;
  // A file named Log blocks the folder from being created.
  rtl::WriteFileAtomic(home.Path() + "/Log", "a file where the folder should be");
  EXPECT_NO_THROW(servico::GeraLog("lost", "I"));
  rtl::SetProgramFolder("/proc/self/nonexistent");
  EXPECT_NO_THROW(servico::CalculosMemoria("Inicio"));
}

TEST(ServiceLog, MemoryLineAndReport) {
  EXPECT_EQ(servico::MemoryLine("Inicio", 1532, 20480),
            "Inicio Disponível : 1532 MB,  Programa : 20480");
  ServiceTestHome home;
  servico::TrimAppMemorySize();
  servico::CalculosMemoria("Fim");
  std::vector<std::string> messages = home.LogMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "I|Executado Redutor de Memória");
  EXPECT_TRUE(messages[1].starts_with("I|Fim Disponível : ")) << messages[1];
  EXPECT_NE(messages[1].find(" MB,  Programa : "), std::string::npos);
}

// The MemAvailable value is taken from its own line among the others; a missing field or a value
// that is not a number returns false.
TEST(MemoryStatus, ParsesMemAvailable) {
  long long kib = 0;
  EXPECT_TRUE(
      ParseMemAvailableKiB("MemTotal:  16000 kB\nMemFree: 10 kB\nMemAvailable:    "
                           "8388608 kB\nBuffers: 1 kB\n",
                           kib));
  EXPECT_EQ(kib, 8388608);
  EXPECT_FALSE(ParseMemAvailableKiB("MemTotal: 16000 kB\n", kib));
  EXPECT_FALSE(ParseMemAvailableKiB("MemAvailable: lots\n", kib));
  EXPECT_GT(AvailableMemoryMiB(), 0);
  EXPECT_GT(ProgramMemoryKiB(), 0);
}
