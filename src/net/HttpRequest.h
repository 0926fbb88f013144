#pragma once
#include <memory>
#include <string>

#include "net/HttpClient.h"
#include "net/HttpResponse.h"
#include "net/HttpTypes.h"
#include "net/Json.h"
#include "net/PreparedRequest.h"

namespace net {

class CurlEasy;

// One request on a client: method, resource with {segment} placeholders,
// parameters and body. Owns its transport handle and the response of its last
// execution. Used by one thread at a time.
class HttpRequest {
 public:
  explicit HttpRequest(HttpClient& client);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  void SetMethod(HttpMethod method) { method_ = method; }
  HttpMethod Method() const { return method_; }
  // Appended to the client's base address.
  void SetResource(std::string resource) { resource_ = std::move(resource); }
  const std::string& Resource() const { return resource_; }

  void AddQueryParameter(std::string name, std::string value);
  // Fills "{name}" in the resource, percent-encoded.
  void AddUrlSegment(std::string name, std::string value);
  void AddHeader(std::string name, std::string value);
  // Form field, sent form-encoded when the request has no body.
  void AddBodyParameter(std::string name, std::string value);
  void ClearParameters();

  void SetBody(std::string body, std::string contentType);
  void SetJsonBody(const Json& body);
  void ClearBody();
  const std::string& Body() const { return body_; }
  // A GET carries the body too when one is set (off: a GET never sends one).
  void SetBodyWithGet(bool on) { bodyWithGet_ = on; }

  // The request as it would be sent, before authentication.
  PreparedRequest Prepare() const;
  // Full address with the query, before authentication (for logs: mask it).
  std::string Url() const { return Prepare().FullUrl(); }

  // Authenticates, sends, fills Response(), then waits the client's pause.
  // Throws HttpError when the exchange fails.
  const HttpResponse& Execute();
  const HttpResponse& Response() const { return response_; }

 private:
  std::string ResolvedAddress() const;

  HttpClient& client_;
  std::unique_ptr<CurlEasy> easy_;
  HttpMethod method_ = HttpMethod::Get;
  std::string resource_;
  NameValueList query_;
  NameValueList segments_;
  NameValueList headers_;
  NameValueList formFields_;
  std::string body_;
  std::string contentType_;
  bool bodyWithGet_ = false;
  HttpResponse response_;
};

}  // namespace net
