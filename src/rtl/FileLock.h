#pragma once
// An exclusive advisory lock (flock) on a file, held while the object lives. The lock
// goes with the process: a killed holder never leaves it behind.
#include <string>

namespace rtl {

class FileLock {
 public:
  // Creates the file (mode 0600, owned like its folder) when absent and tries to lock it
  // without waiting. Run as root, it gives a file owned by another than the folder's owner
  // back to that owner, so that the folder's user can still lock it.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when this object holds the lock.
  bool Held() const { return held_; }
  // Why the lock is not held when another holder is not the reason (empty otherwise).
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string error_;
};

}  // namespace rtl
