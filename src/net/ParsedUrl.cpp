/*
 * Parses and resolves addresses with libcurl's URL API. Resolve loads the base and then the
 * reference into one handle, so libcurl resolves the reference against the base. Each part is then
 * read back through Part, and Under compares origin and path prefix on the result.
 */
#include "net/ParsedUrl.h"

#include <curl/curl.h>

#include <memory>

#include "rtl/Strings.h"

namespace net {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Handle = std::unique_ptr<CURLU, UrlDeleter>;

// "" when the address has no such part.
std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK || text == nullptr) return "";
  std::string value = text;
  curl_free(text);
  return value;
}

// An escaped dot is a dot: "%2E%2E" is a dot segment like "..".
std::string DotsUnescaped(const std::string& address) {
  return rtl::StringReplace(address, "%2e", ".", true, true);
}

}  // namespace

std::optional<ParsedUrl> ParsedUrl::Resolve(const std::string& base, const std::string& reference) {
  Handle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, DotsUnescaped(base).c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, DotsUnescaped(reference).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  ParsedUrl parsed;
  parsed.url = Part(url.get(), CURLUPART_URL);
  parsed.scheme = rtl::LowerCase(Part(url.get(), CURLUPART_SCHEME));
  parsed.host = rtl::LowerCase(Part(url.get(), CURLUPART_HOST));
  parsed.port = Part(url.get(), CURLUPART_PORT);
  parsed.path = Part(url.get(), CURLUPART_PATH);
  parsed.query = Part(url.get(), CURLUPART_QUERY);
  // A result with no host is refused, so every value returned has an origin to compare.
  if (parsed.url.empty() || parsed.host.empty()) return std::nullopt;
  return parsed;
}

bool ParsedUrl::Under(const ParsedUrl& prefix) const {
  if (!SameOrigin(prefix) || !path.starts_with(prefix.path)) return false;
  // Example: prefix "/api/v1" holds "/api/v1/x" because the next character is "/", but not
  // "/api/v1.evil", where it is ".".
  return path.size() == prefix.path.size() || prefix.path.ends_with('/') ||
         path[prefix.path.size()] == '/';
}

}  // namespace net
