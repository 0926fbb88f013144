#include "rtl/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>

#include "rtl/DailyLog.h"
#include "rtl/FileLock.h"
#include "rtl/IniFile.h"
#include "rtl/ProcessoFilho.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
  TempFolder() {
    char modelo[] = "/tmp/jovfiles.XXXXXX";
    path = mkdtemp(modelo);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// Points the program folder at `folder` while alive.
struct ProgramFolderAt {
  explicit ProgramFolderAt(const std::string& folder) { rtl::SetProgramFolder(folder); }
  ~ProgramFolderAt() { rtl::SetProgramFolder(previous); }
  std::string previous = rtl::ProgramFolder();
};

// True when creating `dir` fails with `esperado`, tried as an unprivileged user when root
// (root writes anywhere).
bool FalhaCom(const std::string& dir, int esperado) {
  if (geteuid() != 0) return !rtl::ForceDirectories(dir) && errno == esperado;
  pid_t pid = fork();
  if (pid == 0) {
    bool ok = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(ok && !rtl::ForceDirectories(dir) && errno == esperado ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The log folder's failure is reported with its real cause, not that of a later check.
TEST(Files, ForceDirectoriesKeepsTheCauseOfItsFailure) {
  TempFolder t;
  EXPECT_TRUE(rtl::ForceDirectories(t.path + "/a/b/"));
  EXPECT_TRUE(rtl::ForceDirectories(t.path + "/a/b/"));
  ASSERT_TRUE(rtl::WriteFileAtomic(t.path + "/arquivo", "x"));
  EXPECT_FALSE(rtl::ForceDirectories(t.path + "/arquivo/Log/"));
  EXPECT_EQ(errno, ENOTDIR);
  fs::create_directory(t.path + "/fechada");
  fs::permissions(t.path + "/fechada", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(FalhaCom(t.path + "/fechada/Log/", EACCES));
}

namespace {

// What the program reaches through links below its folder prog ("Log" -> outside, "file" ->
// outside/target, which holds "kept"): one mark per step, then the target's text.
std::string WhatLinksReach(const std::string& prog, const std::string& outside) {
  std::string marks;
  auto mark = [&marks](bool ok) { marks += ok ? '1' : '0'; };
  ProgramFolderAt program(prog);
  mark(rtl::ForceDirectories(prog + "Log/Excecao/"));
  mark(rtl::WriteFileAtomic(prog + "Log/dump", "x"));
  mark(rtl::AppendFileText(prog + "Log/sql.log", "x"));
  mark(rtl::AppendFileText(prog + "file", "+"));
  mark(static_cast<bool>(rtl::OpenFile(prog + "file", O_RDONLY)));
  mark(rtl::WriteFileAtomic(prog + "file", "new"));
  mark(fs::is_symlink(prog + "file"));
  std::string text;
  rtl::ReadFileText(outside + "target", text);
  return marks + " " + text;
}

}  // namespace

// Below the program folder a process that stays root follows no link, to a folder or to a
// file (a link in place of a written file is replaced); one that runs as the folder's owner
// follows them. Elsewhere links are followed as usual.
TEST(Files, LinksBelowTheProgramFolderAreFollowedOnlyByItsOwner) {
  enum Run { StaysRoot, Owner };
  for (Run run : {StaysRoot, Owner}) {
    SCOPED_TRACE(run);
    if (run == StaysRoot && geteuid() != 0) continue;
    TempFolder t;
    const std::string prog = t.path + "/prog/", outside = t.path + "/outside/";
    fs::create_directories(prog);
    fs::create_directories(outside);
    ASSERT_TRUE(rtl::WriteFileAtomic(outside + "target", "kept", 0644));
    fs::create_directory_symlink(outside, prog + "Log");
    fs::create_symlink(outside + "target", prog + "file");
    const bool becomesOwner = run == Owner && geteuid() == 0;
    if (becomesOwner) {
      for (const std::string& p : {prog, outside, outside + "target", prog + "Log", prog + "file"})
        ASSERT_EQ(lchown(p.c_str(), 65534, 65534), 0) << p;
    }
    rtl::SaidaFilho child = rtl::ExecutaEmFilho(
        [&] {
          if (becomesOwner && (setgid(65534) != 0 || setuid(65534) != 0)) return std::string();
          return WhatLinksReach(prog, outside);
        },
        {});
    EXPECT_EQ(child.texto, run == Owner ? "1111111 new" : "0000010 kept");
    EXPECT_EQ(fs::status(outside + "target").permissions(), static_cast<fs::perms>(0644));
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), run == Owner ? 4 : 1);
  }
  // Outside the program folder.
  TempFolder t;
  fs::create_directories(t.path + "/outside");
  fs::create_directory_symlink(t.path + "/outside", t.path + "/link");
  EXPECT_TRUE(rtl::ForceDirectories(t.path + "/link/sub/"));
  EXPECT_TRUE(rtl::AppendFileText(t.path + "/link/sub/a.log", "x"));
  EXPECT_TRUE(fs::exists(t.path + "/outside/sub/a.log"));
}

// A FIFO in place of any file the program opens in its folder is refused at once, with an
// error naming it, and left as it is. Each case runs in a child that an alarm ends if it
// waits.
TEST(Files, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
  TempFolder t;
  ProgramFolderAt program(t.path);
  const std::string log = t.path + "/Log/", settings = t.path + "/JovECommerce.INI";
  const std::string day = rtl::DailyLog(log).FileNameFor(rtl::Now());
  const std::string lock = t.path + "/JovECommerce.lock", dump = t.path + "/Log/dump.log";
  const std::string cause = ": Not a regular file";
  const struct {
    std::string fifo;
    std::function<std::string()> error;
    std::string expected;
  } cases[] = {
      {day,
       [&] {
         std::string e;
         rtl::DailyLog(log).Write("line", "I", &e);
         return e;
       },
       "cannot open the log file " + day + cause},
      {lock, [&] { return rtl::FileLock(lock).Error(); }, lock + cause},
      {settings, [&] { return rtl::IniFile(settings).ReadError(); }, "Not a regular file"},
      {settings,
       [&] {
         rtl::IniFile ini(settings);
         ini.WriteString("Site", "Data", "01/01/2026");
         return ini.WriteError();
       },
       "Não foi possível gravar o arquivo " + settings + cause},
      {dump,
       [&] {
         return rtl::WriteFileAtomic(dump, "x") ? "" : dump + ": " + rtl::FileErrorText(errno);
       },
       dump + cause},
      {dump,
       [&] {
         return rtl::AppendFileText(dump, "x") ? "" : dump + ": " + rtl::FileErrorText(errno);
       },
       dump + cause},
      {dump,
       [&] {
         std::string text = "kept";
         return rtl::ReadFileText(dump, text) || text != "kept" ? "read" : rtl::FileReadError(dump);
       },
       "Not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    fs::create_directories(log);
    ASSERT_EQ(mkfifo(c.fifo.c_str(), 0600), 0);
    rtl::SaidaFilho child = rtl::ExecutaEmFilho(
        [&] {
          alarm(10);
          return c.error();
        },
        {});
    EXPECT_TRUE(child.Concluido()) << "signal " << child.sinal;
    EXPECT_EQ(child.texto, c.expected);
    EXPECT_TRUE(fs::is_fifo(c.fifo));
    fs::remove(c.fifo);
  }
}
