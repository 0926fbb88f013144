/*
 * Holds one reply's status, headers and body, filled by the setters and read by the lookups.
 * Headers are kept in a list in arrival order, so repeated names survive, and each lookup scans
 * that list with the case-insensitive SameName.
 */
#include "net/HttpResponse.h"

#include <algorithm>

namespace net {

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [n, v] : headers_) {
    if (SameName(n, name)) return v;
  }
  // An absent header and one sent empty both give ""; HasHeader tells them apart.
  return "";
}

std::vector<std::string> HttpResponse::HeaderValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [n, v] : headers_) {
    if (SameName(n, name)) values.push_back(v);
  }
  return values;
}

bool HttpResponse::HasHeader(std::string_view name) const {
  return std::any_of(headers_.begin(), headers_.end(),
                     [&](const NameValue& h) { return SameName(h.first, name); });
}

void HttpResponse::Clear() {
  statusCode_ = 0;
  statusText_.clear();
  headers_.clear();
  content_.clear();
}

void HttpResponse::SetStatus(int code, std::string text) {
  statusCode_ = code;
  statusText_ = std::move(text);
}

void HttpResponse::AddHeader(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::SetContent(std::string content) {
  content_ = std::move(content);
}

}  // namespace net
