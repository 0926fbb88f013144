#include "rtl/FileLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

std::string LockPath() {
  auto dir = std::filesystem::temp_directory_path() / ("filelock_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return (dir / "x.lock").string();
}

// Whether another process (as user `uid` when given) could take the lock now.
bool OtherProcessGetsIt(const std::string& path, uid_t uid = 0) {
  pid_t pid = fork();
  if (pid == 0) {
    if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
    _exit(rtl::FileLock(path).Held() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(FileLock, OneHolderAtATimeAcrossProcessesAndDescriptors) {
  const std::string path = LockPath();
  {
    rtl::FileLock first(path);
    ASSERT_TRUE(first.Held()) << first.Error();
    EXPECT_FALSE(OtherProcessGetsIt(path));
    rtl::FileLock second(path);  // another descriptor in this process
    EXPECT_FALSE(second.Held());
    EXPECT_TRUE(second.Error().empty()) << second.Error();
  }
  EXPECT_TRUE(OtherProcessGetsIt(path));
  EXPECT_TRUE(rtl::FileLock(path).Held());
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

TEST(FileLock, UnwritableFolderIsAnErrorNotABusyLock) {
  rtl::FileLock lock("/nonexistent-folder-for-filelock/x.lock");
  EXPECT_FALSE(lock.Held());
  EXPECT_NE(lock.Error().find("/nonexistent-folder-for-filelock/x.lock"), std::string::npos);
}

// Run as root in a folder of the service user, the lock file is that user's: one it creates,
// and one an earlier root run left behind.
TEST(FileLock, RootRunLeavesTheLockFileToTheFoldersOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string path = LockPath();
  const std::string folder = std::filesystem::path(path).parent_path();
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  for (bool leftByRoot : {false, true}) {
    std::filesystem::remove(path);
    if (leftByRoot) {
      FILE* f = fopen(path.c_str(), "w");
      ASSERT_NE(f, nullptr);
      fclose(f);
      ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    }
    { EXPECT_TRUE(rtl::FileLock(path).Held()); }
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << leftByRoot;
    EXPECT_EQ(st.st_gid, 65534u) << leftByRoot;
    EXPECT_TRUE(OtherProcessGetsIt(path, 65534)) << leftByRoot;
  }
  std::filesystem::remove_all(folder);
}
