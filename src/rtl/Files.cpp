#include "rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace rtl {

namespace fs = std::filesystem;

namespace {
std::mutex gFolderMutex;
std::string gProgramFolder;
}  // namespace

std::string IncludeTrailingPathDelimiter(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::string ProgramFolder() {
  std::lock_guard lock(gFolderMutex);
  if (gProgramFolder.empty()) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    gProgramFolder = IncludeTrailingPathDelimiter(ec ? fs::current_path().string()
                                                     : exe.parent_path().string());
  }
  return gProgramFolder;
}

void SetProgramFolder(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(dir, ec);
  std::lock_guard lock(gFolderMutex);
  gProgramFolder = IncludeTrailingPathDelimiter((ec ? fs::path(dir) : p).lexically_normal().string());
}

std::string ParentFolder(const std::string& dir) {
  fs::path p = fs::path(dir).lexically_normal();
  if (p.has_filename() == false) p = p.parent_path();
  fs::path parent = p.parent_path();
  return IncludeTrailingPathDelimiter(parent.empty() ? dir : parent.string());
}

std::string ExtractFileName(std::string_view path) {
  auto at = path.find_last_of('/');
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string ExtractFilePath(std::string_view path) {
  auto at = path.find_last_of('/');
  return at == std::string_view::npos ? "" : std::string(path.substr(0, at + 1));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool DeleteFile(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

bool ForceDirectories(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::error_code ignorado;
  if (fs::is_directory(dir, ignorado)) return true;
  // The cause of the failure, not that of the check after it.
  errno = ec ? ec.value() : ENOTDIR;
  return false;
}

bool ReadFileText(const std::string& path, std::string& out) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

std::string FileReadError(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? std::string() : std::strerror(errno);
  char c;
  int error = ::read(fd, &c, 1) < 0 ? errno : 0;
  ::close(fd);
  return error ? std::strerror(error) : std::string();
}

bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  std::string tmpl = path + ".tmpXXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return false;
  // A replaced file keeps its owner and mode: a run as root must not take the file away
  // from the user it belongs to.
  struct stat old;
  bool ok = true;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
    struct stat tmp;
    ok = ::fstat(fd, &tmp) == 0;
    if (ok && (tmp.st_uid != old.st_uid || tmp.st_gid != old.st_gid))
      ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  }
  ok = ok && fchmod(fd, mode) == 0;
  size_t done = 0;
  while (ok && done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(tmpl.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmpl.c_str());
  return ok;
}

bool AppendFileText(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace rtl
