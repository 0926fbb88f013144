#include "net/SecretMask.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "net/SecretValues.h"
#include "net/UnescapedText.h"
#include "net/UrlEncoding.h"

namespace net {

namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kQuotedMask = "\"***\"";

constexpr std::array<std::string_view, 16> kSecretParts = {
    "password", "passwd",      "senha",      "secret",      "token",     "apikey",
    "appkey",   "accesskey",   "privatekey", "consumerkey", "sessionid", "signature",
    "authoriz", "authenticat", "cookie",     "credential"};
// No "code": platforms name their error codes so; an authorization code is masked as a
// registered value.
constexpr std::array<std::string_view, 10> kSecretNames = {
    "pwd", "pass", "key", "chave", "chaveapi", "chaveaplicacao", "hash", "sid", "session", "auth"};

constexpr size_t kShortestSecretValue = 4;

// Rounds of escapes undone over a text before its secrets are sought again (JSON quoted in
// a JSON string quoted again, %252F, &amp;quot;).
constexpr int kUnescapeRounds = 3;
// Longer member names are no secret's.
constexpr size_t kLongestName = 128;

// A long text is masked in chunks (kChunk or more), each read with kContext bytes before it
// (more than any name, tag or blank run a secret's finder looks back over) and a margin
// after it: kShortestOverlap, or more for a long value sought, kSpellingGrowth times its size
// (each character written as a six-byte escape such as \u0041 or &#x41; in each of three
// rounds), up to kLongestOverlap: room for a 4 KB token with each character written in
// 16 bytes.
// A stretch to mask longer than kLongestStretch is masked up to there.
constexpr size_t kChunk = size_t{256} << 10;
constexpr size_t kContext = 4096;
constexpr size_t kShortestOverlap = size_t{16} << 10;
constexpr size_t kLongestOverlap = size_t{64} << 10;
constexpr size_t kSpellingGrowth = 256;
constexpr size_t kLongestStretch = size_t{1} << 20;

// A stretch of the text to replace.
struct Edit {
  size_t begin;
  size_t end;
  std::string_view replacement;
};
using Edits = std::vector<Edit>;

// The registered values, masked in every spelling a peer may echo.
struct Registry {
  std::mutex mutex;
  SecretValues values;
};

Registry& Registered() {
  static Registry registry;
  return registry;
}

void FindRegisteredValues(std::string_view text, Edits& edits) {
  Registry& registry = Registered();
  std::lock_guard lock(registry.mutex);
  for (const auto& [begin, end] : registry.values.Spans(text)) edits.push_back({begin, end, kMask});
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsNameChar(char c) {
  return IsAlnum(c) || c == '_' || c == '-' || c == '.';
}

bool IsPairNameChar(char c) {
  return IsNameChar(c) || c == '%';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsTokenChar(char c) {
  return IsAlnum(c) || std::string_view("-._~+/=:").find(c) != std::string_view::npos;
}

// Where a credential starts in a header's value: after its scheme ("Basic xyz").
size_t CredentialStart(std::string_view value) {
  const size_t space = value.find(' ');
  return space == std::string_view::npos ? 0 : space + 1;
}

bool IsCredentialHeader(std::string_view name) {
  return SameName(name, "Authorization") || SameName(name, "Proxy-Authorization") ||
         SameName(name, "Authentication");
}

// Index just after the JSON string starting at `open` (a '"'), or npos.
size_t EndOfJsonString(std::string_view text, size_t open) {
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

size_t SkipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// A '"' at `pos` that no backslash escapes.
bool IsQuote(std::string_view text, size_t pos, size_t from) {
  if (text[pos] != '"') return false;
  size_t backslashes = 0;
  while (pos - backslashes > from && text[pos - backslashes - 1] == '\\') ++backslashes;
  return backslashes % 2 == 0;
}

// A name as its writer meant it, escapes undone: "pass\u0077ord" is "password".
bool IsSecretNameUnescaped(std::string_view name) {
  if (IsSecretName(name)) return true;
  if (name.find_first_of("\\&%") == std::string_view::npos) return false;
  UnescapedText unescaped(name);
  for (int round = 0; round < kUnescapeRounds && unescaped.Unescape(); ++round)
    if (IsSecretName(unescaped.Text())) return true;
  return false;
}

// The member name whose closing quote ends right before `colon` (blanks between), not
// reaching back before `from`.
std::optional<std::string_view> NameBefore(std::string_view text, size_t colon, size_t from) {
  size_t close = colon;
  while (close > from && IsBlank(text[close - 1])) --close;
  if (close <= from + 1 || !IsQuote(text, --close, from)) return std::nullopt;
  const size_t limit = close - from > kLongestName + 1 ? close - kLongestName - 1 : from;
  for (size_t open = close; open-- > limit;)
    if (IsQuote(text, open, from)) return text.substr(open + 1, close - open - 1);
  return std::nullopt;
}

// Where a member's value that is no string ends: 12345, null, true.
size_t EndOfBareValue(std::string_view text, size_t value) {
  while (value < text.size() &&
         std::string_view(",}] \t\r\n\"").find(text[value]) == std::string_view::npos) {
    ++value;
  }
  return value;
}

// "secret": "x" -> "secret": "***"; numbers and literals too. Objects and arrays are left
// for their own members. Each "name": is looked for where it stands, so a member is found
// also in a stretch whose quotes were escaped once more.
void FindJsonMembers(std::string_view text, Edits& edits) {
  size_t from = 0;
  for (size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', std::max(colon + 1, from))) {
    const std::optional<std::string_view> name = NameBefore(text, colon, from);
    if (!name || !IsSecretNameUnescaped(*name)) continue;
    const size_t value = SkipBlanks(text, colon + 1);
    if (value >= text.size() || text[value] == '{' || text[value] == '[') continue;
    size_t valueEnd = EndOfBareValue(text, value);
    if (text[value] == '"') valueEnd = std::min(EndOfJsonString(text, value), text.size());
    edits.push_back({value, valueEnd, kQuotedMask});
    from = valueEnd;
  }
}

// name=value pairs of queries, forms and URLs written anywhere in the text.
void FindNameValuePairs(std::string_view text, Edits& edits) {
  size_t i = 0;
  while (i < text.size()) {
    if (!IsPairNameChar(text[i]) || (i > 0 && IsPairNameChar(text[i - 1]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsPairNameChar(text[end])) ++end;
    const std::string_view name = text.substr(i, end - i);
    i = end;
    if (i >= text.size() || text[i] != '=' || !IsSecretName(PercentDecode(name))) continue;
    size_t valueEnd = i + 1;
    while (valueEnd < text.size() &&
           std::string_view("&#\"'<> \t\r\n").find(text[valueEnd]) == std::string_view::npos) {
      ++valueEnd;
    }
    if (valueEnd == i + 1) continue;
    edits.push_back({i + 1, valueEnd, kMask});
    i = valueEnd;
  }
}

// <sessionId>x</sessionId>, <ns:password xsi:type="...">x</ns:password>.
void FindXmlElements(std::string_view text, Edits& edits) {
  size_t i = 0;
  size_t nextClose = 0;
  while (i < text.size()) {
    const size_t open = text.find('<', i);
    if (open == std::string_view::npos) break;
    size_t nameEnd = open + 1;
    while (nameEnd < text.size() && (IsNameChar(text[nameEnd]) || text[nameEnd] == ':')) {
      ++nameEnd;
    }
    std::string_view name = text.substr(open + 1, nameEnd - open - 1);
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos) {
      name = name.substr(colon + 1);
    }
    // Searched only for a secret's tag, and never twice over the same stretch.
    const bool secret = !name.empty() && IsSecretName(name);
    if (secret && nextClose != std::string_view::npos && nextClose < nameEnd) {
      nextClose = text.find('>', nameEnd);
    }
    const size_t close = secret ? nextClose : std::string_view::npos;
    if (close == std::string_view::npos || text[close - 1] == '/') {
      i = open + 1;
      continue;
    }
    const size_t contentEnd = std::min(text.find('<', close), text.size());
    if (contentEnd > close + 1) edits.push_back({close + 1, contentEnd, kMask});
    i = contentEnd;
  }
}

// "Authorization: Basic x" lines of dumped headers.
void FindHeaderLines(std::string_view text, Edits& edits) {
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    size_t nameEnd = 0;
    while (nameEnd < line.size() && (IsNameChar(line[nameEnd]))) ++nameEnd;
    const std::string_view name = line.substr(0, nameEnd);
    if (nameEnd > 0 && nameEnd + 1 < line.size() && line[nameEnd] == ':' &&
        line[nameEnd + 1] == ' ' && IsSecretName(name)) {
      const bool cr = line.back() == '\r';
      const std::string_view value = line.substr(nameEnd + 2, line.size() - nameEnd - 2 - cr);
      const size_t valueStart = start + nameEnd + 2;
      edits.push_back({valueStart + (IsCredentialHeader(name) ? CredentialStart(value) : 0),
                       valueStart + value.size(), kMask});
    }
    start = end + 1;
  }
}

// "Basic dXNlcjpwYXNz" and "Bearer eyJ..." wherever they stand.
void FindSchemeCredentials(std::string_view text, Edits& edits) {
  size_t i = 0;
  while (i < text.size()) {
    const char first = text[i];
    if ((first != 'b' && first != 'B') || (i > 0 && IsNameChar(text[i - 1]))) {
      ++i;
      continue;
    }
    size_t tokenStart = std::string_view::npos;
    for (std::string_view scheme : {std::string_view("basic "), std::string_view("bearer ")}) {
      if (text.size() - i > scheme.size() && (i == 0 || !IsNameChar(text[i - 1])) &&
          SameName(text.substr(i, scheme.size()), scheme)) {
        tokenStart = i + scheme.size();
      }
    }
    if (tokenStart == std::string_view::npos) {
      ++i;
      continue;
    }
    size_t end = tokenStart;
    while (end < text.size() && IsTokenChar(text[end])) ++end;
    if (end - tokenStart >= 8) {
      edits.push_back({tokenStart, end, kMask});
      i = end;
    } else {
      i = tokenStart;
    }
  }
}

void FindSecrets(std::string_view text, const SecretValues* extra, Edits& edits) {
  FindHeaderLines(text, edits);
  FindJsonMembers(text, edits);
  FindXmlElements(text, edits);
  FindNameValuePairs(text, edits);
  FindSchemeCredentials(text, edits);
  FindRegisteredValues(text, edits);
  if (extra)
    for (const auto& [begin, end] : extra->Spans(text)) edits.push_back({begin, end, kMask});
}

// Secrets are sought in the text as written and again after each round of escapes undone;
// one found only under escapes is masked where it was written, its escapes included.
// `edits` is cleared first; `unescaped` and `found` are working space kept between calls.
void FindEdits(std::string_view text, const SecretValues* extra, Edits& edits,
               UnescapedText& unescaped, Edits& found) {
  edits.clear();
  FindSecrets(text, extra, edits);
  if (text.find_first_of("\\%&") == std::string_view::npos) return;
  unescaped.Reset(text);
  for (int round = 0; round < kUnescapeRounds && unescaped.Unescape(); ++round) {
    found.clear();
    FindSecrets(unescaped.Text(), extra, found);
    for (const Edit& e : found) {
      const auto [begin, end] = unescaped.Original(e.begin, e.end);
      edits.push_back({begin, end, kMask});
    }
  }
}

bool Before(const Edit& a, const Edit& b) {
  return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
}

// `text` with the edits made; an edit inside another is dropped, overlapping ones are
// masked as one stretch.
std::string Apply(std::string_view text, Edits edits) {
  std::sort(edits.begin(), edits.end(), Before);
  Edits merged;
  for (const Edit& e : edits) {
    if (merged.empty() || e.begin >= merged.back().end) {
      merged.push_back(e);
    } else if (e.end > merged.back().end) {
      merged.back().end = e.end;
      merged.back().replacement = kMask;
    }
  }
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (const Edit& e : merged) {
    out.append(text.substr(copied, e.begin - copied));
    out.append(e.replacement);
    copied = e.end;
  }
  out.append(text.substr(copied));
  return out;
}

// A text given in parts (a message and the reply it quotes), read without joining them.
struct Parts {
  std::span<const std::string_view> parts;
  size_t size = 0;

  explicit Parts(std::span<const std::string_view> p) : parts(p) {
    for (std::string_view part : parts) size += part.size();
  }
  void Append(size_t begin, size_t end, std::string& out) const {
    size_t at = 0;
    for (std::string_view part : parts) {
      if (begin < at + part.size() && end > at) {
        const size_t from = std::max(begin, at) - at;
        out.append(part.substr(from, std::min(end, at + part.size()) - at - from));
      }
      at += part.size();
    }
  }
};

size_t LongestRegistered() {
  Registry& registry = Registered();
  std::lock_guard lock(registry.mutex);
  return registry.values.Longest();
}

// Working space of a masking by chunks, kept from one chunk to the next.
struct Scratch {
  std::string read;
  Edits edits;
  Edits found;
  UnescapedText unescaped;
};

// The edits of the secrets that begin in [begin, end), sorted, into `kept`, sought in that
// stretch read with kContext before it and `overlap` after it. A stretch to mask that
// reaches the end of what was read is sought again in a wider read, up to kLongestStretch
// past `end`.
void ChunkEdits(const Parts& text, size_t begin, size_t end, size_t overlap,
                const SecretValues* extra, Scratch& scratch, Edits& kept) {
  const size_t left = begin - std::min(begin, kContext);
  size_t right = std::min(text.size, end + overlap);
  for (;;) {
    scratch.read.clear();
    text.Append(left, right, scratch.read);
    FindEdits(scratch.read, extra, scratch.edits, scratch.unescaped, scratch.found);
    kept.clear();
    bool cut = false;
    for (Edit e : scratch.edits) {
      e.begin += left;
      e.end += left;
      if (e.begin < begin || e.begin >= end) continue;
      cut = cut || e.end >= right;
      kept.push_back(e);
    }
    if (!cut || right == text.size || right - end >= kLongestStretch) {
      std::sort(kept.begin(), kept.end(), Before);
      return;
    }
    right = std::min(text.size, right + (right - left));
  }
}

// The masked text as it is written, chunk by chunk: the text before `copied` is written,
// the last edit waits until no later one can overlap it.
struct Output {
  std::string text;
  size_t copied = 0;
  std::optional<Edit> pending;
};

void Flush(const Parts& text, Output& out) {
  if (!out.pending) return;
  text.Append(out.copied, out.pending->begin, out.text);
  out.text.append(out.pending->replacement);
  out.copied = out.pending->end;
  out.pending.reset();
}

// Edits come sorted; one inside the waiting one is dropped, overlapping ones are masked as
// one stretch.
void Take(const Parts& text, Output& out, const Edit& e) {
  if (out.pending && e.begin < out.pending->end) {
    if (e.end > out.pending->end) {
      out.pending->end = e.end;
      out.pending->replacement = kMask;
    }
    return;
  }
  Flush(text, out);
  out.pending = e;
}

// The text as written up to `end`, or up to the waiting edit.
void CopyTo(const Parts& text, Output& out, size_t end) {
  const size_t limit = out.pending ? std::min(end, out.pending->begin) : end;
  if (limit <= out.copied) return;
  text.Append(out.copied, limit, out.text);
  out.copied = limit;
}

// The text masked in chunks of at least `chunk` bytes, until at least `wanted` bytes of it
// are written (npos: all). Each chunk is read with a margin after it wide enough for the
// longest value sought written under escapes, so a chunk's end never cuts a secret.
std::string MaskParts(std::span<const std::string_view> parts, const SecretValues* extra,
                      size_t chunk, size_t wanted) {
  const Parts text(parts);
  const size_t longest = std::max(LongestRegistered(), extra ? extra->Longest() : 0);
  const size_t overlap = std::clamp(kSpellingGrowth * longest, kShortestOverlap, kLongestOverlap);
  chunk = std::max(chunk, 4 * overlap);
  Output out;
  out.text.reserve(std::min(text.size, wanted) + 16);
  Scratch scratch;
  Edits kept;
  for (size_t begin = 0; begin < text.size && out.text.size() < wanted; begin += chunk) {
    const size_t end = std::min(text.size, begin + chunk);
    ChunkEdits(text, begin, end, overlap, extra, scratch, kept);
    for (const Edit& e : kept) Take(text, out, e);
    CopyTo(text, out, end);
  }
  if (out.text.size() >= wanted) return std::move(out.text);
  Flush(text, out);
  CopyTo(text, out, text.size);
  return std::move(out.text);
}

}  // namespace

bool IsSecretName(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') folded += static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) folded += c;
  }
  if (folded.empty()) return false;
  for (std::string_view part : kSecretParts) {
    if (folded.find(part) != std::string::npos) return true;
  }
  for (std::string_view whole : kSecretNames) {
    if (folded == whole) return true;
  }
  return false;
}

std::string MaskUrl(std::string_view url) {
  std::string masked(url);
  const size_t scheme = masked.find("://");
  if (scheme != std::string::npos) {
    const size_t hostStart = scheme + 3;
    const size_t hostEnd = std::min(masked.find_first_of("/?#", hostStart), masked.size());
    const size_t at = masked.rfind('@', hostEnd);
    const size_t colon = masked.find(':', hostStart);
    if (at != std::string::npos && at >= hostStart && colon < at) {
      masked.replace(colon + 1, at - colon - 1, kMask);
    }
  }
  const size_t query = masked.find('?');
  if (query == std::string::npos) return masked;
  Edits edits;
  FindNameValuePairs(std::string_view(masked).substr(query), edits);
  return masked.substr(0, query) + Apply(std::string_view(masked).substr(query), edits);
}

std::string MaskHeaderValue(std::string_view name, std::string_view value) {
  if (!IsSecretName(name)) return std::string(value);
  const size_t credential = IsCredentialHeader(name) ? CredentialStart(value) : 0;
  return std::string(value.substr(0, credential)) + std::string(kMask);
}

NameValueList MaskHeaders(const NameValueList& headers) {
  NameValueList masked;
  masked.reserve(headers.size());
  for (const auto& [name, value] : headers) masked.emplace_back(name, MaskHeaderValue(name, value));
  return masked;
}

std::string MaskSecrets(std::string_view text) {
  return MaskParts({&text, 1}, nullptr, kChunk, std::string_view::npos);
}

std::string MaskSecrets(std::string_view text, const SecretValues& extra) {
  return MaskParts({&text, 1}, &extra, kChunk, std::string_view::npos);
}

std::string MaskSecretsStart(std::span<const std::string_view> parts, size_t bytes,
                             const SecretValues* extra) {
  return MaskParts(parts, extra, 4 * bytes, bytes);
}

void RegisterSecretValue(std::string_view value) {
  if (value.size() < kShortestSecretValue) return;
  Registry& registry = Registered();
  std::lock_guard lock(registry.mutex);
  registry.values.Add(value);
}

void ClearSecretValues() {
  Registry& registry = Registered();
  std::lock_guard lock(registry.mutex);
  registry.values.Clear();
}

}  // namespace net
