#pragma once
#include <string>

#include "net/HttpTypes.h"
#include "net/PreparedRequest.h"

namespace net {

// Adds credentials to a request just before it is sent. A signer (OAuth 1.0a)
// is one more kind: it sees the final method, address, query and form fields.
class Authenticator {
 public:
  virtual ~Authenticator() = default;
  virtual void Authenticate(PreparedRequest& request) const = 0;
};

// "Authorization: Basic base64(user:password)".
class BasicAuthenticator : public Authenticator {
 public:
  BasicAuthenticator(std::string user, std::string password);
  void SetUser(std::string user) { user_ = std::move(user); }
  void SetPassword(std::string password) { password_ = std::move(password); }
  void Authenticate(PreparedRequest& request) const override;

 private:
  std::string user_;
  std::string password_;
};

// "Authorization: Bearer token".
class BearerAuthenticator : public Authenticator {
 public:
  explicit BearerAuthenticator(std::string token);
  void Authenticate(PreparedRequest& request) const override;

 private:
  std::string token_;
};

// Fixed headers carrying tokens or keys ("X-App-Token: ...", "Authentication: ...").
class HeaderTokenAuthenticator : public Authenticator {
 public:
  HeaderTokenAuthenticator(std::string name, std::string value);
  explicit HeaderTokenAuthenticator(NameValueList headers);
  void Authenticate(PreparedRequest& request) const override;

 private:
  NameValueList headers_;
};

// A token as a query parameter ("?token=...").
class QueryTokenAuthenticator : public Authenticator {
 public:
  QueryTokenAuthenticator(std::string name, std::string value);
  void Authenticate(PreparedRequest& request) const override;

 private:
  std::string name_;
  std::string value_;
};

std::string Base64Encode(std::string_view data);

}  // namespace net
