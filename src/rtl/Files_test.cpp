#include "rtl/Files.h"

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
