#pragma once
// Test helpers: a private program folder with its settings and daily logs, and waiting
// for a condition another thread brings about.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "rtl/Files.h"
#include "rtl/Strings.h"

class ServiceTestHome {
 public:
  ServiceTestHome() {
    char tmpl[] = "/tmp/jovservico.XXXXXX";
    path_ = mkdtemp(tmpl);
    rtl::SetProgramFolder(path_);
  }
  ~ServiceTestHome() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  void WriteSettings(const std::string& text) const {
    rtl::WriteFileAtomic(path_ + "/JovECommerce.INI", text);
  }
  // The lines of every daily log file, oldest file first, without the line ends.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> files, lines;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(path_ + "/Log", ec))
      if (f.path().extension() == ".log") files.push_back(f.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
      std::string text;
      rtl::ReadFileText(f, text);
      for (const std::string& line : rtl::Split(text, '\n'))
        if (!line.empty())
          lines.push_back(line.back() == '\r' ? line.substr(0, line.size() - 1) : line);
    }
    return lines;
  }
  // The messages of the log lines ("time|type|message|" -> "type|message").
  std::vector<std::string> LogMessages() const {
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      auto bar = line.find('|');
      out.push_back(bar == std::string::npos ? line : line.substr(bar + 1, line.size() - bar - 2));
    }
    return out;
  }

 private:
  std::string path_;
};

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
