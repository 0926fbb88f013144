#include "rtl/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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

// Below the program folder no link is followed, to a folder or to a file; elsewhere links
// are followed as usual.
TEST(Files, LinksBelowTheProgramFolderAreNotFollowed) {
  TempFolder t;
  struct Restore {
    std::string folder = rtl::ProgramFolder();
    ~Restore() { rtl::SetProgramFolder(folder); }
  } restore;
  const std::string prog = t.path + "/prog/", outside = t.path + "/outside/";
  fs::create_directories(prog);
  fs::create_directories(outside);
  rtl::SetProgramFolder(prog);
  ASSERT_TRUE(rtl::WriteFileAtomic(outside + "target", "kept", 0644));
  fs::create_directory_symlink(outside, prog + "Log");
  fs::create_symlink(outside + "target", prog + "file");
  EXPECT_FALSE(rtl::ForceDirectories(prog + "Log/Excecao/"));
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
  EXPECT_FALSE(rtl::WriteFileAtomic(prog + "Log/dump", "x"));
  EXPECT_FALSE(rtl::AppendFileText(prog + "Log/sql.log", "x"));
  EXPECT_FALSE(rtl::AppendFileText(prog + "file", "x"));
  EXPECT_FALSE(rtl::OpenFile(prog + "file", O_RDONLY));
  ASSERT_TRUE(rtl::WriteFileAtomic(prog + "file", "new"));  // replaces the link
  std::string text;
  EXPECT_TRUE(rtl::ReadFileText(prog + "file", text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(fs::is_symlink(prog + "file"));
  EXPECT_EQ(fs::status(outside + "target").permissions(), static_cast<fs::perms>(0644));
  EXPECT_TRUE(rtl::ReadFileText(outside + "target", text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
  // Outside the program folder.
  fs::create_directory_symlink(outside, t.path + "/link");
  EXPECT_TRUE(rtl::ForceDirectories(t.path + "/link/sub/"));
  EXPECT_TRUE(rtl::AppendFileText(t.path + "/link/sub/a.log", "x"));
  EXPECT_TRUE(fs::exists(outside + "sub/a.log"));
}
