#include "rtl/DailyLog.h"

#include <fcntl.h>

#include <cerrno>
#include <mutex>

#include "rtl/EscapeControlChars.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace rtl {

namespace {

// The one file a KeepOpen scope holds open, shared by every writer of the process.
struct OpenLog {
  std::mutex mutex;
  int keepers = 0;
  std::string path;
  UniqueFd fd;

  void Close() {
    fd = UniqueFd();
    path.clear();
  }
};

OpenLog& Shared() {
  static OpenLog log;
  return log;
}

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + EscapeControlChars(path) + (errno ? ": " + FileErrorText(errno) : "");
}

}  // namespace

DailyLog::DailyLog(std::string folder, std::string prefix)
    : folder_(IncludeTrailingPathDelimiter(std::move(folder))), prefix_(std::move(prefix)) {}

std::string DailyLog::FileNameFor(TDateTime day) const {
  return folder_ + prefix_ + FormatDateTime("yymmdd", day) + ".log";
}

std::string DailyLog::FormatLine(TDateTime now, const std::string& message,
                                 const std::string& type) {
  // A line break of the program's own text is a blank; any other control character, from
  // whatever outside text the message quotes, is written out.
  std::string msg = EscapeControlChars(StringReplace(StringReplace(message, "\r", " "), "\n", " "));
  return FormatDateTime(DefaultFormatSettings().LongTimeFormat, now) + "|" + type + "|" + msg +
         "|\r\n";
}

bool DailyLog::Write(const std::string& message, const std::string& type,
                     std::string* error) const {
  std::string failure;
  try {
    TDateTime now = Now();
    std::string line = FormatLine(now, message, type);
    std::string path = FileNameFor(now);
    OpenLog& log = Shared();
    std::lock_guard lock(log.mutex);
    if (!log.fd || log.path != path) {
      log.Close();
      errno = 0;
      if (!ForceDirectories(folder_)) {
        failure = Failure("cannot create the log folder", folder_);
      } else {
        log.fd = OpenFile(path, O_WRONLY | O_APPEND | O_CREAT, 0640);
        if (!log.fd) failure = Failure("cannot open the log file", path);
        log.path = path;
      }
    }
    if (failure.empty() && !WriteAll(log.fd.Get(), line))
      failure = Failure("cannot write the log file", path);
    if (!failure.empty() || log.keepers == 0) log.Close();
  } catch (const std::exception& e) {
    failure = std::string("cannot write the log: ") + e.what();
  }
  // A log line never fails its caller.
  if (error) *error = failure;
  return failure.empty();
}

DailyLog::KeepOpen::KeepOpen() {
  std::lock_guard lock(Shared().mutex);
  ++Shared().keepers;
}

DailyLog::KeepOpen::~KeepOpen() {
  std::lock_guard lock(Shared().mutex);
  if (--Shared().keepers == 0) Shared().Close();
}

}  // namespace rtl
