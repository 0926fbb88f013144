#include "rtl/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rtl {

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = path + ": " + std::strerror(errno);
    return;
  }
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
