/*
 * Runs an HTTP server for tests on a free loopback port, in its own thread through httplib, and
 * answers from routes the test sets. Each request of the five registered methods goes through
 * Impl::Handle. Under one mutex it is recorded without the library's address entries, and checked
 * against the expected credential unless an open route matches. The latest matching route answers,
 * then the alteration hook and the text replacement apply. Outside the lock the reply is sent
 * whole, gzip-compressed, held until the destructor sets closing, or broken off as the drop mode
 * says. Setters take the same mutex, so a test may change routes and modes between requests.
 */
#include "fakes/FakePlatformServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fakes {

namespace {

// Compares ignoring letter case; the four-iterator std::equal returns false when the lengths
// differ, so "Id" never matches "Idx".
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The first pair with the name wins when names repeat; an absent name and an empty value both give
// "".
std::string Find(const HeaderList& list, std::string_view name, bool ignoreCase) {
  for (const auto& [n, v] : list) {
    if (ignoreCase ? SameName(n, name) : n == name) return v;
  }
  return "";
}

// "{x}" matches one segment, "*" anything; the rest literally.
std::regex PatternRegex(const std::string& pattern) {
  static const std::string special = R"(\^$.|?+()[]{})";
  std::string re;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{') {
      const size_t close = pattern.find('}', i);
      if (close != std::string::npos) {
        re += "[^/]+";
        i = close;
        continue;
      }
    }
    if (c == '*') {
      re += ".*";
    } else {
      if (special.find(c) != std::string::npos) re += '\\';
      re += c;
    }
  }
  return std::regex(re);
}

// windowBits 15 + 16 makes zlib write a gzip header and trailer instead of a zlib one. The buffer
// is sized by deflateBound, so the single Z_FINISH call is given room for the whole output, which
// is then trimmed to total_out.
std::string Gzip(const std::string& data) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("gzip init failed");
  }
  std::string out(deflateBound(&zs, data.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// Query pairs in the order of the request line.
HeaderList ParseQuery(const std::string& target) {
  HeaderList out;
  const size_t q = target.find('?');
  if (q == std::string::npos) return out;
  std::stringstream ss(target.substr(q + 1));
  std::string pair;
  while (std::getline(ss, pair, '&')) {
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    out.emplace_back(
        httplib::detail::decode_url(pair.substr(0, eq), true),
        eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true));
  }
  return out;
}

// The library puts the connection's addresses among the headers; they are left out so recorded
// headers hold only what the client sent.
RecordedRequest Record(const httplib::Request& req) {
  RecordedRequest r;
  r.method = req.method;
  r.path = req.path;
  r.target = req.target;
  r.query = ParseQuery(req.target);
  for (const auto& [name, value] : req.headers) {
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    r.headers.emplace_back(name, value);
  }
  r.body = req.body;
  return r;
}

// RFC 3986 unreserved characters kept, every other byte as %XX (upper-case hex).
std::string Rfc3986(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The oauth_* pairs of an "Authorization: OAuth k="v", ..." header, decoded.
HeaderList OAuthHeaderPairs(const std::string& header) {
  HeaderList out;
  if (header.rfind("OAuth ", 0) != 0) return out;
  static const std::regex pair(R"re(([A-Za-z0-9_]+)="([^"]*)")re");
  for (std::sregex_iterator it(header.begin() + 6, header.end(), pair), end; it != end; ++it)
    if ((*it)[1].str() != "realm")
      out.emplace_back((*it)[1].str(), httplib::detail::decode_url((*it)[2].str(), false));
  return out;
}

// Recomputes the HMAC-SHA1 signature from what arrived: method, address, query pairs, form
// pairs and the protocol parameters, wherever they came.
bool OAuth1Valid(const RecordedRequest& r, int port, const std::string& key,
                 const std::string& secret) {
  HeaderList params = r.query;
  const HeaderList fromHeader = OAuthHeaderPairs(r.Header("Authorization"));
  params.insert(params.end(), fromHeader.begin(), fromHeader.end());
  if (r.Header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
    const HeaderList form = ParseQuery("?" + r.body);
    params.insert(params.end(), form.begin(), form.end());
  }
  std::string signature, consumer;
  std::vector<std::pair<std::string, std::string>> encoded;
  for (const auto& [n, v] : params) {
    if (n == "oauth_signature") {
      signature = v;
      continue;
    }
    if (n == "oauth_consumer_key") consumer = v;
    encoded.emplace_back(Rfc3986(n), Rfc3986(v));
  }
  // A missing oauth_signature or another consumer key fails before any hashing.
  if (signature.empty() || consumer != key) return false;
  std::sort(encoded.begin(), encoded.end());
  std::string normalized;
  for (const auto& [n, v] : encoded) normalized += (normalized.empty() ? "" : "&") + n + "=" + v;
  const std::string path = r.target.substr(0, r.target.find('?'));
  const std::string base = r.method + "&" +
                           Rfc3986("http://127.0.0.1:" + std::to_string(port) + path) + "&" +
                           Rfc3986(normalized);
  // No token secret is used, so the key is the encoded consumer secret followed by a lone '&'.
  const std::string hmacKey = Rfc3986(secret) + "&";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), hmacKey.data(), static_cast<int>(hmacKey.size()),
       reinterpret_cast<const unsigned char*>(base.data()), base.size(), digest, &length);
  // A SHA-1 digest is 20 bytes, whose base64 is 28 characters plus the terminator EVP_EncodeBlock
  // writes, well within 64.
  unsigned char b64[64];
  const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(length));
  return signature == std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

// The port of one end of socket `fd`, -1 when it is no IPv4 socket or that end is unknown.
int PortOf(int fd, bool peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  auto* a = reinterpret_cast<sockaddr*>(&address);
  const int rc = peer ? getpeername(fd, a, &length) : getsockname(fd, a, &length);
  return rc == 0 && address.sin_family == AF_INET ? ntohs(address.sin_port) : -1;
}

// Closes, both ways, the server's end of the connection a request came on. The library
// hands a handler no socket: it is found among the process's descriptors by its two ports.
void CloseConnection(const httplib::Request& req) {
  std::error_code error;
  // Descriptor names that are not numbers are skipped. With the error_code form an unreadable
  // directory yields no entries, which ends in the throw below.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    // A listening socket has no peer, so getpeername fails and PortOf gives -1, which keeps it
    // from matching.
    if (PortOf(fd, false) == req.local_port && PortOf(fd, true) == req.remote_port) {
      // shutdown rather than close: the descriptor stays open and owned by the library, which
      // closes it itself, so its number is not freed and reused while still in use.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
  throw std::runtime_error("FakePlatformServer: the request's connection was not found");
}

// Lower-cases, then accepts names that start or end with "id": "id", "product_id" and "idRecurso",
// but also "valid" or "idle".
bool IdName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.rfind("id", 0) == 0 || (name.size() >= 2 && name.ends_with("id"));
}

// erase returns the next iterator, so no member is skipped. Arrays are recursed into as well.
// Example: {"id":1,"items":[{"sku":"a","product_id":2}]} becomes {"items":[{"sku":"a"}]}.
void DropIds(nlohmann::ordered_json& json) {
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end();)
      it = IdName(it.key()) ? json.erase(it) : std::next(it);
  }
  if (json.is_structured())
    for (auto& member : json) DropIds(member);
}

// The body of a reply that is not lost under `mode`.
std::string KeptBody(const std::string& body, DropMode mode) {
  if (mode == DropMode::HalfBody) return body.substr(0, body.size() / 2);
  auto json = nlohmann::ordered_json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_structured()) return "";
  DropIds(json);
  return json.dump();
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  return Find(headers, name, true);
}

std::string RecordedRequest::Query(std::string_view name) const {
  return Find(query, name, false);
}

// routes are kept in the order added and searched from the back. next counts the requests a route
// served. A set responder replaces the replies. closing and ending release stalled handlers. The
// mutex guards every field that changes after construction.
struct FakePlatformServer::Impl {
  struct Route {
    std::string method;
    std::regex pattern;
    std::vector<CannedReply> replies;
    size_t next = 0;
    std::function<CannedReply(const RecordedRequest&)> responder;
  };
  enum class Credential { None, Basic, Bearer, Header, Query, OAuth1 };

  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::vector<Route> routes;
  std::vector<std::pair<std::string, std::regex>> openRoutes;
  std::vector<RecordedRequest> requests;
  Credential credential = Credential::None;
  std::string credentialName;
  std::string credentialValue;
  std::condition_variable ending;
  bool closing = false;
  DropMode dropMode = DropMode::MidReply;
  std::string replacedText;
  std::string replacementBytes;
  Alteration alteration;

  void Handle(const httplib::Request& req, httplib::Response& res);
  bool Authorized(const RecordedRequest& r) const;
  CannedReply NextReply(const RecordedRequest& r);
  void Expect(Credential kind, std::string name, std::string value);
};

// Open routes are checked first, so a matching method and path needs no credential of any kind.
// Basic and Bearer compare the whole Authorization value, e.g. "Bearer t". OAuth1 reuses name and
// value as consumer key and secret.
bool FakePlatformServer::Impl::Authorized(const RecordedRequest& r) const {
  for (const auto& [method, pattern] : openRoutes)
    if (method == r.method && std::regex_match(r.path, pattern)) return true;
  switch (credential) {
    case Credential::None:
      return true;
    case Credential::Basic:
    case Credential::Bearer:
      return r.Header("Authorization") == credentialValue;
    case Credential::Header:
      return r.Header(credentialName) == credentialValue;
    case Credential::Query:
      return r.Query(credentialName) == credentialValue;
    case Credential::OAuth1:
      return OAuth1Valid(r, port, credentialName, credentialValue);
  }
  return false;
}

// Walking backwards makes the latest matching route win.
CannedReply FakePlatformServer::Impl::NextReply(const RecordedRequest& r) {
  for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
    if (it->method != r.method || !std::regex_match(r.path, it->pattern)) continue;
    if (it->responder) return it->responder(r);
    // OnSequence refuses empty lists, so size() - 1 is valid. With two replies, the third request
    // has next 2 and gets index 1, and so does every later one.
    const size_t i = std::min(it->next, it->replies.size() - 1);
    ++it->next;
    return it->replies[i];
  }
  return CannedReply{404, R"({"error":"not found"})"};
}

// Every decision and all shared state is handled under the lock; sending happens after it is
// released.
void FakePlatformServer::Impl::Handle(const httplib::Request& req, httplib::Response& res) {
  CannedReply reply;
  DropMode mode = DropMode::MidReply;
  {
    std::lock_guard lock(mutex);
    RecordedRequest r = Record(req);
    // A refused request gets 401 without consulting routes, so no sequence advances.
    reply = Authorized(r) ? NextReply(r) : CannedReply{401, R"({"error":"unauthorized"})"};
    if (alteration) alteration(r, reply);
    // Recorded whatever the outcome: 401, 404, stalled or dropped.
    requests.push_back(std::move(r));
    mode = dropMode;
    // The search resumes after the inserted bytes, so a replacement that contains the text is not
    // replaced again. An empty text starts at npos and replaces nothing.
    for (size_t at = replacedText.empty() ? std::string::npos : reply.body.find(replacedText);
         at != std::string::npos; at = reply.body.find(replacedText, at + replacementBytes.size()))
      reply.body.replace(at, replacedText.size(), replacementBytes);
  }
  // wait releases the mutex while blocked, so other requests go on; it returns once the destructor
  // sets closing.
  if (reply.stall) {
    std::unique_lock lock(mutex);
    ending.wait(lock, [this] { return closing; });
    return;
  }
  // These two modes turn the drop into a whole reply with a changed body, so the checks below see
  // drop as false.
  if (reply.drop && (mode == DropMode::HalfBody || mode == DropMode::WithoutId)) {
    reply.body = KeptBody(reply.body, mode);
    if (mode == DropMode::WithoutId)
      std::erase_if(reply.headers, [](const auto& header) { return IdName(header.first); });
    reply.drop = false;
  }
  if (reply.drop && mode == DropMode::BeforeReply) {
    // The library's reply then fails to go out on the closed socket.
    CloseConnection(req);
    return;
  }
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.headers.emplace(name, value);
  if (reply.drop) {
    // The promised body never comes: the connection closes after the headers.
    res.set_content_provider(reply.body.size() + 1, reply.contentType.c_str(),
                             [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  if (reply.gzip) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(Gzip(reply.body), reply.contentType.c_str());
  } else {
    res.set_content(reply.body, reply.contentType.c_str());
  }
}

// Each Expect call replaces the previous kind, name and value.
void FakePlatformServer::Impl::Expect(Credential kind, std::string name, std::string value) {
  std::lock_guard lock(mutex);
  credential = kind;
  credentialName = std::move(name);
  credentialValue = std::move(value);
}

// Every path of GET, POST, PUT, DELETE and PATCH goes to Handle; other methods find no handler
// here.
FakePlatformServer::FakePlatformServer() : impl_(std::make_unique<Impl>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Handle(req, res);
  };
  impl_->server.Get(".*", handler);
  impl_->server.Post(".*", handler);
  impl_->server.Put(".*", handler);
  impl_->server.Delete(".*", handler);
  impl_->server.Patch(".*", handler);
  // Bounds how long stop() waits for an idle client connection.
  impl_->server.set_keep_alive_timeout(1);
  // No limit on requests per connection, so one client connection carries any number of requests.
  impl_->server.set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
  impl_->server.set_tcp_nodelay(true);
  // Binding before listening yields the free port at once, so Port() is valid when the constructor
  // returns.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("FakePlatformServer: cannot bind 127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Waits up to about 5000 ms for the listener; it does not fail if the server is still not
  // running then.
  for (int i = 0; i < 5000 && !impl_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FakePlatformServer::~FakePlatformServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closing = true;
  }
  impl_->ending.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakePlatformServer::Port() const {
  return impl_->port;
}

std::string FakePlatformServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

void FakePlatformServer::On(std::string method, std::string pathPattern, CannedReply reply) {
  // A one-reply sequence, which repeats for every request.
  OnSequence(std::move(method), std::move(pathPattern), {std::move(reply)});
}

void FakePlatformServer::OnSequence(std::string method, std::string pathPattern,
                                    std::vector<CannedReply> replies) {
  // The reply index in NextReply relies on this check.
  if (replies.empty()) throw std::invalid_argument("OnSequence needs at least one reply");
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back(
      {std::move(method), PatternRegex(pathPattern), std::move(replies), 0, {}});
}

void FakePlatformServer::OnRequest(std::string method, std::string pathPattern,
                                   std::function<CannedReply(const RecordedRequest&)> responder) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back(
      {std::move(method), PatternRegex(pathPattern), {}, 0, std::move(responder)});
}

// An empty text turns replacement off.
void FakePlatformServer::ReplaceInReplies(std::string text, std::string bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->replacedText = std::move(text);
  impl_->replacementBytes = std::move(bytes);
}

// Handle tests the function before calling it, so an empty one ends the alteration.
void FakePlatformServer::AlterReplies(Alteration alter) {
  std::lock_guard lock(impl_->mutex);
  impl_->alteration = std::move(alter);
}

// Meant for use inside an alteration; an 11-byte body keeps 5 bytes.
void FakePlatformServer::CutInHalf(CannedReply& reply) {
  reply.body.resize(reply.body.size() / 2);
}

void FakePlatformServer::OpenRoute(std::string method, std::string pathPattern) {
  std::lock_guard lock(impl_->mutex);
  impl_->openRoutes.emplace_back(std::move(method), PatternRegex(pathPattern));
}

void FakePlatformServer::SetDropMode(DropMode mode) {
  std::lock_guard lock(impl_->mutex);
  impl_->dropMode = mode;
}

void FakePlatformServer::ExpectBasic(std::string user, std::string password) {
  // httplib builds the full "Basic ..." value, which Authorized compares as a whole.
  impl_->Expect(Impl::Credential::Basic, "",
                httplib::make_basic_authentication_header(user, password).second);
}

void FakePlatformServer::ExpectBearer(std::string token) {
  impl_->Expect(Impl::Credential::Bearer, "", "Bearer " + token);
}

void FakePlatformServer::ExpectHeader(std::string name, std::string value) {
  impl_->Expect(Impl::Credential::Header, std::move(name), std::move(value));
}

void FakePlatformServer::ExpectQueryToken(std::string name, std::string value) {
  impl_->Expect(Impl::Credential::Query, std::move(name), std::move(value));
}

void FakePlatformServer::ExpectOAuth1(std::string consumerKey, std::string consumerSecret) {
  impl_->Expect(Impl::Credential::OAuth1, std::move(consumerKey), std::move(consumerSecret));
}

// Returns a copy taken under the lock, so later requests do not change it.
std::vector<RecordedRequest> FakePlatformServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

RecordedRequest FakePlatformServer::LastRequest() const {
  std::lock_guard lock(impl_->mutex);
  if (impl_->requests.empty()) throw std::logic_error("FakePlatformServer: no request yet");
  return impl_->requests.back();
}

size_t FakePlatformServer::RequestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

// Only the record is cleared; route sequences keep their position.
void FakePlatformServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace fakes
