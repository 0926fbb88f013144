#include "rtl/DailyLog.h"

#include <mutex>

#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace rtl {

namespace {
std::mutex gLogMutex;
}

DailyLog::DailyLog(std::string folder, std::string prefix)
    : folder_(IncludeTrailingPathDelimiter(std::move(folder))), prefix_(std::move(prefix)) {}

std::string DailyLog::FileNameFor(TDateTime day) const {
  return folder_ + prefix_ + FormatDateTime("yymmdd", day) + ".log";
}

std::string DailyLog::FormatLine(TDateTime now, const std::string& message,
                                 const std::string& type) {
  std::string msg = StringReplace(StringReplace(message, "\r", " "), "\n", " ");
  return FormatDateTime(DefaultFormatSettings().LongTimeFormat, now) + "|" + type + "|" + msg +
         "|\r\n";
}

void DailyLog::Write(const std::string& message, const std::string& type) const {
  try {
    TDateTime now = Now();
    std::string line = FormatLine(now, message, type);
    std::lock_guard lock(gLogMutex);
    if (!ForceDirectories(folder_)) return;
    AppendFileText(FileNameFor(now), line);
  } catch (...) {
    // A log line never fails its caller.
  }
}

}  // namespace rtl
