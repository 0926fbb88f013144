#include "rtl/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rtl/Files.h"

namespace rtl {

namespace {

// The lock file belongs to whoever owns its folder (the service user), also when root
// made or last touched it.
void DonoDaPasta(int fd, const std::string& path) {
  if (::geteuid() != 0) return;
  std::string folder = ExtractFilePath(path);
  struct stat dir, file;
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || ::fstat(fd, &file) != 0) return;
  if (file.st_uid != dir.st_uid || file.st_gid != dir.st_gid)
    (void)!::fchown(fd, dir.st_uid, dir.st_gid);
}

}  // namespace

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = path + ": " + std::strerror(errno);
    return;
  }
  DonoDaPasta(fd_, path);
  int r;
  do r = ::flock(fd_, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  held_ = r == 0;
  if (!held_ && errno != EWOULDBLOCK) error_ = path + ": " + std::strerror(errno);
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock; the file stays, so that a waiting locker
  // and a new one always lock the same file.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace rtl
