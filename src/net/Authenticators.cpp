/*
 * Implements the authenticators, which register credential values with the secret mask when
 * constructed and write them into a PreparedRequest when Authenticate is called. The header kinds
 * replace any header of the same name, so a request authenticated twice carries one copy, while
 * the query kind appends a parameter on each call.
 */
#include "net/Authenticators.h"

#include <openssl/evp.h>

#include <vector>

#include "net/SecretMask.h"

namespace net {

namespace {

// Replaces any header of the same name the request already carries.
void SetHeader(PreparedRequest& request, const std::string& name, const std::string& value) {
  // Every header that SameName matches is removed before the new one is appended at the end.
  std::erase_if(request.headers, [&](const NameValue& h) { return SameName(h.first, name); });
  request.headers.emplace_back(name, value);
}

}  // namespace

std::string Base64Encode(std::string_view data) {
  // Base64 gives 4 characters per 3-byte group, rounded up, plus one byte for the NUL that
  // EVP_EncodeBlock writes; for 5 bytes that is 4*((5+2)/3)+1 = 9. The count n excludes the NUL.
  std::vector<unsigned char> out(4 * ((data.size() + 2) / 3) + 1);
  const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                static_cast<int>(data.size()));
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

// Every kind registers its credentials as secret values: no log line or dump shows them.
BasicAuthenticator::BasicAuthenticator(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {
  RegisterSecretValue(password_);
  // The encoded "user:password" is what appears in the header, so it is registered as well; an
  // empty password skips that.
  if (!password_.empty()) RegisterSecretValue(Base64Encode(user_ + ":" + password_));
}

void BasicAuthenticator::Authenticate(PreparedRequest& request) const {
  // Encodes user_ and password_ as they are at call time, so a later SetUser or SetPassword takes
  // effect.
  SetHeader(request, "Authorization", "Basic " + Base64Encode(user_ + ":" + password_));
}

BearerAuthenticator::BearerAuthenticator(std::string token) : token_(std::move(token)) {
  RegisterSecretValue(token_);
}

void BearerAuthenticator::Authenticate(PreparedRequest& request) const {
  SetHeader(request, "Authorization", "Bearer " + token_);
}

HeaderTokenAuthenticator::HeaderTokenAuthenticator(std::string name, std::string value)
    : HeaderTokenAuthenticator(NameValueList{{std::move(name), std::move(value)}}) {}

HeaderTokenAuthenticator::HeaderTokenAuthenticator(NameValueList headers)
    : headers_(std::move(headers)) {
  for (const auto& [name, value] : headers_) {
    // Only values whose header name IsSecretName accepts are registered.
    if (IsSecretName(name)) RegisterSecretValue(value);
  }
}

void HeaderTokenAuthenticator::Authenticate(PreparedRequest& request) const {
  for (const auto& [name, value] : headers_) SetHeader(request, name, value);
}

QueryTokenAuthenticator::QueryTokenAuthenticator(std::string name, std::string value)
    : name_(std::move(name)), value_(std::move(value)) {
  RegisterSecretValue(value_);
}

void QueryTokenAuthenticator::Authenticate(PreparedRequest& request) const {
  // Appends without removing an existing parameter of that name, so two calls on one request add
  // it twice.
  request.query.emplace_back(name_, value_);
}

}  // namespace net
