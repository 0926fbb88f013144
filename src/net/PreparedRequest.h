#pragma once
#include <string>

#include "net/HttpTypes.h"

namespace net {

// A request resolved and ready to go: what authenticators and signers see and
// may change just before sending.
struct PreparedRequest {
  HttpMethod method = HttpMethod::Get;
  // Base address + resource, segments filled in, unsafe characters encoded;
  // without the query parameters below.
  std::string url;
  NameValueList query;  // added query parameters, not yet encoded
  NameValueList headers;
  NameValueList formFields;  // sent form-encoded when there is no body
  std::string body;
  std::string contentType;
  bool bodyWithGet = false;  // a GET sends `body` when it is not empty

  // `url` with the encoded query parameters.
  std::string FullUrl() const;
  // The body as sent: `body`, or the encoded form fields.
  std::string Payload() const;
  std::string PayloadContentType() const;
  bool HasHeader(const std::string& name) const;
};

}  // namespace net
