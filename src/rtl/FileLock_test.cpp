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

// Whether another process could take the lock now.
bool OtherProcessGetsIt(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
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

// A link planted in place of the lock file is not followed: its target keeps its owner
// and mode, also when root locks in a folder of another user.
TEST(FileLock, LinkInPlaceOfTheLockFileIsAnError) {
  const std::string path = LockPath();
  const std::string folder = std::filesystem::path(path).parent_path();
  const std::string target = folder + "/target";
  FILE* f = fopen(target.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  ASSERT_EQ(chmod(target.c_str(), 0644), 0);
  std::filesystem::create_symlink(target, path);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  }
  {
    rtl::FileLock lock(path);
    EXPECT_FALSE(lock.Held());
    EXPECT_NE(lock.Error().find(path), std::string::npos) << lock.Error();
  }
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  std::filesystem::remove_all(folder);
}
