#pragma once
// The daily log: one file a day, "<folder><prefix>YYMMDD.log", lines
// "time|type|message|" with CR and LF of the message turned into blanks.
// Writes are serialised across the process; a write that fails loses its line.
//
// A file is opened, appended to and closed for each line, unless a KeepOpen scope is
// alive somewhere in the process: then the file last written stays open (one per
// process) until the scope ends, the day changes or another file is written.
#include <string>

#include "rtl/DateTime.h"

namespace rtl {

class DailyLog {
 public:
  // folder: where the files go, created when missing.
  explicit DailyLog(std::string folder, std::string prefix = "JovECommerce_");

  // False when the line could not be written; `error` then names the path and the cause.
  bool Write(const std::string& message, const std::string& type,
             std::string* error = nullptr) const;
  std::string FileNameFor(TDateTime day) const;
  static std::string FormatLine(TDateTime now, const std::string& message, const std::string& type);

  const std::string& Folder() const { return folder_; }

  // Keeps the log file open while alive (for a pass that writes many lines).
  class KeepOpen {
   public:
    KeepOpen();
    ~KeepOpen();
    KeepOpen(const KeepOpen&) = delete;
    KeepOpen& operator=(const KeepOpen&) = delete;
  };

 private:
  std::string folder_;
  std::string prefix_;
};

}  // namespace rtl
