#pragma once
#include <string>
#include <string_view>

#include "net/HttpTypes.h"

namespace net {

// Encodes every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~): for
// query values, query names and URL segments. A space becomes %20.
std::string PercentEncode(std::string_view text);

// Encodes only what a URL cannot carry (blanks, controls, non-ASCII bytes,
// " < > \ ^ ` { | } and a '%' that starts no escape), so a resource written with
// its own query keeps its structure.
std::string EncodeUrlText(std::string_view text);

// "a=1&b=2" with names and values percent-encoded.
std::string EncodeQuery(const NameValueList& params);

// Appends an encoded query to `url`, with '?' or '&' as the URL needs.
std::string AppendQuery(std::string url, const NameValueList& params);

// `base` and `resource` joined by one slash; a resource that starts with '?' is appended as is.
std::string JoinAddress(const std::string& base, const std::string& resource);

// Decodes %XX escapes (and '+' as a blank when asked); bad escapes stay as written.
std::string PercentDecode(std::string_view text, bool plusIsSpace = false);

}  // namespace net
