#pragma once
// A statement's text as a list of lines (the query's SQL property). The whole text ends
// every line with a line break.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class SqlText {
 public:
  void Clear() { lines_.clear(), ++version_; }
  void Add(std::string_view line) { lines_.emplace_back(line), ++version_; }
  // Replaces the lines by those of `text` (split at LF, CR LF or CR).
  void SetText(std::string_view text);
  std::string Text() const;

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int i) const { return lines_.at(static_cast<size_t>(i)); }
  // Changes with every edit.
  uint64_t Version() const { return version_; }

 private:
  std::vector<std::string> lines_;
  uint64_t version_ = 0;
};

}  // namespace db
