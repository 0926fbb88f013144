/*
 * Runs a single-threaded loopback HTTP listener. The constructor binds a kernel-chosen port and
 * starts Serve, which accepts one connection at a time. Answer reads a whole request, records it
 * under the mutex and sends a fixed 200 JSON reply. Requests returns a copy taken under that
 * mutex, so the test thread can read while the server thread appends. The destructor shuts the
 * socket down so the blocked accept fails and the loop returns before the join.
 */
#include "fakes/RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fakes {
namespace {

// Reading stops once the text reaches 1 MiB, which bounds a request whose head never ends or whose
// length is too large.
constexpr std::size_t kMaxRequest = 1 << 20;

// The Content-Length of a request head, 0 without one.
std::size_t ContentLength(const std::string& head) {
  for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
    const std::size_t p = head.find(name);
    // 17 is the length of either spelling, so this points just past the colon, and strtoul skips
    // the space that follows. Other casings are not matched.
    if (p != std::string::npos) return std::strtoul(head.c_str() + p + 17, nullptr, 10);
  }
  return 0;
}

}  // namespace

RawServer::RawServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("RawServer: socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // addr's port is zero, so the kernel chooses one, and getsockname reads it back.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd_);
    throw std::runtime_error("RawServer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
  ::shutdown(fd_, SHUT_RDWR);  // wakes accept
  thread_.join();
  ::close(fd_);
}

std::string RawServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> RawServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RawServer::Serve() {
  for (;;) {
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    Answer(client);
    ::close(client);
  }
}

void RawServer::Answer(int client) {
  std::string text;
  char buffer[4096];
  std::size_t end = std::string::npos;
  while (text.size() < kMaxRequest) {
    // end is found once and then marks the first body byte. For a 100-byte head with
    // Content-Length 5, the loop stops at 105 bytes.
    if (end == std::string::npos && (end = text.find("\r\n\r\n")) != std::string::npos) end += 4;
    if (end != std::string::npos && text.size() >= end + ContentLength(text.substr(0, end))) break;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    // When the peer closes or recv fails, reading ends and whatever arrived is recorded.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(text);
  }
  const std::string reply =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\n{}";
  (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace fakes
