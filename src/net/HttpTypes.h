#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// Ordinals as the connectors store them (exception dumps print the name).
enum class HttpMethod { Post = 0, Put = 1, Get = 2, Delete = 3, Patch = 4 };

std::string MethodName(HttpMethod method);
// GET, PUT and DELETE: received twice, they leave the peer as once. POST and PATCH may act
// each time they arrive.
bool Idempotent(HttpMethod method);

using NameValue = std::pair<std::string, std::string>;
using NameValueList = std::vector<NameValue>;

// Case-insensitive ASCII comparison of header and parameter names.
bool SameName(std::string_view a, std::string_view b);

}  // namespace net
