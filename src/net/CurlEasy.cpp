#include "net/CurlEasy.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "net/HttpError.h"
#include "net/RequestAbort.h"
#include "net/SecretMask.h"
#include "net/SlowRequestNotice.h"
#include "rtl/Strings.h"

namespace net {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw HttpError("Error initialising the HTTP library");
    }
  });
}

struct SListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SList = std::unique_ptr<curl_slist, SListDeleter>;

void Append(SList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) throw HttpError("Out of memory building request headers");
  list.release();
  list.reset(grown);
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return "";
  std::string value = text;
  curl_free(text);
  return part == CURLUPART_URL ? value : rtl::LowerCase(value);
}

// What one exchange collects while it runs, redirects included.
struct Transfer {
  CURL* handle = nullptr;
  HttpResponse* response = nullptr;
  std::string body;
  int status = 0;  // of the reply being received
  bool tooLarge = false;
  std::string refusedRedirect;  // the target of a redirect not followed
};

// A redirect is followed only to the same scheme, host and port: the request's
// credentials and body never go to another party, and https never becomes http.
bool SameOrigin(const std::string& from, const std::string& location, std::string& target) {
  Url base(curl_url());
  if (!base || curl_url_set(base.get(), CURLUPART_URL, from.c_str(), 0) != CURLUE_OK) return false;
  Url next(curl_url_dup(base.get()));
  if (!next || curl_url_set(next.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    target = location;
    return false;
  }
  target = UrlPart(next.get(), CURLUPART_URL);
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    if (UrlPart(base.get(), part) != UrlPart(next.get(), part)) return false;
  }
  return true;
}

// Each reply of a redirect chain has its own body; only the last one is kept.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (transfer.body.size() + n > MaxReplyBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  if (transfer.body.empty()) {
    // The declared length, within the limit, spares the copies of a growing body.
    curl_off_t declared = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared > 0 && static_cast<size_t>(declared) <= MaxReplyBytes)
      transfer.body.reserve(static_cast<size_t>(declared));
  }
  transfer.body.append(data, n);
  return n;
}

// "HTTP/1.1 404 Not Found" -> "Not Found"
std::string ReasonPhrase(const std::string& statusLine) {
  const size_t codeStart = statusLine.find(' ');
  if (codeStart == std::string::npos) return "";
  const size_t textStart = statusLine.find(' ', codeStart + 1);
  return textStart == std::string::npos ? "" : rtl::Trim(statusLine.substr(textStart + 1));
}

int StatusCode(const std::string& statusLine) {
  const size_t codeStart = statusLine.find(' ');
  if (codeStart == std::string::npos) return 0;
  return std::atoi(statusLine.c_str() + codeStart + 1);
}

// Where a redirect reply points, refused (0 ends the transfer) unless it is the same origin.
bool AcceptsLocation(Transfer& transfer, const std::string& location) {
  if (transfer.status < 300 || transfer.status > 399 || location.empty()) return true;
  char* current = nullptr;
  curl_easy_getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &current);
  std::string target;
  if (current != nullptr && SameOrigin(current, location, target)) return true;
  transfer.refusedRedirect = target;
  return false;
}

// Each reply of a redirect chain starts over with its status line.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  HttpResponse& response = *transfer.response;
  const std::string line = rtl::TrimRight(std::string(data, size * count));
  if (line.rfind("HTTP/", 0) == 0) {
    response.ClearHeaders();
    response.SetStatus(0, ReasonPhrase(line));
    transfer.status = StatusCode(line);
    transfer.body.clear();
  } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
    const std::string name = rtl::Trim(line.substr(0, colon));
    const std::string value = rtl::Trim(line.substr(colon + 1));
    if (SameName(name, "Location") && !AcceptsLocation(transfer, value)) return 0;
    response.AddHeader(name, value);
  }
  return size * count;
}

// Non-zero ends the transfer (CURLE_ABORTED_BY_CALLBACK).
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  static_cast<SlowRequestWatch*>(user)->Check();
  return RequestAborted() ? 1 : 0;
}

bool IsLatin1Charset(const std::string& contentType) {
  const std::string lower = rtl::LowerCase(contentType);
  return lower.find("charset=iso-8859-1") != std::string::npos ||
         lower.find("charset=windows-1252") != std::string::npos ||
         lower.find("charset=latin1") != std::string::npos;
}

}  // namespace

struct CurlEasy::Impl {
  CURL* handle = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  template <typename T>
  void Set(CURLoption option, T value) {
    const CURLcode rc = curl_easy_setopt(handle, option, value);
    if (rc != CURLE_OK) {
      throw HttpError(std::string("Error setting up the request: ") + curl_easy_strerror(rc), rc);
    }
  }

  void SetMethod(const PreparedRequest& request, const std::string& payload);
  SList BuildHeaders(const PreparedRequest& request);
  void SetTransport(const HttpClient& client);
};

void CurlEasy::Impl::SetMethod(const PreparedRequest& request, const std::string& payload) {
  const bool getWithBody =
      request.method == HttpMethod::Get && request.bodyWithGet && !request.body.empty();
  const bool sendsBody =
      getWithBody || (request.method != HttpMethod::Get &&
                      (request.method != HttpMethod::Delete || !payload.empty()));
  if (!sendsBody) {
    Set(CURLOPT_HTTPGET, 1L);
  } else {
    Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    Set(CURLOPT_POSTFIELDS, payload.c_str());
  }
  if (getWithBody || (request.method != HttpMethod::Get && request.method != HttpMethod::Post)) {
    Set(CURLOPT_CUSTOMREQUEST, MethodName(request.method).c_str());
  }
  // When a re-used connection closes before any byte of the reply, libcurl sends the request
  // again on a new one, unasked: the peer may have acted on the first. A request that may act
  // twice takes a new connection, where a lost reply is an error the caller sees.
  Set(CURLOPT_FRESH_CONNECT, Idempotent(request.method) ? 0L : 1L);
}

SList CurlEasy::Impl::BuildHeaders(const PreparedRequest& request) {
  SList headers;
  for (const auto& [name, value] : request.headers) {
    // "Name;" sends a header with an empty value; "Name:" would drop it.
    Append(headers, value.empty() ? name + ";" : name + ": " + value);
  }
  const std::string contentType = request.PayloadContentType();
  if (!contentType.empty() && !request.HasHeader("Content-Type")) {
    Append(headers, "Content-Type: " + contentType);
  }
  if (!request.HasHeader("Accept")) {
    Append(headers, "Accept: application/json, text/plain;q=0.9, */*;q=0.8");
  }
  Append(headers, "Expect:");  // no 100-continue round trip
  return headers;
}

void CurlEasy::Impl::SetTransport(const HttpClient& client) {
  if (client.HasProxy()) {
    Set(CURLOPT_PROXY, client.ProxyHost().c_str());
    Set(CURLOPT_PROXYPORT, static_cast<long>(client.ProxyPort()));
    Set(CURLOPT_NOPROXY, "");
  } else {
    Set(CURLOPT_PROXY, "");
    Set(CURLOPT_NOPROXY, "*");
  }
  Set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.ConnectTimeout().count()));
  Set(CURLOPT_TIMEOUT_MS, static_cast<long>(client.Timeout().count()));
  Set(CURLOPT_SSL_VERIFYPEER, 1L);
  Set(CURLOPT_SSL_VERIFYHOST, 2L);
  Set(CURLOPT_FOLLOWLOCATION, 1L);
  Set(CURLOPT_MAXREDIRS, 10L);
  Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplyBytes));
  Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_USERAGENT, "jovsync");
}

bool HttpError::NeverSent() const {
  switch (code_) {
    case 0:  // failed before the transfer began
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return true;
    default:
      return false;
  }
}

CurlEasy::CurlEasy() : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  impl_->handle = curl_easy_init();
  if (impl_->handle == nullptr) throw HttpError("Error creating the HTTP handle");
}

CurlEasy::~CurlEasy() {
  curl_easy_cleanup(impl_->handle);
}

void CurlEasy::Perform(const PreparedRequest& request, const HttpClient& client,
                       HttpResponse& response) {
  Impl& s = *impl_;
  if (RequestAborted()) throw HttpError(RequestAbortedMessage, CURLE_ABORTED_BY_CALLBACK);
  curl_easy_reset(s.handle);
  response.Clear();
  const std::string url = request.FullUrl();
  const std::string payload = request.Payload();
  Transfer transfer;
  transfer.handle = s.handle;
  transfer.response = &response;
  s.errorBuffer[0] = '\0';
  s.Set(CURLOPT_ERRORBUFFER, s.errorBuffer);
  s.Set(CURLOPT_URL, url.c_str());
  s.SetTransport(client);
  s.SetMethod(request, payload);
  SList headers = s.BuildHeaders(request);
  s.Set(CURLOPT_HTTPHEADER, headers.get());
  s.Set(CURLOPT_WRITEFUNCTION, OnBody);
  s.Set(CURLOPT_WRITEDATA, &transfer);
  s.Set(CURLOPT_HEADERFUNCTION, OnHeader);
  s.Set(CURLOPT_HEADERDATA, &transfer);
  SlowRequestWatch watch(MethodName(request.method), url);
  s.Set(CURLOPT_XFERINFOFUNCTION, OnProgress);
  s.Set(CURLOPT_XFERINFODATA, &watch);
  s.Set(CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = curl_easy_perform(s.handle);
  if (rc == CURLE_ABORTED_BY_CALLBACK) throw HttpError(RequestAbortedMessage, rc);
  if (!transfer.refusedRedirect.empty()) {
    throw HttpError("Redirect from " + MaskUrl(url) + " to " + MaskUrl(transfer.refusedRedirect) +
                        " refused: only the same scheme, host and port are followed",
                    rc);
  }
  if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    throw HttpError("The reply from " + MaskUrl(url) + " exceeds the limit of " +
                        std::to_string(MaxReplyBytes / (1024 * 1024)) + " MiB",
                    rc);
  }
  if (rc != CURLE_OK) {
    const std::string detail = s.errorBuffer[0] ? s.errorBuffer : curl_easy_strerror(rc);
    throw HttpError("Error sending data: (" + std::to_string(rc) + ") " + detail, rc);
  }
  long status = 0;
  curl_easy_getinfo(s.handle, CURLINFO_RESPONSE_CODE, &status);
  response.SetStatusCode(static_cast<int>(status));
  // Decoded here, once, for every reader: one byte that is not UTF-8 (a Latin-1 name in a
  // UTF-8 list) must not make a whole reply unreadable.
  response.SetContent(IsLatin1Charset(response.ContentType())
                          ? rtl::Cp1252ToUtf8(transfer.body)
                          : rtl::ValidUtf8(std::move(transfer.body)));
}

}  // namespace net
