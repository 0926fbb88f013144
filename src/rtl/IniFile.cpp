/*
 * Reads an INI file into parsed views and writes changes back by editing its raw bytes. Load reads
 * raw_, and Parse derives three views from it: lines_ (UTF-8 text without line ends), entries_
 * (section, key, trimmed and unquoted value, line index) and sections_ (name, header line index).
 * Lookups scan entries_ in file order. A write first checks every change, then reloads from disk.
 * Apply splices each change into raw_ by line index, in the file's own encoding and line ends, and
 * re-parses so the indices stay current. The result is written atomically and loaded again.
 */
#include "rtl/IniFile.h"

#include <cerrno>
#include <mutex>

#include "rtl/EscapeControlChars.h"
#include "rtl/Files.h"
#include "rtl/Strings.h"

namespace rtl {

namespace {

// Splits into lines, each keeping its own line end.
std::vector<std::string> RawLines(const std::string& raw) {
  // A last line without '\n' is kept as it is, and empty input gives no lines. Joining the pieces
  // gives raw back exactly, which Apply relies on when it rebuilds raw_.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < raw.size()) {
    size_t nl = raw.find('\n', start);
    size_t end = nl == std::string::npos ? raw.size() : nl + 1;
    out.push_back(raw.substr(start, end - start));
    start = end;
  }
  return out;
}

// Removes every trailing CR and LF, so "a\r\n" and "a\n" both give "a".
std::string StripEol(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Only a matching pair is removed: "\"1,2\"" gives 1,2, while "'a\"" and a lone "\"" stay as they
// are.
std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  Load();
}

void IniFile::Load() {
  raw_.clear();
  exists_ = ReadFileText(path_, raw_);
  // FileReadError is consulted only when the read failed; the tests show it gives an empty text
  // for a missing file and the system's message for a directory.
  readError_ = exists_ ? std::string() : FileReadError(path_);
  Parse(true);
}

void IniFile::Parse(bool detectEncoding) {
  lines_.clear();
  entries_.clear();
  sections_.clear();
  std::string text = raw_;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // Only Load detects. Apply re-parses with false, so the encoding and line end stay those of the
  // file as read, not of text the edits produced.
  if (detectEncoding) {
    cp1252_ = !IsValidUtf8(text);
    // "a\r\nb\n" and a file with no '\n' at all (an empty or missing one included) give "\r\n";
    // "a\nb\n" gives "\n".
    eol_ = raw_.find('\n') == std::string::npos || raw_.find("\r\n") != std::string::npos ? "\r\n"
                                                                                          : "\n";
  }
  // All parsed strings are UTF-8 from here on; Apply converts written text back with Utf8ToCp1252.
  if (cp1252_) text = Cp1252ToUtf8(text);
  std::string section;
  bool inSection = false;
  for (const std::string& rawLine : RawLines(text)) {
    lines_.push_back(StripEol(rawLine));
    std::string t = Trim(lines_.back());
    size_t idx = lines_.size() - 1;
    // Blank and ';' lines still took a slot in lines_, so indices keep matching raw lines.
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      auto close = t.find(']');
      // "[ Site ]" gives "Site"; "[Site" with no ']' also gives "Site"; text after ']' is ignored.
      section = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      sections_.emplace_back(section, idx);
      inSection = true;
      continue;
    }
    auto eq = t.find('=');
    // Keys before the first header and lines without '=' are skipped. Duplicate keys are all
    // recorded, and Find returns the first.
    if (!inSection || eq == std::string::npos) continue;
    // Splits at the first '=', so "a=b=c" gives key a and value b=c.
    entries_.push_back({section, Trim(t.substr(0, eq)), Unquote(Trim(t.substr(eq + 1))), idx});
  }
}

namespace {
std::mutex gObserverMutex;
IniFile::ReadObserver gObserver;
}  // namespace

void IniFile::SetReadObserver(ReadObserver observer) {
  std::lock_guard lock(gObserverMutex);
  gObserver = std::move(observer);
}

const IniFile::Entry* IniFile::Find(const std::string& section, const std::string& key) const {
  {
    // Runs for every lookup, misses included, before the scan and while the mutex is held.
    std::lock_guard lock(gObserverMutex);
    if (gObserver) gObserver(path_, section, key);
  }
  // Case-insensitive linear scan; the first of duplicate keys wins.
  for (const Entry& e : entries_)
    if (SameText(e.section, section) && SameText(e.key, key)) return &e;
  return nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const Entry* e = Find(section, key);
  return e ? e->value : def;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  const Entry* e = Find(section, key);
  // A value that is present but not a number also gives def (the test's URL under Endereco returns
  // 5).
  return e ? StrToIntDef(e->value, def) : def;
}

bool IniFile::ReadSN(const std::string& section, const std::string& key,
                     const std::string& def) const {
  // def goes through ReadString, so a missing key with def "S" gives true, and a stored "s" gives
  // false.
  return ReadString(section, key, def) == "S";
}

bool IniFile::SectionExists(const std::string& section) const {
  for (const auto& s : sections_)
    if (SameText(s.first, section)) return true;
  return false;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Find(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> out;
  for (const auto& kv : ReadSectionValues(section)) out.push_back(kv.first);
  return out;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(
    const std::string& section) const {
  std::vector<std::pair<std::string, std::string>> out;
  // Keeps the first value of each key, compared without case, in order of first appearance, as
  // Find does.
  for (const Entry& e : entries_) {
    if (!SameText(e.section, section)) continue;
    bool dup = false;
    for (const auto& kv : out) dup = dup || SameText(kv.first, e.key);
    if (!dup) out.emplace_back(e.key, e.value);
  }
  return out;
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> out;
  // A name whose header appears twice is listed twice.
  for (const auto& s : sections_) out.push_back(s.first);
  return out;
}

namespace {

bool BreaksLine(std::string_view text) {
  // The length 3 puts NUL into the set; a plain literal would end at it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  return Write({{section, key, value}}, false);
}

bool IniFile::WriteValues(const std::vector<Change>& changes) {
  return Write(changes, true);
}

bool IniFile::Write(const std::vector<Change>& changes, bool separateSections) {
  writeError_.clear();
  for (const Change& change : changes) {
    // Every change is checked before anything is read or changed, so one bad change refuses the
    // batch. A removal is checked on its section and key only.
    if (BreaksLine(change.section) || BreaksLine(change.key) ||
        (change.value && BreaksLine(*change.value))) {
      writeError_ = "Valor recusado no arquivo " + EscapeControlChars(path_) + ", seção [" +
                    EscapeControlChars(change.section) + "], chave " +
                    EscapeControlChars(change.key) +
                    ": quebra de linha ou caractere nulo; o arquivo não foi alterado";
      return false;
    }
  }
  // Reloads so the changes apply to the file as it is now on disk, not as the constructor read it.
  Load();
  // Each Apply re-parses, so a later change sees the earlier ones: a section added by one change
  // receives the next change's key under its header.
  for (const Change& change : changes) Apply(change, separateSections);
  // Cleared so that a failure which leaves errno unset gives the message without a cause.
  errno = 0;
  if (!WriteFileAtomic(path_, raw_, 0600))
    writeError_ = "Não foi possível gravar o arquivo " + EscapeControlChars(path_) +
                  (errno != 0 ? ": " + FileErrorText(errno) : std::string());
  // On success this parses the bytes just written; on failure it drops the in-memory edits in
  // favour of the file's content.
  Load();
  return writeError_.empty();
}

// Changes raw_ (in the file's encoding and line ends) and parses it again.
void IniFile::Apply(const Change& change, bool separateSections) {
  // These are the raw lines, whose indices equal Entry::line.
  std::vector<std::string> raw = RawLines(raw_);
  auto enc = [this](const std::string& s) { return cp1252_ ? Utf8ToCp1252(s) : s; };
  // Gives line i a line end if it lacks one, so that text inserted after it starts on its own
  // line: a last "X=1" becomes "X=1\r\n" before "[Novo]" is appended.
  auto terminate = [&](size_t i) {
    if (i < raw.size() && (raw[i].empty() || raw[i].back() != '\n')) raw[i] += eol_;
  };
  auto sameSection = [&change](const std::string& name) {
    return change.exactSection ? name == change.section : SameText(name, change.section);
  };
  std::vector<size_t> found;
  // entries_ is in file order, so found is ascending.
  for (const Entry& e : entries_)
    if (sameSection(e.section) && SameText(e.key, change.key)) found.push_back(e.line);
  if (!change.value) {
    // Erasing from the back keeps the earlier indices valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
      raw.erase(raw.begin() + static_cast<long>(*it));
  } else if (!found.empty()) {
    const Entry* e = nullptr;
    for (const Entry& en : entries_)
      if (en.line == found.front()) e = &en;
    // An equal value leaves the line's bytes as they were, spacing and quotes included.
    if (e->value == *change.value) return;
    std::string& line = raw[e->line];
    std::string end = line.substr(StripEol(line).size());
    size_t eq = line.find('=');
    // Keeps everything through the first '=' and the old line end: "Opcao = 13\r\n" set to 14
    // becomes "Opcao =14\r\n".
    line = line.substr(0, eq + 1) + enc(*change.value) + end;
  } else {
    size_t header = std::string::npos;
    for (const auto& s : sections_)
      if (sameSection(s.first)) {
        header = s.second;
        break;
      }
    // Key and value are encoded together, in the file's encoding.
    std::string newLine = enc(change.key + "=" + *change.value) + eol_;
    if (header == std::string::npos) {
      if (!raw.empty()) {
        terminate(raw.size() - 1);
        // Only WriteValues separates a new section with a blank line, and only when the last line
        // is not already blank.
        if (separateSections && !Trim(raw.back()).empty()) raw.push_back(eol_);
      }
      raw.push_back(enc("[" + change.section + "]") + eol_);
      raw.push_back(newLine);
    } else {
      size_t after = header;
      for (const Entry& en : entries_)
        if (en.line > header && en.line > after && sameSection(en.section)) after = en.line;
      terminate(after);
      raw.insert(raw.begin() + static_cast<long>(after) + 1, newLine);
    }
  }
  raw_.clear();
  for (const std::string& l : raw) raw_ += l;
  // Re-parsing keeps entries_ and sections_ indices in step with the edited raw_ for the next
  // change.
  Parse(false);
}

}  // namespace rtl
