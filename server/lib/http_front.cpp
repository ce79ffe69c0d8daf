// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <linux/sockios.h>
#include <linux/tcp.h>  // for tcpi_bytes_acked, which glibc's tcp_info lacks
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "server/lib/log.h"
#include "server/lib/rate_limiter.h"

namespace reefbite::server {

namespace {

// Only A to Z are folded, so the result does not depend on the locale and other bytes must match
// exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto la = static_cast<char>(a[i] >= 'A' && a[i] <= 'Z' ? a[i] - 'A' + 'a' : a[i]);
    const auto lb = static_cast<char>(b[i] >= 'A' && b[i] <= 'Z' ? b[i] - 'A' + 'a' : b[i]);
    if (la != lb) return false;
  }
  return true;
}

std::string trimmedValue(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return std::string(v);
}

std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// An IPv4 client on an IPv6 socket arrives as ::ffff:a.b.c.d. Printing its last four bytes gives
// the same text as on an IPv4 socket, so the per-address count sees one client and not two.
std::string addressText(const sockaddr* addr) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (addr == nullptr) return "?";
  if (addr->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  } else if (addr->sa_family == AF_INET6) {
    const auto* a6 = reinterpret_cast<const sockaddr_in6*>(addr);
    if (IN6_IS_ADDR_V4MAPPED(&a6->sin6_addr)) {
      inet_ntop(AF_INET, &a6->sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
    }
  } else {
    return "?";
  }
  return text;
}

// A connection's place in its current request, as the timer sees it.
enum Phase : int { kIdle = 0, kHead = 1, kBusy = 2, kCut = 3 };

// The cut bypasses MHD, so this is a whole reply in raw bytes. Content-Length counts the text and
// its newline (15 + 1 = 16) and must change with it.
constexpr char kTimeoutReply[] =
    "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Content-Length: 16\r\n\r\nrequest timeout\n";

}  // namespace

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (sameName(k, name)) return v;
  }
  return {};
}

std::size_t HttpRequest::headerCount(std::string_view name) const {
  std::size_t n = 0;
  for (const auto& [k, v] : headers) n += sameName(k, name) ? 1 : 0;
  return n;
}

std::string HttpRequest::headerAt(std::string_view name, std::size_t index) const {
  for (const auto& [k, v] : headers) {
    // The index falls only on a matching name, because && skips the second test otherwise. For
    // index 1 the first match sees 1 and leaves 0; the second sees 0 and is returned.
    if (sameName(k, name) && index-- == 0) return v;
  }
  return {};
}

struct Conn {
  int fd = -1;
  std::string peer;
  std::atomic<int> phase{kIdle};
  std::atomic<std::int64_t> phaseStartMs{0};
  std::atomic<long> served{0};
  std::atomic<bool> admitted{false};  // its request had begun when the server began to stop
  bool evicted = false;               // closed to make room for a new one (under connsMutex)
  // What the timer last saw of the reply on its way out; only the timer touches these.
  std::int64_t probedMs = 0;
  std::int64_t progressMs = 0;
  std::uint64_t acked = 0;
  bool unsent = false;  // reply bytes the client has not acknowledged yet
  // The request being read; only the connection's own thread touches these.
  std::string target;
  std::string body;
  bool bodyTooBig = false;
  bool started = false;
  int status = 0;
  std::string path;
};

struct HttpFront::Impl {
  HttpLimits limits;
  Handler handler;
  Observer observer;
  HttpCounters* counters = nullptr;
  MHD_Daemon* daemon = nullptr;
  int listenFd = -1;

  std::mutex connsMutex;  // guards conns and perAddress; a Conn's fd stays open while listed
  std::unordered_set<Conn*> conns;
  std::unordered_map<std::string, int> perAddress;
  long reserved = 0;
  long evicting = 0;  // connections closed to make room, not yet gone

  // Under connsMutex.
  void evictOldestIdle() {
    Conn* oldest = nullptr;
    for (Conn* conn : conns) {
      if (conn->phase.load() != kIdle || conn->evicted) continue;
      if (oldest == nullptr || conn->phaseStartMs.load() < oldest->phaseStartMs.load()) oldest = conn;
    }
    if (oldest == nullptr) return;
    int idle = kIdle;
    if (!oldest->phase.compare_exchange_strong(idle, kCut)) return;
    oldest->evicted = true;
    ++evicting;
    ++counters->evictedIdle;
    ::shutdown(oldest->fd, SHUT_RDWR);
  }

  // Once set, replies say Connection: close and no new request is taken.
  std::atomic<bool> stopping{false};

  std::mutex timerMutex;
  std::condition_variable timerWake;
  bool timerStop = false;
  std::thread timer;

  // Connections come in here first: over a cap, MHD closes them before reading a byte.
  static MHD_Result accept(void* cls, const sockaddr* addr, socklen_t) {
    auto& s = *static_cast<Impl*>(cls);
    const std::string peer = addressText(addr);
    const std::string key = limitKeyOf(peer);
    std::lock_guard lock(s.connsMutex);
    int& mine = s.perAddress[key];
    if (mine >= s.limits.maxPerAddress) {
      ++s.counters->refusedPerAddress;
      logLimited(LogLevel::info, "connections refused (per-address cap)",
                 "connection from " + peer + " refused: it has " + std::to_string(mine) + " open");
      return MHD_NO;
    }
    // At the cap, the connection idle longest makes room: a crowd that only idles cannot
    // keep a new player out.
    if (s.reserved - s.evicting >= s.limits.maxConnections) s.evictOldestIdle();
    if (s.reserved - s.evicting >= s.limits.maxConnections) {
      ++s.counters->refusedTotal;
      logLimited(
          LogLevel::warning, "connections refused (server full)",
          "connection from " + peer + " refused: " + std::to_string(s.limits.maxConnections) + " connections open");
      if (mine == 0) s.perAddress.erase(key);
      return MHD_NO;
    }
    ++mine;
    ++s.reserved;
    return MHD_YES;
  }

  // Undoes one accept that returned MHD_YES. The peer text must be the one accept counted, so both
  // take it from addressText.
  void release(const std::string& peer) {
    std::lock_guard lock(connsMutex);
    --reserved;
    const auto found = perAddress.find(limitKeyOf(peer));
    if (found != perAddress.end() && --found->second <= 0) perAddress.erase(found);
  }

  static void notifyConnection(void* cls, MHD_Connection* connection, void** socketContext,
                               MHD_ConnectionNotificationCode code) {
    auto& s = *static_cast<Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* conn = new Conn();
      const auto* fdInfo = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      const auto* addrInfo = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      conn->fd = fdInfo ? fdInfo->connect_fd : -1;
      conn->peer = addressText(addrInfo ? addrInfo->client_addr : nullptr);
      conn->phaseStartMs = steadyMs();
      if (conn->fd >= 0) {
        int one = 1;
        ::setsockopt(conn->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The send buffer still grows with what the path carries, but only this much may
        // wait unsent behind it: a reader that stops reading stops the pipeline, not the
        // host's memory.
        const int unsent = s.limits.unsentBytes;
        ::setsockopt(conn->fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
      }
      {
        std::lock_guard lock(s.connsMutex);
        s.conns.insert(conn);
      }
      ++s.counters->open;
      *socketContext = conn;
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      auto* conn = static_cast<Conn*>(*socketContext);
      if (conn == nullptr) return;
      {
        std::lock_guard lock(s.connsMutex);
        s.conns.erase(conn);
        if (conn->evicted) --s.evicting;
      }
      s.release(conn->peer);
      --s.counters->open;
      delete conn;
      *socketContext = nullptr;
    }
  }

  static Conn* connOf(MHD_Connection* connection) {
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Conn*>(info->socket_context) : nullptr;
  }

  // The request line has arrived: the raw target, before MHD decodes any of it.
  static void* uriLog(void*, const char* uri, MHD_Connection* connection) {
    Conn* conn = connOf(connection);
    if (conn == nullptr) return nullptr;
    // A connection already cut stays kCut, and access then refuses the request. The Conn outlives
    // each request, so the fields below must be cleared of what the last one left.
    int idle = kIdle;
    conn->phase.compare_exchange_strong(idle, kHead);
    conn->target.assign(uri ? uri : "");
    conn->body.clear();
    conn->bodyTooBig = false;
    conn->started = false;
    conn->status = 0;
    // Without a question mark find returns npos and the whole target is the path; /a?b=1 gives /a.
    conn->path = conn->target.substr(0, conn->target.find('?'));
    return conn;
  }

  static MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    headers->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
  }

  static void freeShared(void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }

  MHD_Result send(MHD_Connection* connection, Conn* conn, HttpResponse& out) {
    MHD_Response* response = nullptr;
    if (out.fd >= 0) {
      // Closes the file when done.
      response = MHD_create_response_from_fd_at_offset64(out.fdSize, out.fd, out.fdOffset);
      if (response == nullptr) ::close(out.fd);
    } else if (out.shared) {
      auto* holder = new std::shared_ptr<const std::string>(out.shared);
      response = MHD_create_response_from_buffer_with_free_callback_cls(
          (*holder)->size(), const_cast<char*>((*holder)->data()), &Impl::freeShared, holder);
      if (response == nullptr) delete holder;
    } else {
      response = MHD_create_response_from_buffer(out.body.size(), out.body.data(), MHD_RESPMEM_MUST_COPY);
    }
    if (response == nullptr) return MHD_NO;
    if (stopping) out.headers.emplace_back("Connection", "close");
    MHD_add_response_header(response, "Content-Type", out.type.c_str());
    for (const auto& [name, value] : out.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    conn->status = out.status;
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(out.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  // Why a request's head is refused before anything runs, or nothing: too many headers or
  // bytes (431), a body over the cap (413, before it is read, so no 100 Continue), and
  // framing that two parsers could read differently (RFC 9112 sections 3.2, 6.1 and 6.3).
  std::optional<std::pair<int, std::string>> refusalOf(
      const char* method, const std::string& target, const char* version,
      const std::vector<std::pair<std::string, std::string>>& headers) {
    const auto count = [&](std::string_view name) {
      std::size_t n = 0;
      for (const auto& [k, v] : headers) n += sameName(k, name) ? 1 : 0;
      return n;
    };
    const auto first = [&](std::string_view name) -> std::string {
      for (const auto& [k, v] : headers) {
        if (sameName(k, name)) return v;
      }
      return {};
    };
    if (headers.size() > limits.maxHeaders) {
      ++counters->refusedHeaders;
      return std::pair{431, std::to_string(headers.size()) + " header lines are too many"};
    }
    // The head as sent, less any padding around the values.
    std::size_t bytes = std::strlen(method ? method : "") + target.size() + std::strlen(version ? version : "") + 6;
    for (const auto& [k, v] : headers) bytes += k.size() + v.size() + 4;
    if (bytes > limits.maxHeadBytes) {
      ++counters->refusedHeaders;
      return std::pair{431, "a head of " + std::to_string(bytes) + " bytes is too large"};
    }
    const bool http11 = version != nullptr && std::strcmp(version, "HTTP/1.1") == 0;
    const std::size_t hosts = count("Host");
    if (hosts > 1 || (http11 && hosts == 0)) return std::pair{400, "exactly one Host header is needed"};
    const std::size_t lengths = count("Content-Length");
    const std::size_t codings = count("Transfer-Encoding");
    if (codings > 0 && lengths > 0) return std::pair{400, "Content-Length and Transfer-Encoding together"};
    if (codings > 0) {
      if (!http11) return std::pair{400, "Transfer-Encoding in an HTTP/1.0 request"};
      if (codings > 1 || !sameName(trimmedValue(first("Transfer-Encoding")), "chunked")) {
        return std::pair{501, "only the chunked transfer coding is understood"};
      }
    }
    if (lengths > 0) {
      const std::string length = trimmedValue(first("Content-Length"));
      for (const auto& [k, v] : headers) {
        if (sameName(k, "Content-Length") && trimmedValue(v) != length) {
          return std::pair{400, "two different Content-Length values"};
        }
      }
      if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) {
        return std::pair{400, "Content-Length is not a number"};
      }
      const std::string_view path = std::string_view(target).substr(0, target.find('?'));
      if (length.size() > 12 || std::stoull(length) > limits.bodyCapOf(path)) {
        ++counters->refusedBody;
        return std::pair{413, "request body too large"};
      }
    }
    return std::nullopt;
  }

  static MHD_Result access(void* cls, MHD_Connection* connection, const char*, const char* method, const char* version,
                           const char* uploadData, size_t* uploadSize, void** requestContext) {
    auto& s = *static_cast<Impl*>(cls);
    Conn* conn = static_cast<Conn*>(*requestContext);
    if (conn == nullptr) return MHD_NO;
    if (!conn->started) {
      conn->started = true;
      if (s.stopping && !conn->admitted) {
        // Begun after the stop: not run, so a client may send it again elsewhere.
        int expected = kHead;
        if (!conn->phase.compare_exchange_strong(expected, kBusy)) return MHD_NO;
        HttpResponse out;
        out.set(503, "the server is stopping, try again\n");
        out.headers.emplace_back("Retry-After", "1");
        return s.send(connection, conn, out);
      }
      std::vector<std::pair<std::string, std::string>> headers;
      MHD_get_connection_values(connection, MHD_HEADER_KIND, &Impl::collectHeader, &headers);
      if (const auto refusal = s.refusalOf(method, conn->target, version, headers)) {
        logLimited(LogLevel::info, "requests refused (malformed head)",
                   "request from " + conn->peer + " refused: " + refusal->second);
        int expected = kHead;
        if (!conn->phase.compare_exchange_strong(expected, kBusy)) return MHD_NO;
        HttpResponse out;
        out.set(refusal->first, refusal->second + "\n");
        // Whatever follows this head cannot be told from a request: never read it as one.
        out.headers.emplace_back("Connection", "close");
        return s.send(connection, conn, out);
      }
      return MHD_YES;  // the body (if any) comes in the next calls
    }
    if (*uploadSize > 0) {
      if (conn->body.size() + *uploadSize > s.limits.bodyCapOf(conn->path)) {
        conn->bodyTooBig = true;
      } else {
        conn->body.append(uploadData, *uploadSize);
      }
      *uploadSize = 0;
      return MHD_YES;
    }
    int expected = kHead;
    if (!conn->phase.compare_exchange_strong(expected, kBusy)) return MHD_NO;  // the timer cut it
    HttpResponse out;
    if (conn->bodyTooBig) {
      ++s.counters->refusedBody;
      out.set(413, "request body too large\n");
      out.headers.emplace_back("Connection", "close");
      return s.send(connection, conn, out);
    }
    HttpRequest request;
    request.method = method ? method : "";
    request.target = conn->target;
    request.path = conn->path;
    request.peer = conn->peer;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &Impl::collectHeader, &request.headers);
    request.body = std::move(conn->body);
    try {
      s.handler(request, out);
    } catch (...) {
      logLimited(LogLevel::error, "failed request handlers", "a request handler failed");
      out = HttpResponse{};
      out.set(500, "server error\n");
    }
    return s.send(connection, conn, out);
  }

  static void completed(void* cls, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode code) {
    auto& s = *static_cast<Impl*>(cls);
    Conn* conn = static_cast<Conn*>(*requestContext);
    if (conn == nullptr) return;
    *requestContext = nullptr;
    const std::int64_t now = steadyMs();
    // Only replies sent in full are observed. Status 0 means that send queued nothing for this
    // request, as when MHD answers an error by itself.
    if (code == MHD_REQUEST_TERMINATED_COMPLETED_OK && s.observer && conn->status != 0) {
      s.observer(conn->path, conn->status, static_cast<double>(now - conn->phaseStartMs.load()) / 1000.0);
    }
    // The count and the new start time are stored before the phase turns kIdle. The timer reads
    // the phase first; in the other order it could pair kIdle with the old start and cut a
    // connection that has just finished a long request.
    ++conn->served;
    conn->phaseStartMs = now;
    int busy = kBusy;
    conn->phase.compare_exchange_strong(busy, kIdle);
    // A request that ended before access claimed it is still in kHead. kCut matches neither swap,
    // so a cut connection never becomes idle again.
    int head = kHead;
    conn->phase.compare_exchange_strong(head, kIdle);
  }

  static void mhdLog(void*, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    logLimited(LogLevel::info, "HTTP layer notices", "http: " + text);
  }

  // Whether the connection still has reply bytes its client has not acknowledged, and
  // whether it acknowledged any since the last look.
  static void probe(Conn& conn, std::int64_t now) {
    conn.probedMs = now;
    int queued = 0;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::ioctl(conn.fd, SIOCOUTQ, &queued) != 0 || ::getsockopt(conn.fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
      conn.unsent = false;
      return;
    }
    if (!conn.unsent || info.tcpi_bytes_acked != conn.acked) conn.progressMs = now;
    conn.acked = info.tcpi_bytes_acked;
    conn.unsent = queued > 0;
  }

  // A reset rather than a close: the kernel drops the unsent reply at once instead of
  // keeping it on an orphaned socket for as long as the client holds its window shut.
  void abortStalled(Conn& conn) {
    ++counters->cutStalled;
    logLimited(LogLevel::info, "replies cut (client took nothing)",
               "reply to " + conn.peer + " cut: nothing taken for " + std::to_string(limits.stallMs) + " ms");
    const linger reset{1, 0};
    ::setsockopt(conn.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::shutdown(conn.fd, SHUT_RDWR);
  }

  // Cuts heads that take longer than the deadline, kept-alive connections left idle, and
  // replies the client stopped taking.
  void runTimer() {
    const int tick = std::max(5, std::min({limits.headDeadlineMs, limits.idleMs, limits.stallMs, 500}) / 5);
    const int probeEvery = std::max(tick, std::min(1000, limits.stallMs / 4));
    std::unique_lock lock(timerMutex);
    while (!timerStop) {
      timerWake.wait_for(lock, std::chrono::milliseconds(tick));
      if (timerStop) break;
      const std::int64_t now = steadyMs();
      {
        std::lock_guard connsLock(connsMutex);
        for (Conn* conn : conns) {
          const int phase = conn->phase.load();
          const bool keptAlive = conn->served.load() > 0;
          if (phase == kBusy || (phase == kIdle && keptAlive)) {
            // A reply on its way out is never idle, however slowly it is taken.
            const bool idleDue = phase == kIdle && now - conn->phaseStartMs.load() > limits.idleMs;
            if (now - conn->probedMs >= probeEvery || idleDue) probe(*conn, now);
            if (conn->unsent) {
              if (now - conn->progressMs > limits.stallMs) {
                int expected = phase;
                if (conn->phase.compare_exchange_strong(expected, kCut)) abortStalled(*conn);
              } else if (phase == kIdle) {
                conn->phaseStartMs = now;  // idle from the moment the client has it all
              }
              continue;
            }
          }
          const std::int64_t age = now - conn->phaseStartMs.load();
          if (phase == kIdle && (keptAlive || stopping) && (age > limits.idleMs || stopping)) {
            int expected = kIdle;
            if (!conn->phase.compare_exchange_strong(expected, kCut)) continue;
            ++counters->cutIdle;
            ::shutdown(conn->fd, SHUT_RDWR);
          } else if ((phase == kHead || (phase == kIdle && !keptAlive)) && age > limits.headDeadlineMs) {
            int expected = phase;
            if (!conn->phase.compare_exchange_strong(expected, kCut)) continue;
            ++counters->cutHeadDeadline;
            logLimited(LogLevel::info, "requests cut (head too slow)",
                       "request from " + conn->peer + " cut: no complete head after " +
                           std::to_string(limits.headDeadlineMs) + " ms");
            // Nothing of a reply is on the way in this phase, so the 408 cannot interleave.
            [[maybe_unused]] const auto sent =
                ::send(conn->fd, kTimeoutReply, sizeof kTimeoutReply - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(conn->fd, SHUT_RDWR);
          }
        }
      }
      lock.unlock();
      flushLimitedLog();
      lock.lock();
    }
  }

  // Requests taken before the stop and not yet answered.
  long inFlight() {
    std::lock_guard lock(connsMutex);
    long n = 0;
    for (Conn* conn : conns) {
      const int phase = conn->phase.load();
      n += phase == kBusy || (phase == kHead && conn->admitted) ? 1 : 0;
    }
    return n;
  }

  // Admits the requests already begun; closes the connections waiting for one.
  void beginStop() {
    stopping = true;
    std::lock_guard lock(connsMutex);
    for (Conn* conn : conns) {
      int idle = kIdle;
      if (conn->phase.compare_exchange_strong(idle, kCut)) {
        ::shutdown(conn->fd, SHUT_RDWR);
      } else {
        conn->admitted = true;
      }
    }
  }
};

HttpFront::HttpFront(HttpLimits limits, Handler handler, Observer observer) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  impl_->observer = std::move(observer);
  impl_->counters = &counters_;
}

// MHD's threads and the timer use Impl and counters_, so they must have ended before the members
// are destroyed.
HttpFront::~HttpFront() { stop(0); }

bool HttpFront::start(const std::string& bind, int port, std::string* error) {
  Impl& s = *impl_;
  if (s.daemon != nullptr) {
    if (error) *error = "the server was already started";
    return false;
  }
  sockaddr_storage addr{};
  socklen_t addrLen = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  if (inet_pton(AF_INET, bind.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    addrLen = sizeof *v4;
  } else if (inet_pton(AF_INET6, bind.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    addrLen = sizeof *v6;
  } else {
    if (error) *error = "cannot listen on " + bind + ": not a numeric IPv4 or IPv6 address";
    return false;
  }
  // Every connection is a file descriptor: take what the system allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Past the open-file limit accept() fails, and connections wait in the backlog (while the
  // HTTP layer spins) instead of being refused: keep the cap below it, with room for the
  // store, the event threads and a file being sent on each connection.
  const bool fromMemory = s.limits.maxConnections <= 0;
  if (fromMemory) {
    // An idle connection costs about 10 kB here and in the kernel; count 32 kB and give
    // connections an eighth of the memory: 4096 for each GB.
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    const double bytes = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize) : 1e9;
    s.limits.maxConnections = static_cast<int>(std::clamp(bytes / 8 / 32768, 256.0, 1048576.0));
  }
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const long spare = 32 + 2L * std::max(1, s.limits.threads);
    const long room = std::max(1L, (static_cast<long>(files.rlim_cur) - spare) / 2);
    if (room < s.limits.maxConnections && fromMemory) {
      logLine(LogLevel::info, "the open-file limit (" + std::to_string(files.rlim_cur) + ") allows " +
                                  std::to_string(room) + " connections of the " +
                                  std::to_string(s.limits.maxConnections) + " memory would");
      s.limits.maxConnections = static_cast<int>(room);
    } else if (room < s.limits.maxConnections) {
      logLine(LogLevel::warning, "the open-file limit (" + std::to_string(files.rlim_cur) + ") allows " +
                                     std::to_string(room) + " connections, not " +
                                     std::to_string(s.limits.maxConnections) +
                                     ": raise it (ulimit -n, LimitNOFILE=) for more");
      s.limits.maxConnections = static_cast<int>(room);
    }
  }
  const int fd = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // SO_REUSEADDR only lets a restart bind past connections in TIME_WAIT; without
  // SO_REUSEPORT a second server on a port already listening fails here.
  // A fixed receive buffer (set before listen, so accepted sockets start with it) bounds
  // the pipelined requests the kernel holds for a connection whose replies are not taken.
  int one = 1;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &s.limits.receiveBytes, sizeof s.limits.receiveBytes) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0 || ::listen(fd, s.limits.backlog) != 0) {
    const std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (error) *error = "cannot listen on " + bind + " port " + std::to_string(port) + ": " + why;
    return false;
  }
  sockaddr_storage bound{};
  socklen_t boundLen = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen);
  port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  s.listenFd = fd;

  const int threads = std::max(1, s.limits.threads);
  // MHD's own caps stay above ours (it splits its count among its threads), so ours decide.
  const unsigned mhdConnections = static_cast<unsigned>((s.limits.maxConnections + 64) * (threads > 1 ? threads : 1));
  // MHD's own time-out counts only bytes read, so it would cut a long reply mid-way; the
  // timer above keeps every time limit instead.
  const unsigned timeoutSeconds = 0;
  const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_USE_ERROR_LOG;
  s.daemon = MHD_start_daemon(flags, 0, &Impl::accept, &s, &Impl::access, &s, MHD_OPTION_EXTERNAL_LOGGER, &Impl::mhdLog,
                              &s, MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(fd), MHD_OPTION_THREAD_POOL_SIZE,
                              static_cast<unsigned>(threads > 1 ? threads : 0), MHD_OPTION_CONNECTION_LIMIT,
                              mhdConnections, MHD_OPTION_CONNECTION_TIMEOUT, timeoutSeconds,
                              MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(s.limits.maxHeadBytes + 4096),
                              MHD_OPTION_NOTIFY_CONNECTION, &Impl::notifyConnection, &s, MHD_OPTION_NOTIFY_COMPLETED,
                              &Impl::completed, &s, MHD_OPTION_URI_LOG_CALLBACK, &Impl::uriLog, &s, MHD_OPTION_END);
  if (s.daemon == nullptr) {
    ::close(fd);
    s.listenFd = -1;
    if (error) *error = "cannot start the HTTP server on " + bind + " port " + std::to_string(port_);
    port_ = -1;
    return false;
  }
  s.timer = std::thread([&s] { s.runTimer(); });
  return true;
}

void HttpFront::stop(int graceMs) {
  Impl& s = *impl_;
  if (s.daemon == nullptr) return;
  const MHD_socket listening = MHD_quiesce_daemon(s.daemon);
  if (listening != MHD_INVALID_SOCKET) ::close(listening);
  s.listenFd = -1;
  s.beginStop();
  const std::int64_t until = steadyMs() + graceMs;
  while (s.inFlight() > 0 && steadyMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
  {
    std::lock_guard lock(s.timerMutex);
    s.timerStop = true;
  }
  s.timerWake.notify_all();
  if (s.timer.joinable()) s.timer.join();
}

}  // namespace reefbite::server
