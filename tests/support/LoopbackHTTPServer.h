#pragma once
// A small HTTP server on 127.0.0.1 for tests and benchmarks: it listens on an
// ephemeral port on its own thread, takes one connection at a time, reads the
// request (header block and Content-Length body) and hands it to the
// handler, which answers through the connection. The connection is closed
// when the handler returns. Header-only, so benchmarks can use it too.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trov_test {

class LoopbackHTTPServer {
 public:
  class Connection {
   public:
    Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
    // The request as received: header block, body and anything after it.
    std::string request;
    // The bytes after the header block, as many as Content-Length says.
    std::string body;

    // False once the client is gone (or the server stops).
    bool send(const std::string& bytes) { return send(bytes.data(), bytes.size()); }
    bool send(const char* data, size_t size) {
      size_t done = 0;
      while (done < size) {
        if (stopping_) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::send(fd_, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
      }
      return true;
    }
    // Says nothing until the client closes its end or the server stops.
    void waitForClientClose() {
      char scratch[256];
      while (!stopping_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        if (::recv(fd_, scratch, sizeof(scratch), 0) <= 0) return;
      }
    }

   private:
    int fd_;
    const std::atomic<bool>& stopping_;
  };

  using Handler = std::function<void(Connection&)>;

  explicit LoopbackHTTPServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listen_, 16) != 0)
      std::abort();
    socklen_t size = sizeof(address);
    getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~LoopbackHTTPServer() {
    stopping_ = true;
    thread_.join();
    ::close(listen_);
  }
  LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
  LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

  int port() const { return port_; }
  // Every request received so far.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // A reply with a status line, the given extra header lines and the body
  // with its Content-Length.
  static std::string Reply(int status, const std::string& body, const std::string& headers = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  void run() {
    while (!stopping_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      Connection connection(fd, stopping_);
      if (readRequest(fd, connection)) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(connection.request);
        }
        handler_(connection);
      }
      // Close gracefully: end our side, then read what the client still
      // sends until it closes, so it never sees a reset instead of the reply.
      ::shutdown(fd, SHUT_WR);
      char scratch[4096];
      for (int i = 0; i < 100 && !stopping_; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        if (::recv(fd, scratch, sizeof(scratch), 0) <= 0) break;
      }
      ::close(fd);
    }
  }

  bool readRequest(int fd, Connection& connection) {
    std::string& data = connection.request;
    char block[4096];
    size_t headerEnd = std::string::npos;
    size_t wanted = 0;
    while (!stopping_) {
      if (headerEnd != std::string::npos && data.size() >= headerEnd + wanted) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd, block, sizeof(block), 0);
      if (n <= 0) return false;
      data.append(block, size_t(n));
      if (headerEnd == std::string::npos) {
        const size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        headerEnd = end + 4;
        const char* length = strcasestr(data.c_str(), "\r\nContent-Length:");
        if (length && size_t(length - data.c_str()) < end) wanted = size_t(std::atol(length + 17));
      }
    }
    if (headerEnd == std::string::npos) return false;
    connection.body = data.substr(headerEnd, wanted);
    return true;
  }

  Handler handler_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace trov_test
