// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTP front end: an event-driven server (a few epoll threads, no thread per connection)
// with every limit a client on the open internet must not be able to get around:
//   - a cap on connections per address and in all: past the per-address cap a connection is
//     closed at once; at the total cap the connection idle longest is closed to let a new
//     one in (a new one is refused only when none is idle);
//   - a deadline for a whole request head, cut with 408, however slowly it drips in;
//   - an idle time-out for kept-alive connections;
//   - a reply is never cut while the client keeps taking it; one that takes nothing for
//     stallMs is aborted (reset, so the kernel drops what it still held for it);
//   - what one connection may have queued is bounded: unsent reply bytes by the socket's
//     not-sent low-water mark (the next pipelined request waits until the client reads),
//     requests not yet answered by the receive buffer;
//   - caps on the head's size (431) and header count (431), and on a body (413);
//   - a listen backlog sized for bursts, and no second server on a port already taken.
// Pipelined requests are answered in order. Refusals are counted and logged at most a few
// lines per interval.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reefbite::server {

struct HttpRequest {
  std::string method;
  std::string target;  // path and query, exactly as sent
  std::string path;    // target up to "?"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string peer;  // the TCP peer's address
  std::string body;  // at most HttpLimits::bodyCapOf(path)
  // The first header of that name (any case), or "".
  std::string header(std::string_view name) const;
  std::size_t headerCount(std::string_view name) const;
  std::string headerAt(std::string_view name, std::size_t index) const;
};

struct HttpResponse {
  int status = 200;
  std::string type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::shared_ptr<const std::string> shared;  // a body kept elsewhere, sent without a copy
  std::string body;                           // or this one
  int fd = -1;                                // or fdSize bytes of an open file from fdOffset (closed after)
  std::uint64_t fdOffset = 0;
  std::uint64_t fdSize = 0;
  void set(int code, std::string text, const char* contentType = "text/plain; charset=utf-8") {
    status = code;
    body = std::move(text);
    type = contentType;
  }
};

struct HttpLimits {
  int threads = 8;
  int maxConnections = 0;  // 0: from the machine's memory
  int maxPerAddress = 64;
  int headDeadlineMs = 5000;  // first byte of a request to the end of its head (and body)
  int idleMs = 2000;          // a kept-alive connection with no request
  int stallMs = 30000;        // a reply of which the client takes nothing for this long
  int unsentBytes = 65536;    // reply bytes queued in the kernel beyond what is in flight
  int receiveBytes = 65536;   // the socket's receive buffer (the kernel doubles it)
  std::size_t maxHeadBytes = 16384;
  std::size_t maxHeaders = 64;
  std::size_t maxBodyBytes = 4096;
  // Paths whose bodies may be larger than maxBodyBytes, with their own caps.
  std::vector<std::pair<std::string, std::size_t>> bodyCaps;
  std::size_t bodyCapOf(std::string_view path) const {
    for (const auto& [p, cap] : bodyCaps)
      if (p == path) return cap;
    return maxBodyBytes;
  }
  int backlog = 4096;
};

// What the front end counts, for /metrics.
struct HttpCounters {
  std::atomic<long> open{0};
  std::atomic<long> refusedPerAddress{0};
  std::atomic<long> refusedTotal{0};
  std::atomic<long> evictedIdle{0};  // idle connections closed at the cap to let a new one in
  std::atomic<long> cutHeadDeadline{0};
  std::atomic<long> cutIdle{0};
  std::atomic<long> cutStalled{0};
  std::atomic<long> refusedHeaders{0};
  std::atomic<long> refusedBody{0};
};

class HttpFront {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  // Called once a reply has gone out: the request's path, status and time from the first
  // byte of the head to the end of the reply.
  using Observer = std::function<void(const std::string& path, int status, double seconds)>;

  HttpFront(HttpLimits limits, Handler handler, Observer observer = {});
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Binds bind:port (0: any free port) and starts answering. False with a reason when the
  // port is taken or the address is not one of this machine's.
  bool start(const std::string& bind, int port, std::string* error);
  int port() const { return port_; }
  // Stops accepting new connections and closes those waiting for a request; answers the
  // requests already begun (up to graceMs) with Connection: close, and takes no new one
  // (503, not run); then closes every connection. Safe to call twice.
  void stop(int graceMs = 5000);

  const HttpCounters& counters() const { return counters_; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  HttpCounters counters_;
  int port_ = -1;
};

}  // namespace reefbite::server
