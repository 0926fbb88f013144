#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fakes {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What a route answers: {status, body[, content type]}, then WithHeader/Gzip.
struct CannedReply {
  CannedReply(int status = 200, std::string body = "", std::string contentType = "application/json")
      : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
  // Repeated names are sent as repeated header lines.
  CannedReply& WithHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  // Sends the body gzip-compressed.
  CannedReply& Gzip() {
    gzip = true;
    return *this;
  }
  // Never answers: the request is recorded and left waiting until the server ends, as a
  // store that hangs.
  CannedReply& Stall() {
    stall = true;
    return *this;
  }

  // Takes the request and drops the connection without a whole reply: a store that acted
  // on the request but whose answer never arrived (how: FakePlatformServer::SetDropMode).
  CannedReply& Drop() {
    drop = true;
    return *this;
  }

  int status;
  std::string body;
  std::string contentType;
  HeaderList headers;
  bool gzip = false;
  bool stall = false;
  bool drop = false;
};

// What becomes of a Drop() reply.
enum class DropMode {
  // The head is sent, then the connection closes short of the promised body.
  MidReply,
  // The connection closes before any byte of the reply, as a store closing a kept-alive
  // connection just after reading a request: a client may take it for a connection closed
  // while idle and send the request again.
  BeforeReply,
  // Not lost: answered whole with its status, its body cut to the first half.
  HalfBody,
  // Not lost: answered whole with its status, its body without the members named like an
  // id ("id", "Id", "product_id", "idRecurso") and its headers without such names; a body
  // that is no JSON goes empty.
  WithoutId,
};

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;    // decoded
  std::string target;  // as written on the request line (absolute form through a proxy)
  HeaderList query;    // decoded
  HeaderList headers;
  std::string body;

  std::string Header(std::string_view name) const;  // case-insensitive, "" when absent
  std::string Query(std::string_view name) const;   // "" when absent
};

// A platform on 127.0.0.1 and a free port for tests. Routes are "METHOD" plus a
// path pattern where "{x}" matches one segment and "*" anything; the latest
// route that matches wins; no route gives 404. Every request is recorded.
class FakePlatformServer {
 public:
  FakePlatformServer();  // listening when constructed
  ~FakePlatformServer();
  FakePlatformServer(const FakePlatformServer&) = delete;
  FakePlatformServer& operator=(const FakePlatformServer&) = delete;

  int Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

  void On(std::string method, std::string pathPattern, CannedReply reply);
  // Answers the replies in turn; the last one repeats.
  void OnSequence(std::string method, std::string pathPattern, std::vector<CannedReply> replies);

  // Answers each request with what `responder` makes of it (a store whose lists follow
  // the query). It runs with the server's lock held: it must not call the server.
  void OnRequest(std::string method, std::string pathPattern,
                 std::function<CannedReply(const RecordedRequest&)> responder);

  // MidReply until set. Connections are kept alive for any number of requests.
  void SetDropMode(DropMode mode);
  // From now on every `text` in a reply body goes out as `bytes` instead: a store that
  // writes one field in other bytes (a Latin-1 name inside a UTF-8 list).
  void ReplaceInReplies(std::string text, std::string bytes);
  // From now on every reply goes through `alter` before it is sent, whatever the routes
  // answered (a store failing some requests, or whose replies break off); an empty
  // function ends it. It runs with the server's lock held: it must not call the server.
  using Alteration = std::function<void(const RecordedRequest&, CannedReply&)>;
  void AlterReplies(Alteration alter);
  // A reply whose body breaks off halfway, its status and headers kept.
  static void CutInHalf(CannedReply& reply);

  // Credentials every request must carry, or it gets 401. One kind at a time.
  void ExpectBasic(std::string user, std::string password);
  void ExpectBearer(std::string token);
  void ExpectHeader(std::string name, std::string value);
  void ExpectQueryToken(std::string name, std::string value);
  // OAuth 1.0a HMAC-SHA1 consumer signatures (no token), checked as a store checks them:
  // the parameters in the Authorization header or in the query.
  void ExpectOAuth1(std::string consumerKey, std::string consumerSecret);

  // A route that answers without the expected credentials (the login or token request
  // that obtains them).
  void OpenRoute(std::string method, std::string pathPattern);

  std::vector<RecordedRequest> Requests() const;
  RecordedRequest LastRequest() const;  // throws when there is none
  size_t RequestCount() const;
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fakes
