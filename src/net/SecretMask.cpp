#include "net/SecretMask.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "net/SecretValues.h"
#include "net/UrlEncoding.h"

namespace net {

namespace {

constexpr std::string_view kMask = "***";

constexpr std::array<std::string_view, 16> kSecretParts = {
    "password", "passwd",      "senha",      "secret",      "token",     "apikey",
    "appkey",   "accesskey",   "privatekey", "consumerkey", "sessionid", "signature",
    "authoriz", "authenticat", "cookie",     "credential"};
// No "code": platforms name their error codes so; an authorization code is masked as a
// registered value.
constexpr std::array<std::string_view, 10> kSecretNames = {
    "pwd", "pass", "key", "chave", "chaveapi", "chaveaplicacao", "hash", "sid", "session", "auth"};

constexpr size_t kShortestSecretValue = 4;

// The registered values, masked in every spelling a peer may echo.
struct Registry {
  std::mutex mutex;
  SecretValues values;
};

Registry& Registered() {
  static Registry registry;
  return registry;
}

std::string MaskRegisteredValues(std::string_view text) {
  Registry& registry = Registered();
  std::lock_guard lock(registry.mutex);
  return registry.values.Mask(text, kMask);
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool IsPairNameChar(char c) {
  return IsNameChar(c) || c == '%';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsTokenChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("-._~+/=:").find(c) != std::string_view::npos;
}

// "Basic xyz" -> "Basic ***"; a value without a scheme -> "***".
std::string MaskCredential(std::string_view value) {
  const size_t space = value.find(' ');
  if (space == std::string_view::npos) return std::string(kMask);
  return std::string(value.substr(0, space + 1)) + std::string(kMask);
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

// "secret": "x" -> "secret": "***"; numbers and literals too. Objects and
// arrays are left for their own members.
std::string MaskJsonMembers(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    const size_t end = EndOfJsonString(text, i);
    if (end == std::string_view::npos) break;
    const std::string_view key = text.substr(i + 1, end - i - 2);
    out.append(text.substr(i, end - i));
    i = end;
    const size_t colon = SkipBlanks(text, i);
    if (colon >= text.size() || text[colon] != ':' || !IsSecretName(key)) continue;
    const size_t value = SkipBlanks(text, colon + 1);
    if (value >= text.size() || text[value] == '{' || text[value] == '[') continue;
    size_t valueEnd = value;
    if (text[value] == '"') {
      valueEnd = EndOfJsonString(text, value);
      if (valueEnd == std::string_view::npos) valueEnd = text.size();
    } else {
      while (valueEnd < text.size() &&
             std::string_view(",}] \t\r\n").find(text[valueEnd]) == std::string_view::npos) {
        ++valueEnd;
      }
    }
    out.append(text.substr(i, value - i));
    out += "\"***\"";
    i = valueEnd;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// name=value pairs of queries, forms and URLs written anywhere in the text.
std::string MaskNameValuePairs(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsPairNameChar(text[i]) || (i > 0 && IsPairNameChar(text[i - 1]))) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && IsPairNameChar(text[end])) ++end;
    out.append(text.substr(i, end - i));
    const std::string_view name = text.substr(i, end - i);
    i = end;
    if (i >= text.size() || text[i] != '=' || !IsSecretName(PercentDecode(name))) continue;
    size_t valueEnd = i + 1;
    while (valueEnd < text.size() &&
           std::string_view("&#\"'<> \t\r\n").find(text[valueEnd]) == std::string_view::npos) {
      ++valueEnd;
    }
    if (valueEnd == i + 1) continue;
    out += '=';
    out += kMask;
    i = valueEnd;
  }
  return out;
}

// <sessionId>x</sessionId>, <ns:password xsi:type="...">x</ns:password>.
std::string MaskXmlElements(std::string_view text) {
  std::string out;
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
      out.append(text.substr(i, open + 1 - i));
      i = open + 1;
      continue;
    }
    const size_t contentEnd = std::min(text.find('<', close), text.size());
    out.append(text.substr(i, close + 1 - i));
    if (contentEnd > close + 1) out += kMask;
    i = contentEnd;
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

// "Authorization: Basic x" lines of dumped headers.
std::string MaskHeaderLines(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    size_t nameEnd = 0;
    while (nameEnd < line.size() && (IsNameChar(line[nameEnd]))) ++nameEnd;
    if (nameEnd > 0 && nameEnd + 1 < line.size() && line[nameEnd] == ':' &&
        line[nameEnd + 1] == ' ' && IsSecretName(line.substr(0, nameEnd))) {
      const bool cr = line.back() == '\r';
      const std::string_view value = line.substr(nameEnd + 2, line.size() - nameEnd - 2 - cr);
      out.append(line.substr(0, nameEnd + 2));
      out += MaskHeaderValue(line.substr(0, nameEnd), value);
      if (cr) out += '\r';
    } else {
      out.append(line);
    }
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// "Basic dXNlcjpwYXNz" and "Bearer eyJ..." wherever they stand.
std::string MaskSchemeCredentials(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t tokenStart = std::string_view::npos;
    for (std::string_view scheme : {std::string_view("basic "), std::string_view("bearer ")}) {
      if (text.size() - i > scheme.size() && (i == 0 || !IsNameChar(text[i - 1])) &&
          SameName(text.substr(i, scheme.size()), scheme)) {
        tokenStart = i + scheme.size();
      }
    }
    if (tokenStart == std::string_view::npos) {
      out += text[i++];
      continue;
    }
    size_t end = tokenStart;
    while (end < text.size() && IsTokenChar(text[end])) ++end;
    out.append(text.substr(i, tokenStart - i));
    if (end - tokenStart >= 8) {
      out += kMask;
      i = end;
    } else {
      i = tokenStart;
    }
  }
  return out;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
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
  return masked.substr(0, query) + MaskNameValuePairs(masked.substr(query));
}

std::string MaskHeaderValue(std::string_view name, std::string_view value) {
  if (!IsSecretName(name)) return std::string(value);
  if (SameName(name, "Authorization") || SameName(name, "Proxy-Authorization") ||
      SameName(name, "Authentication")) {
    return MaskCredential(value);
  }
  return std::string(kMask);
}

NameValueList MaskHeaders(const NameValueList& headers) {
  NameValueList masked;
  masked.reserve(headers.size());
  for (const auto& [name, value] : headers) masked.emplace_back(name, MaskHeaderValue(name, value));
  return masked;
}

std::string MaskSecrets(std::string_view text) {
  std::string masked = MaskHeaderLines(text);
  masked = MaskJsonMembers(masked);
  masked = MaskXmlElements(masked);
  masked = MaskNameValuePairs(masked);
  return MaskRegisteredValues(MaskSchemeCredentials(masked));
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
