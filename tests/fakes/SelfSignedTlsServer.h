#pragma once
#include <memory>
#include <string>

namespace fakes {

// An HTTPS server on 127.0.0.1 with a freshly made self-signed certificate that
// answers 200 to every GET: a peer a verifying client must refuse.
class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer();
  ~SelfSignedTlsServer();
  SelfSignedTlsServer(const SelfSignedTlsServer&) = delete;
  SelfSignedTlsServer& operator=(const SelfSignedTlsServer&) = delete;

  std::string BaseUrl() const;  // "https://127.0.0.1:PORT"
  int RequestCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fakes
