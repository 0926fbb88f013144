#pragma once
#include <string>
#include <string_view>

#include "rtl/UniqueFd.h"

namespace rtl {

// "The program's folder", with a trailing '/': the executable's folder unless
// replaced (jovsync --home DIR).
std::string ProgramFolder();
void SetProgramFolder(const std::string& dir);
// The folder above `dir` (with trailing '/'); `dir` itself when it has no parent.
std::string ParentFolder(const std::string& dir);
std::string IncludeTrailingPathDelimiter(std::string dir);
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // with trailing '/'
bool FileExists(const std::string& path);
bool DeleteFile(const std::string& path);
// Files and folders below the program folder are reached from its descriptor without
// following links: a link there, in place of a folder or of the file, fails with ELOOP or
// ENOTDIR (the program folder itself may be reached through links). A process that runs as
// the folder's owner, root excepted, follows them: its links are its own, and the system
// lets it reach through them only what it could reach anyway.
bool FollowsLinksBelowProgramFolder();

// errno of a file refused because it is not a regular file (a FIFO, a socket, a device).
inline constexpr int kNotARegularFile = 0x10000;
// strerror(error), or "Not a regular file" for kNotARegularFile.
std::string FileErrorText(int error);

// On failure errno holds the cause (EACCES, ENOTDIR…).
bool ForceDirectories(const std::string& dir);
// open(2) of the regular file `path` with `flags` (O_CLOEXEC added; O_NOFOLLOW unless links
// below the program folder are followed and the file is there) and `mode`; empty on
// failure, errno holding the cause. The open never waits (a FIFO in the file's place is
// refused, not waited on). Missing folders are not created.
UniqueFd OpenFile(const std::string& path, int flags, unsigned mode = 0600);
// OpenFile for reading, but following a link in the file's place outside the program
// folder: a file the user chose.
UniqueFd OpenFileToRead(const std::string& path);
// Writes all of `data`, going on after a partial write or an interruption.
bool WriteAll(int fd, std::string_view data);
// Reads the regular file `path` as OpenFileToRead opens it.
bool ReadFileText(const std::string& path, std::string& out);
// Why `path` cannot be read ("Permission denied", "Not a regular file"); empty when it does
// not exist or reads.
std::string FileReadError(const std::string& path);
// Writes a temporary file beside `path` and renames it over `path`. The new file gets the
// owner, group and mode of the file it replaces, or `mode` when there is none. A link in
// the file's place is replaced, unless links below the program folder are followed: then
// the file it leads to is. Anything else but a regular file there is refused.
bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0600);
bool AppendFileText(const std::string& path, std::string_view data);

}  // namespace rtl
