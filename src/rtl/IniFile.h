#pragma once
// INI files as the original's operating-system routines read them: section and key
// names without regard to case, the first of duplicate keys wins, values trimmed and
// freed of one pair of enclosing quotes. Files from Windows (CR LF, Windows-1252) read
// correctly. WriteString changes one key and keeps every other byte of the file.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtl {

class IniFile {
 public:
  explicit IniFile(std::string path);

  const std::string& FileName() const { return path_; }
  bool Exists() const { return exists_; }
  // Why a file that is there could not be read; empty when it read or is absent.
  const std::string& ReadError() const { return readError_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // Only the exact value "S" means yes (the settings file's convention).
  bool ReadSN(const std::string& section, const std::string& key, const std::string& def) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSection(const std::string& section) const;
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(
      const std::string& section) const;
  std::vector<std::string> Sections() const;
  // The file's lines as UTF-8 text, without line ends.
  const std::vector<std::string>& Lines() const { return lines_; }

  // Writes one key in place (atomic; the file keeps its owner and mode, a new one gets
  // mode 0600); adds the section or key when missing. A section, key or value holding CR, LF
  // or NUL would add lines of its own to the file: it is refused (WriteError) and the file
  // is not touched.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);

  // One change of a batch: the value to write, or nullopt to remove the key (every copy).
  struct Change {
    std::string section, key;
    std::optional<std::string> value;
    // The section's name must match with its case (sections that readers scan as text).
    bool exactSection = false;
  };
  // Applies the changes in order and writes the file once (atomic, like WriteString). Lines the
  // changes do not touch keep their bytes, and a key whose value is unchanged keeps its
  // line; missing sections (after an empty line) and keys are appended. One refused change
  // (as WriteString) refuses them all.
  bool WriteValues(const std::vector<Change>& changes);
  // Why the last write failed, naming the file and the key; empty after one that succeeded.
  const std::string& WriteError() const { return writeError_; }

  // Called with the file, section and key of every key looked up, present or not (tests
  // list the keys a program reads that way); nullptr removes it.
  using ReadObserver = std::function<void(const std::string& file, const std::string& section,
                                          const std::string& key)>;
  static void SetReadObserver(ReadObserver observer);

 private:
  struct Entry {
    std::string section, key, value;
    size_t line;
  };
  void Load();
  void Parse(bool detectEncoding);
  bool Write(const std::vector<Change>& changes, bool separateSections);
  void Apply(const Change& change, bool separateSections);
  const Entry* Find(const std::string& section, const std::string& key) const;

  std::string path_;
  bool exists_ = false;
  std::string readError_;
  std::string writeError_;
  bool cp1252_ = false;
  std::string eol_ = "\r\n";
  std::string raw_;
  std::vector<std::string> lines_;
  std::vector<Entry> entries_;
  std::vector<std::pair<std::string, size_t>> sections_;  // name, header line
};

}  // namespace rtl
