/*
 * File helpers that resolve the program folder and then reach paths below it by descriptor.
 * OpenFolder opens the program folder normally and each folder under it with openat and
 * O_NOFOLLOW, unless FollowsLinksBelowProgramFolder allows links. OpenRegular, and through it
 * OpenFile, OpenFileToRead and ReadFileText, opens the file from that folder descriptor without
 * blocking and refuses anything but a regular file. WriteFileAtomic writes a temporary file in the
 * same folder and renames it over the target. Errors are reported through errno, with
 * kNotARegularFile for FIFOs, sockets and devices.
 */
#include "rtl/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "rtl/Strings.h"

namespace rtl {

namespace fs = std::filesystem;

namespace {
// Guards gProgramFolder, which ProgramFolder fills on first use and SetProgramFolder overwrites.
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
    // The executable's path; when it cannot be read the current folder is used instead.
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
  // A path that cannot be made absolute is kept as given; either way it is normalized and ends
  // with '/'.
  gProgramFolder = IncludeTrailingPathDelimiter((ec ? fs::path(dir) : p).lexically_normal().string());
}

// "/a/b/" normalizes to "/a/b/", which has no filename, so p becomes "/a/b" and the result is
// "/a/"; "a" has an empty parent and comes back as "a/".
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

bool FollowsLinksBelowProgramFolder() {
  const uid_t me = ::geteuid();
  struct stat st;
  // root never follows links below the program folder; stat follows links, so a program folder
  // reached through a link still counts by its target's owner.
  return me != 0 && ::stat(ProgramFolder().c_str(), &st) == 0 && st.st_uid == me;
}

std::string FileErrorText(int error) {
  return error == kNotARegularFile ? "Not a regular file" : std::strerror(error);
}

namespace {

bool BelowProgramFolder(const std::string& path) {
  // ProgramFolder ends with '/', so "/p" counts as below "/p/" while "/px/f" does not.
  return IncludeTrailingPathDelimiter(path).starts_with(ProgramFolder());
}

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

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
// each folder is opened from its parent's descriptor without following a link, unless links
// are followed there.
UniqueFd OpenFolder(const std::string& dir, bool create) {
  const std::string base = ProgramFolder();
  std::string start = IncludeTrailingPathDelimiter(dir.empty() ? "." : dir);
  std::string below;
  // Below the program folder only the base is opened by path; "/p/Log/Excecao/" with base "/p/"
  // leaves "Log/Excecao/" to walk one name at a time.
  if (start.starts_with(base) && !FollowsLinksBelowProgramFolder()) {
    below = start.substr(base.size());
    start = base;
  }
  if (create && !CreateFolders(start)) return {};
  UniqueFd folder(::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failed openat leaves folder empty, which ends the loop and returns empty with errno from
  // openat.
  for (const std::string& name : Split(below, '/')) {
    if (!folder) break;
    if (name.empty() || name == ".") continue;
    // An existing folder is fine here; the openat after it decides whether it is a real folder or
    // a link.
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
  // Only a name clash is retried, up to 100 times; any other error returns at once with errno set.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = name + ".tmp";
    // Six letters from the 62 in kLetters; sizeof minus 1 leaves out the terminating NUL.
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

namespace {

// OpenFile; `followOutside`: a link in the file's place outside the program folder is
// followed.
UniqueFd OpenRegular(const std::string& path, int flags, unsigned mode, bool followOutside) {
  UniqueFd folder = OpenFolder(ExtractFilePath(path), false);
  if (!folder) return {};
  const std::string name = ExtractFileName(path);
  // Below the program folder the owner rule decides; elsewhere the caller does.
  const bool follow = BelowProgramFolder(path) ? FollowsLinksBelowProgramFolder() : followOutside;
  const int nofollow = follow ? 0 : O_NOFOLLOW;
  // Without O_NONBLOCK a FIFO's open waits for its other end, for ever.
  UniqueFd fd(
      ::openat(folder.Get(), name.c_str(), flags | nofollow | O_NONBLOCK | O_CLOEXEC, mode));
  struct stat st;
  if (!fd) {
    // A FIFO opened for writing with no reader.
    if (errno == ENXIO && ::fstatat(folder.Get(), name.c_str(), &st, 0) == 0 &&
        !S_ISREG(st.st_mode))
      errno = kNotARegularFile;
    return {};
  }
  if (::fstat(fd.Get(), &st) != 0) return {};
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    return {};
  }
  // The descriptor was opened non-blocking only to avoid the FIFO wait; blocking mode is restored
  // unless the caller asked for O_NONBLOCK.
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if ((flags & O_NONBLOCK) == 0 &&
      (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0))
    return {};
  return fd;
}

}  // namespace

UniqueFd OpenFile(const std::string& path, int flags, unsigned mode) {
  return OpenRegular(path, flags, mode, false);
}

UniqueFd OpenFileToRead(const std::string& path) {
  return OpenRegular(path, O_RDONLY, 0, true);
}

bool WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is taken as failure so that the loop cannot spin.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadFileText(const std::string& path, std::string& out) {
  UniqueFd fd = OpenFileToRead(path);
  if (!fd) return false;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  // out is left untouched unless the whole file was read.
  out = std::move(text);
  return true;
}

std::string FileReadError(const std::string& path) {
  UniqueFd fd = OpenFileToRead(path);
  if (!fd) return errno == ENOENT ? std::string() : FileErrorText(errno);
  char c;
  // Reading one byte surfaces errors that opening does not show.
  return ::read(fd.Get(), &c, 1) < 0 ? FileErrorText(errno) : std::string();
}

bool WriteFileAtomic(const std::string& given, std::string_view data, unsigned mode) {
  std::string path = given;
  // Only when links are followed is a link resolved, so that its target is replaced; otherwise the
  // rename replaces the link itself.
  if (BelowProgramFolder(given) && FollowsLinksBelowProgramFolder() && IsLink(given)) {
    std::error_code ec;
    path = fs::weakly_canonical(given, ec).string();
    if (ec) {
      errno = ec.value();
      return false;
    }
  }
  UniqueFd folder = OpenFolder(ExtractFilePath(path), false);
  if (!folder) return false;
  const std::string name = ExtractFileName(path);
  // A replaced file keeps its owner and mode: a run as root must not take the file away
  // from the user it belongs to.
  struct stat old;
  // AT_SYMLINK_NOFOLLOW makes a link show as a link rather than as its target.
  const bool replaces = ::fstatat(folder.Get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : kNotARegularFile;
    return false;
  }
  std::string temp;
  UniqueFd fd = CreateTemporary(folder.Get(), name, temp);
  if (!fd) return false;
  bool ok = true;
  // Owner and mode are copied only from a regular file; a replaced link leaves the new file with
  // `mode`.
  if (replaces && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
    struct stat tmp;
    ok = ::fstat(fd.Get(), &tmp) == 0;
    // fchown is called only when the owner differs, so a run as the file's owner needs no
    // privilege.
    if (ok && (tmp.st_uid != old.st_uid || tmp.st_gid != old.st_gid))
      ok = ::fchown(fd.Get(), old.st_uid, old.st_gid) == 0;
  }
  ok = ok && ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), data);
  // fsync runs even after a failed write, and before the rename, so the name never points at
  // unwritten data.
  ok = ::fsync(fd.Get()) == 0 && ok;
  ok = ok && ::renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) == 0;
  // On any failure the temporary file is removed and the old file stays as it was.
  if (!ok) ::unlinkat(folder.Get(), temp.c_str(), 0);
  return ok;
}

bool AppendFileText(const std::string& path, std::string_view data) {
  UniqueFd fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  return fd && WriteAll(fd.Get(), data);
}

}  // namespace rtl
