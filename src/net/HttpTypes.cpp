/*
 * Maps HTTP methods to their names and idempotence, and compares names while ignoring ASCII case.
 */
#include "net/HttpTypes.h"

#include <algorithm>
#include <cctype>

namespace net {

std::string MethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Delete:
      return "DELETE";
    case HttpMethod::Patch:
      return "PATCH";
  }
  return "";
}

bool Idempotent(HttpMethod method) {
  return method != HttpMethod::Post && method != HttpMethod::Patch;
}

bool SameName(std::string_view a, std::string_view b) {
  // Comparing both full ranges makes different lengths unequal ("Host" vs "Hosts"). The unsigned
  // char cast keeps tolower defined for bytes above 127.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace net
