#include "rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "rtl/Strings.h"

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

namespace {

// Creates `dir` and the folders above it, following links (a folder outside the program
// folder).
bool CreateFolders(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::error_code ignorado;
  if (fs::is_directory(dir, ignorado)) return true;
  // The cause of the failure, not that of the check after it.
  errno = ec ? ec.value() : ENOTDIR;
  return false;
}

// Opens the folder `dir` (creating what is missing when `create`); below the program folder
// each folder is opened from its parent's descriptor without following a link.
UniqueFd OpenFolder(const std::string& dir, bool create) {
  const std::string base = ProgramFolder();
  std::string start = IncludeTrailingPathDelimiter(dir.empty() ? "." : dir);
  std::string below;
  if (start.starts_with(base)) {
    below = start.substr(base.size());
    start = base;
  }
  if (create && !CreateFolders(start)) return {};
  UniqueFd folder(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& name : Split(below, '/')) {
    if (!folder) break;
    if (name.empty() || name == ".") continue;
    if (create && ::mkdirat(folder.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return {};
    folder = UniqueFd(
        ::openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  return folder;
}

// A new file of a free name beginning with `name` in `folder`; `temp` receives the name.
UniqueFd CreateTemporary(int folder, const std::string& name, std::string& temp) {
  static thread_local std::mt19937 random{std::random_device{}()};
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = name + ".tmp";
    for (int i = 0; i < 6; ++i) temp += kLetters[random() % (sizeof(kLetters) - 1)];
    UniqueFd fd(
        ::openat(folder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd || errno != EEXIST) return fd;
  }
  return {};
}

}  // namespace

bool ForceDirectories(const std::string& dir) {
  return static_cast<bool>(OpenFolder(dir, true));
}

UniqueFd OpenFile(const std::string& path, int flags, unsigned mode) {
  UniqueFd folder = OpenFolder(ExtractFilePath(path), false);
  if (!folder) return {};
  return UniqueFd(
      ::openat(folder.Get(), ExtractFileName(path).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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
  UniqueFd folder = OpenFolder(ExtractFilePath(path), false);
  if (!folder) return false;
  const std::string name = ExtractFileName(path);
  std::string temp;
  UniqueFd fd = CreateTemporary(folder.Get(), name, temp);
  if (!fd) return false;
  // A replaced file keeps its owner and mode: a run as root must not take the file away
  // from the user it belongs to. A link in its place is replaced, not followed.
  struct stat old;
  bool ok = true;
  if (::fstatat(folder.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
    struct stat tmp;
    ok = ::fstat(fd.Get(), &tmp) == 0;
    if (ok && (tmp.st_uid != old.st_uid || tmp.st_gid != old.st_gid))
      ok = ::fchown(fd.Get(), old.st_uid, old.st_gid) == 0;
  }
  ok = ok && ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), data);
  ok = ::fsync(fd.Get()) == 0 && ok;
  ok = ok && ::renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) == 0;
  if (!ok) ::unlinkat(folder.Get(), temp.c_str(), 0);
  return ok;
}

bool AppendFileText(const std::string& path, std::string_view data) {
  UniqueFd fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  return fd && WriteAll(fd.Get(), data);
}

}  // namespace rtl
