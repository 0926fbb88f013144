#pragma once
// OAuth 1.0a request signing (RFC 5849) with HMAC-SHA1: the signature base string from the
// method, the base address and every parameter the request carries (its query, its form
// fields and the protocol parameters), keyed with the consumer and token secrets.
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "net/Authenticators.h"
#include "net/HttpTypes.h"

namespace net {

// "METHOD&encoded base address&encoded sorted parameters". `url` may carry a query of its
// own (already encoded, as a URL does); its pairs join `parameters` (not encoded).
std::string OAuth1BaseString(std::string_view method, std::string_view url,
                             const NameValueList& parameters);

// Base64 of the HMAC-SHA1 digest of `text` under `key`.
std::string HmacSha1Base64(std::string_view key, std::string_view text);

// `length` characters drawn from A-Z, a-z and 0-9 with OpenSSL's generator.
std::string OAuth1Nonce(std::size_t length = 32);

// Signs each request as a consumer (and, when given, a token) with HMAC-SHA1. The protocol
// parameters go in the "Authorization: OAuth ..." header, or in the query string where a
// platform takes them there.
class OAuth1Authenticator : public Authenticator {
 public:
  enum class Placement { Header, Query };
  struct Credentials {
    std::string consumerKey, consumerSecret;
    std::string token, tokenSecret;
  };

  OAuth1Authenticator(Credentials credentials, Placement placement);
  void Authenticate(PreparedRequest& request) const override;

  // The protocol parameters, signature last, for a given nonce and time stamp.
  NameValueList Sign(const PreparedRequest& request, const std::string& nonce,
                     std::time_t timestamp) const;

 private:
  Credentials credentials_;
  Placement placement_;
};

}  // namespace net
