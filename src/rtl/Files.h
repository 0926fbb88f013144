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
// ENOTDIR (the program folder itself may be reached through links).

// On failure errno holds the cause (EACCES, ENOTDIR…).
bool ForceDirectories(const std::string& dir);
// open(2) of `path` with `flags` (O_NOFOLLOW and O_CLOEXEC added) and `mode`; empty on
// failure, errno holding the cause. Missing folders are not created.
UniqueFd OpenFile(const std::string& path, int flags, unsigned mode = 0600);
// Writes all of `data`, going on after a partial write or an interruption.
bool WriteAll(int fd, std::string_view data);
bool ReadFileText(const std::string& path, std::string& out);
// Why `path` cannot be read ("Permission denied", "Is a directory"); empty when it does not
// exist or reads.
std::string FileReadError(const std::string& path);
// Writes a temporary file beside `path` and renames it over `path`. The new file gets the
// owner, group and mode of the file it replaces, or `mode` when there is none.
bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0600);
bool AppendFileText(const std::string& path, std::string_view data);

}  // namespace rtl
