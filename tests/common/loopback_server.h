// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real HTTP server on 127.0.0.1 for the tests: it listens on a free port, reads each
// request's head on its own thread and hands it to the test's handler, which answers (or
// misbehaves) through the connection. Just enough HTTP/1.1 for one GET per connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackServer {
 public:
  struct Connection {
    int fd;
    const std::atomic<bool>& stopping;
    // Sends all of s; false once the peer has gone or the server is stopping.
    bool send(const std::string& s) const {
      size_t off = 0;
      while (off < s.size() && !stopping) {
        ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<size_t>(n);
      }
      return !stopping;
    }
    // Waits up to ms, in steps, returning early when the server stops.
    void wait(int ms) const {
      for (int waited = 0; waited < ms && !stopping; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // target: the request target ("/path?query"); empty when the head never came.
  using Handler = std::function<void(const Connection&, const std::string& target)>;

  // A whole reply with a length; extra holds more header lines, each ending in CR LF.
  static std::string reply(int status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
  }

  // refuse: the port is bound and closed again, so a connection there is refused.
  explicit LoopbackServer(Handler handler, bool refuse = false) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (refuse) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    ::listen(listener_, 32);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    if (listener_ >= 0) ::close(listener_);
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& t : workers_) t.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url(const std::string& path) const { return base() + path; }
  int requests() const { return requests_; }
  // The request line of every request so far ("POST /path?query HTTP/1.1"), in order.
  std::vector<std::string> requestLines() {
    std::lock_guard<std::mutex> lock(mu_);
    return heads_;
  }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      std::lock_guard<std::mutex> lock(mu_);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }
  void serve(int c) {
    std::string req;
    char buf[4096];
    while (req.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.append(buf, static_cast<size_t>(n));
    }
    ++requests_;
    {
      std::lock_guard<std::mutex> lock(mu_);
      heads_.push_back(req.substr(0, req.find("\r\n")));
    }
    std::string target;
    if (req.size() > 4) target = req.substr(4, req.find(' ', 4) - 4);
    handler_(Connection{c, stop_}, target);
    ::close(c);
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<std::string> heads_;
};

}  // namespace testsupport
