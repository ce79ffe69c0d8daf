// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// HTTP GET and POST over libcurl's multi interface. Nothing here blocks: poll() moves every transfer
// along and runs the callbacks of the finished ones, on the caller's thread (the runtime
// polls once a tick, so completions arrive in the frame loop).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

struct HttpResponse {
  bool isError = false;  // the transfer failed: no connection, time-out, body over the cap...
  long status = 0;       // HTTP status, 0 when none arrived
  std::string body;
  std::string errorMessage;  // why isError, for logs
};

struct HttpOptions {
  double timeoutMs = 30000;  // the whole request, connection included
  std::size_t maxBodyBytes = 1 << 20;
  long maxRedirects = 5;
};

using RequestId = std::uint64_t;  // 0 is never a request

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse&)>;

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a GET. Returns 0 (and calls back nothing) when the request cannot even start.
  // Only http and https addresses are accepted.
  RequestId get(const std::string& url, Callback onDone, HttpOptions options = {});
  // Starts a POST of body, sent as it stands with this Content-Type; otherwise as get.
  RequestId post(const std::string& url, std::string body, const std::string& contentType, Callback onDone,
                 HttpOptions options = {});
  // A cancelled request never calls back. False when it had already finished.
  bool cancel(RequestId id);
  void cancelAll();

  // Advances transfers; runs the callbacks of those that ended. Returns how many ran.
  int poll();
  std::size_t inFlight() const { return requests_.size(); }

  // Told when the number of requests in flight changes (the runtime paces its clock by it).
  std::function<void()> onBegin, onEnd;

  struct Request;  // one transfer; defined in http.cpp

 private:
  void finishRemoved(Request& r);
  RequestId start(const std::string& url, const std::string* body, const std::string& contentType, Callback onDone,
                  HttpOptions options);

  void* multi_ = nullptr;  // CURLM*
  RequestId nextId_ = 1;
  std::map<RequestId, std::unique_ptr<Request>> requests_;
};

// The game's client, registered with the runtime on first use.
HttpClient& http();

}  // namespace engine
