#include "rtl/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "rtl/Files.h"
#include "rtl/EscapeControlChars.h"

namespace rtl {

FileLock::FileLock(const std::string& path) {
  fd_ = OpenFile(path, O_RDWR | O_CREAT, 0600);
  if (!fd_) {
    error_ = EscapeControlChars(path) + ": " + FileErrorText(errno);
    return;
  }
  int r;
  do r = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  held_ = r == 0;
  if (!held_ && errno != EWOULDBLOCK)
    error_ = EscapeControlChars(path) + ": " + FileErrorText(errno);
}

// Closing the descriptor releases the lock; the file stays, so that a waiting locker and a
// new one always lock the same file.
FileLock::~FileLock() = default;

}  // namespace rtl
