/*
 * Tests line layout, file naming and the folder fallback against a temporary program folder and a
 * fixed clock, and that concurrent writers never interleave lines. The fixture replaces
 * process-wide state (program folder, clock, active form), so TearDown restores each of them for
 * the tests that follow.
 */
#include "jovlib/sql/SqlLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "rtl/Files.h"

namespace sql {
namespace {

namespace fs = std::filesystem;

// A temporary program folder and a clock set by the test.
class SqlLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = rtl::ProgramFolder();
    // mkdtemp replaces the X's in place with a unique name and creates the directory, returning
    // null on failure.
    char tmpl[] = "/tmp/jovsqllog.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = std::string(tmpl) + "/";
    rtl::SetProgramFolder(home_);
    SetNow(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
  }
  void TearDown() override {
    rtl::SetClock(nullptr);
    SetFormularioAtivo(nullptr);
    rtl::SetProgramFolder(previousFolder_);
    fs::remove_all(home_);
  }

  void SetNow(rtl::TDateTime now) {
    // The lambda holds a copy of `now`, so the clock stays fixed until the next SetNow or
    // TearDown.
    rtl::SetClock([now] { return now; });
  }
  std::string Read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(rtl::ReadFileText(path, text)) << path;
    return text;
  }

  std::string home_;
  std::string previousFolder_;
};

// The bars inside the message become ß and each line break, CR LF or bare LF, a single blank; the
// trailing LF's blank is removed by Trim.
TEST_F(SqlLogFile, LineLayoutOnOneLine) {
  const std::string line = LinhaLogSQL(
      "10.0.0.5", "", "", rtl::Now(), "ExecSQL (erro: a|b): SELECT *\r\nFROM T\nWHERE A = 'x|y'\n");
  EXPECT_EQ(line,
            "|10.0.0.5|||05/03/24 14:07:09|ExecSQL (erro: aßb): SELECT * FROM T WHERE A = "
            "'xßy'|\r\n");
}

TEST_F(SqlLogFile, AppendsPerMachineAndDay) {
  GravaLogSQL("SRV01", "10.0.0.5", "", "primeira");
  GravaLogSQL("SRV01", "10.0.0.5", "ana", "segunda");
  // Moving the clock past midnight starts a new file, while the first two lines share the earlier
  // one in write order.
  SetNow(rtl::EncodeDate(2024, 3, 6) + rtl::EncodeTime(0, 0, 1, 0));
  GravaLogSQL("SRV01", "10.0.0.5", "", "depois da meia-noite");

  EXPECT_EQ(Read(home_ + "Log/SQL/SRV01-20240305.log"),
            "|10.0.0.5|||05/03/24 14:07:09|primeira|\r\n"
            "|10.0.0.5||ana|05/03/24 14:07:09|segunda|\r\n");
  EXPECT_EQ(Read(home_ + "Log/SQL/SRV01-20240306.log"),
            "|10.0.0.5|||06/03/24 00:00:01|depois da meia-noite|\r\n");
}

TEST_F(SqlLogFile, UnknownMachineAndActiveForm) {
  SetFormularioAtivo([] { return std::string("FrmPrincipal"); });
  GravaLogSQL("", "", "", "x");
  EXPECT_EQ(Read(home_ + "Log/SQL/MaqDesconhecida-20240305.log"),
            "||FrmPrincipal||05/03/24 14:07:09|x|\r\n");
}

TEST_F(SqlLogFile, FolderThatCannotBeMadeFallsBackToProgramFolder) {
  // A regular file named Log blocks creation of Log/SQL/, so the log goes straight into the
  // program folder.
  ASSERT_TRUE(rtl::AppendFileText(home_ + "Log", "a file in the way"));
  GravaLogSQL("SRV01", "", "", "x");
  EXPECT_TRUE(rtl::FileExists(home_ + "SRV01-20240305.log"));
}

TEST_F(SqlLogFile, UnwritableFileRaises) {
  ASSERT_TRUE(rtl::AppendFileText(home_ + "blocker", ""));
  // The program folder lies under a regular file, so neither Log/SQL/ nor the fallback folder can
  // hold the file and the append fails.
  rtl::SetProgramFolder(home_ + "blocker/sub/");
  EXPECT_THROW(GravaLogSQL("SRV01", "", "", "x"), SqlLogError);
}

TEST_F(SqlLogFile, HostNameIsNeverAPath) {
  EXPECT_EQ(NomeArquivoLogSQL("../etc/x", rtl::Now()), ".._etc_x-20240305.log");
}

TEST_F(SqlLogFile, ConcurrentWritersKeepWholeLines) {
  constexpr int kThreads = 6, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        GravaLogSQL("SRV01", "10.0.0.5", "", std::string(300, static_cast<char>('a' + t)));
    });
  for (auto& th : threads) th.join();

  const std::string text = Read(home_ + "Log/SQL/SRV01-20240305.log");
  const std::string prefix = "|10.0.0.5|||05/03/24 14:07:09|";
  int lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(at, end - at);
    // Each line must be the prefix, 300 copies of one thread's letter and the closing bar; two
    // threads' text mixed in one line would fail the length or content check.
    ASSERT_EQ(line.size(), prefix.size() + 301) << line;
    const char c = line[prefix.size()];
    EXPECT_EQ(line, prefix + std::string(300, c) + "|");
    at = end + 2;
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

}  // namespace
}  // namespace sql
