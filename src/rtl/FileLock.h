#pragma once
// An exclusive advisory lock (flock) on a file, held while the object lives. The lock
// goes with the process: a killed holder never leaves it behind.
#include <string>

#include "rtl/UniqueFd.h"

namespace rtl {

class FileLock {
 public:
  // Creates the file (mode 0600) when absent and tries to lock it without waiting. A link
  // in the file's place is not followed: the lock is then not held, with an error.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // True when this object holds the lock.
  bool Held() const { return held_; }
  // Why the lock is not held when another holder is not the reason (empty otherwise).
  const std::string& Error() const { return error_; }

 private:
  UniqueFd fd_;
  bool held_ = false;
  std::string error_;
};

}  // namespace rtl
