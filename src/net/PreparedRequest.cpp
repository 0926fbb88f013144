/*
 * Derives what is sent from a PreparedRequest's fields. Payload and PayloadContentType test the
 * same condition, so form fields and the form content type are used together, and only when body
 * is empty.
 */
#include "net/PreparedRequest.h"

#include <algorithm>

#include "net/UrlEncoding.h"

namespace net {

std::string PreparedRequest::FullUrl() const {
  return AppendQuery(url, query);
}

std::string PreparedRequest::Payload() const {
  if (body.empty() && !formFields.empty()) return EncodeQuery(formFields);
  return body;
}

std::string PreparedRequest::PayloadContentType() const {
  if (body.empty() && !formFields.empty()) return "application/x-www-form-urlencoded";
  return contentType;
}

bool PreparedRequest::HasHeader(const std::string& name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const NameValue& h) { return SameName(h.first, name); });
}

}  // namespace net
