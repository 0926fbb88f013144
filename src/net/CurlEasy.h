#pragma once
#include <cstddef>
#include <memory>

#include "net/HttpClient.h"
#include "net/HttpResponse.h"
#include "net/PreparedRequest.h"

namespace net {

// The largest reply body taken, counted decoded: a page of orders or products is a few
// megabytes at most. A larger reply fails its request.
inline constexpr std::size_t MaxReplyBytes = 64 * 1024 * 1024;

// One libcurl easy handle; kept across requests so connections are reused (never by a POST
// or PATCH: each takes a new connection).
class CurlEasy {
 public:
  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  // Sends the request with the client's transport settings and fills `response`.
  // Throws HttpError when the exchange fails; an HTTP error status is no failure.
  void Perform(const PreparedRequest& request, const HttpClient& client, HttpResponse& response);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace net
