#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

// Listens on 127.0.0.1, answers every request "200 {}" and closes, keeping each request's
// raw text (head and the Content-Length body). For what FakePlatformServer's library never
// reads, such as the body of a GET.
class RawServer {
 public:
  RawServer();
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  std::string BaseUrl() const;
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  void Answer(int client);

  int fd_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace fakes
