#pragma once
#include <optional>
#include <string>

namespace net {

// An absolute address as libcurl reads it: scheme and host in lower case, the port always
// written (the scheme's default when the address names none), the path without dot
// segments ("%2E" read as ".").
struct ParsedUrl {
  std::string url;  // the whole address, dot segments removed
  std::string scheme, host, port, path, query;

  // `reference` (absolute, network-path, absolute-path, relative-path or query-only)
  // resolved against the absolute address `base`; nullopt when either cannot be read.
  static std::optional<ParsedUrl> Resolve(const std::string& base, const std::string& reference);
  static std::optional<ParsedUrl> Parse(const std::string& address) {
    return Resolve(address, address);
  }

  // Same scheme, host and port.
  bool SameOrigin(const ParsedUrl& other) const {
    return scheme == other.scheme && host == other.host && port == other.port;
  }
  // The same origin, and the path `prefix`'s path or below it ("/api/v1" holds "/api/v1",
  // "/api/v1/x" and "/api/v1?q", never "/api/v1.evil").
  bool Under(const ParsedUrl& prefix) const;
};

}  // namespace net
