#pragma once
#include <string>

namespace fakes {

// Listens on 127.0.0.1 and never answers: the kernel completes the connection,
// nobody reads the request. For time-out tests.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return port_; }
  std::string BaseUrl() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace fakes
