/*
 * Builds and sends an HttpRequest. The setters collect the method, resource, parameters and body.
 * Prepare copies them into a PreparedRequest whose address is the client's base URL joined with
 * the resource, with {name} placeholders filled. Execute authenticates a fresh copy on each
 * attempt, performs it through the owned CurlEasy handle into response_, waits the client's pause,
 * and then asks the client's retry budget whether to repeat and after how long.
 */
#include "net/HttpRequest.h"

#include <algorithm>

#include "net/CurlEasy.h"
#include "net/RequestAbort.h"
#include "net/UrlEncoding.h"

namespace net {

namespace {

// Replaces each "{name}" that names a segment parameter with its encoded value.
std::string FillSegments(const std::string& address, const NameValueList& segments) {
  std::string out;
  size_t pos = 0;
  // Each pass copies the text before a '{' through EncodeUrlText, then handles the "{...}" that
  // follows. Example: "/items/{id}" with id "x/y" becomes "/items/" + "x%2Fy".
  while (pos < address.size()) {
    const size_t open = address.find('{', pos);
    // With no '{', close is npos too, and the loop ends.
    const size_t close = open == std::string::npos ? open : address.find('}', open);
    // An unclosed '{' ends the scan, and everything from pos on is encoded as plain text after the
    // loop.
    if (close == std::string::npos) break;
    out += EncodeUrlText(std::string_view(address).substr(pos, open - pos));
    const std::string name = address.substr(open + 1, close - open - 1);
    auto it = std::find_if(segments.begin(), segments.end(),
                           [&](const NameValue& s) { return s.first == name; });
    // A known value goes through PercentEncode, which escapes '/' and '&' inside it. A name with
    // no matching segment keeps its whole "{name}" as address text.
    out += it != segments.end() ? PercentEncode(it->second)
                                : EncodeUrlText(address.substr(open, close - open + 1));
    pos = close + 1;
  }
  return out + EncodeUrlText(std::string_view(address).substr(pos));
}

}  // namespace

HttpRequest::HttpRequest(HttpClient& client)
    : client_(client), easy_(std::make_unique<CurlEasy>()) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::AddQueryParameter(std::string name, std::string value) {
  query_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::AddUrlSegment(std::string name, std::string value) {
  segments_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::AddHeader(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::AddBodyParameter(std::string name, std::string value) {
  formFields_.emplace_back(std::move(name), std::move(value));
}

void HttpRequest::ClearParameters() {
  query_.clear();
  segments_.clear();
  headers_.clear();
  formFields_.clear();
}

void HttpRequest::SetBody(std::string body, std::string contentType) {
  body_ = std::move(body);
  contentType_ = std::move(contentType);
}

void HttpRequest::SetJsonBody(const Json& body) {
  SetBody(JsonText(body), "application/json");
}

void HttpRequest::ClearBody() {
  body_.clear();
  contentType_.clear();
}

std::string HttpRequest::ResolvedAddress() const {
  return FillSegments(JoinAddress(client_.BaseUrl(), resource_), segments_);
}

PreparedRequest HttpRequest::Prepare() const {
  PreparedRequest prepared;
  prepared.method = method_;
  prepared.url = ResolvedAddress();
  prepared.query = query_;
  prepared.headers = headers_;
  prepared.formFields = formFields_;
  prepared.body = body_;
  prepared.contentType = contentType_;
  prepared.bodyWithGet = bodyWithGet_;
  return prepared;
}

const HttpResponse& HttpRequest::Execute() {
  for (int attempt = 1;; ++attempt) {
    // Prepare runs on every attempt, so an authenticator's additions, such as a nonce parameter,
    // never pile up across repeats. The members themselves are never modified.
    PreparedRequest prepared = Prepare();
    if (const Authenticator* auth = client_.GetAuthenticator()) auth->Authenticate(prepared);
    // An HttpError thrown here leaves Execute at once; only replies that arrive are candidates for
    // a repeat.
    easy_->Perform(prepared, client_, response_);
    // The pause follows every attempt, including one that is about to be repeated.
    if (const auto pause = client_.Pause(); pause.count() > 0) SleepUnlessAborted(pause);
    RetryBudget* budget = client_.GetRetryBudget();
    // With no budget, or when Grant gives no wait, the first reply is returned whatever its
    // status.
    const auto wait = budget ? budget->Grant(response_, attempt) : std::nullopt;
    if (!wait) return response_;
    SleepUnlessAborted(RetryBudget::SleepFor(*wait));
  }
}

}  // namespace net
