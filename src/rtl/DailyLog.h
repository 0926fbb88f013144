#pragma once
// The daily log: one file a day, "<folder><prefix>YYMMDD.log", lines
// "time|type|message|" with CR and LF of the message turned into blanks.
// Writes are serialised across the process; a write that fails loses its line.
#include <string>

#include "rtl/DateTime.h"

namespace rtl {

class DailyLog {
 public:
  // folder: where the files go, created when missing.
  explicit DailyLog(std::string folder, std::string prefix = "JovECommerce_");

  void Write(const std::string& message, const std::string& type) const;
  std::string FileNameFor(TDateTime day) const;
  static std::string FormatLine(TDateTime now, const std::string& message, const std::string& type);

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string prefix_;
};

}  // namespace rtl
