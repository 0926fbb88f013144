#pragma once
#include <string>
#include <string_view>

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
// On failure errno holds the cause (EACCES, ENOTDIR…).
bool ForceDirectories(const std::string& dir);
bool ReadFileText(const std::string& path, std::string& out);
// Writes a temporary file beside `path`, sets `mode`, renames it over `path`.
bool WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0600);
bool AppendFileText(const std::string& path, std::string_view data);

}  // namespace rtl
