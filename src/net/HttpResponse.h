#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "net/HttpTypes.h"

namespace net {

// Status, headers and body of one reply.
class HttpResponse {
 public:
  int StatusCode() const { return statusCode_; }
  const std::string& StatusText() const { return statusText_; }
  // The body, decoded (gzip and friends), as valid UTF-8 text: a Latin-1 charset is
  // converted, and any other byte that is not UTF-8 is read as Windows-1252
  // (rtl::ValidUtf8).
  const std::string& Content() const { return content_; }
  const NameValueList& Headers() const { return headers_; }
  // First value of the header, case-insensitive; "" when absent.
  std::string Header(std::string_view name) const;
  // Every value of a header that came several times, in order.
  std::vector<std::string> HeaderValues(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  std::string ContentType() const { return Header("Content-Type"); }

  void Clear();
  void SetStatus(int code, std::string text);
  void SetStatusCode(int code) { statusCode_ = code; }
  void AddHeader(std::string name, std::string value);
  void ClearHeaders() { headers_.clear(); }
  void SetContent(std::string content);

 private:
  int statusCode_ = 0;
  std::string statusText_;
  NameValueList headers_;
  std::string content_;
};

}  // namespace net
