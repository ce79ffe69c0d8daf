// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/net/http_address.h"

namespace engine {

// Runs HTTP requests side by side on one libcurl multi handle without blocking the caller.
// Starting a request checks the address, configures a transfer and files it under its id; poll()
// then has to be called repeatedly to move transfers on and deliver results. Finished and
// cancelled requests both leave the map before their handle is released, so callbacks can start or
// cancel others. The onBegin and onEnd hooks bracket each transfer that was started.
struct HttpClient::Request {
  RequestId id = 0;
  CURL* easy = nullptr;
  std::string url;
  std::string body;
  std::size_t cap = 0;
  bool overCap = false;
  Callback onDone;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;  // a POST's, kept until the transfer is cleaned up
  ~Request() {
    if (headers) curl_slist_free_all(headers);
  }
};

namespace {

bool globalReady() {
  // The static makes libcurl's global setup run once, however many clients are made, and remembers
  // whether it worked.
  static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ok;
}

using httpAddress::hasWebScheme;
using httpAddress::withoutQuery;

}  // namespace

HttpClient::HttpClient() {
  if (globalReady()) multi_ = curl_multi_init();
  if (!multi_) log("http: libcurl did not start; every request will fail");
}

HttpClient::~HttpClient() {
  // Transfers must leave the multi handle before it is cleaned up. Their onDone callbacks do not
  // run, but onEnd does.
  cancelAll();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

static size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<HttpClient::Request*>(user);
  size_t n = size * count;
  // Checked before appending, so the body never exceeds the cap. With a cap of 100 and 90 bytes
  // held, a chunk of 10 fits and one of 11 aborts.
  if (r->body.size() + n > r->cap) {
    r->overCap = true;
    return 0;  // aborts the transfer with CURLE_WRITE_ERROR
  }
  r->body.append(data, n);
  return n;
}

RequestId HttpClient::get(const std::string& url, Callback onDone, HttpOptions options) {
  return start(url, nullptr, "", std::move(onDone), options);
}

RequestId HttpClient::post(const std::string& url, std::string body, const std::string& contentType, Callback onDone,
                           HttpOptions options) {
  return start(url, &body, contentType, std::move(onDone), options);
}

// Returns 0 when nothing was started; onDone is then not called, so the caller has to handle that
// case itself.
RequestId HttpClient::start(const std::string& url, const std::string* body, const std::string& contentType,
                            Callback onDone, HttpOptions options) {
  if (!multi_) {
    log("http: no client for " + withoutQuery(url));
    return 0;
  }
  if (!hasWebScheme(url)) {
    log("http: refused an address that is not http or https: " + withoutQuery(url));
    return 0;
  }
  auto r = std::make_unique<Request>();
  r->id = nextId_++;
  r->url = url;
  r->cap = options.maxBodyBytes;
  r->onDone = std::move(onDone);
  r->easy = curl_easy_init();
  if (!r->easy) {
    log("http: cannot make a request for " + withoutQuery(url));
    return 0;
  }
  // Zero or a negative time-out means 30 seconds. The same limit covers the connection phase and
  // the whole transfer.
  long timeout = options.timeoutMs > 0 ? static_cast<long>(options.timeoutMs) : 30000L;
  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  if (body) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The size has to be set before COPYPOSTFIELDS, which uses it to copy the data; otherwise the
    // body would end at its first zero byte. The copy is needed because post()'s string is gone
    // once it returns.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body->data());
    // No "Expect: 100-continue": the body goes with the head, in one round trip.
    r->headers = curl_slist_append(r->headers, ("Content-Type: " + contentType).c_str());
    r->headers = curl_slist_append(r->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
  // A cancel or time-out during a name lookup must not wait for the lookup thread.
  curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
  // Clamped because libcurl reads -1 as unlimited. With no redirects allowed, a 302 is delivered
  // as the reply.
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, std::max(0L, options.maxRedirects));
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // The scheme check above sees just the first address, so redirects need their own limit.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Lets libcurl refuse a reply whose announced size is too big; writeBody enforces the cap on the
  // bytes that arrive.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_USERAGENT, "reefbite/1.0");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
  // The raw pointer stays valid when the unique_ptr moves into the map, as the Request itself does
  // not move.
  curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errbuf);
  // The id, not a pointer, so poll() can look it up and notice that the request has been
  // cancelled.
  curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(r->id)));
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
    log("http: cannot start " + withoutQuery(url));
    curl_easy_cleanup(e);
    return 0;
  }
  RequestId id = r->id;
  requests_.emplace(id, std::move(r));
  if (onBegin) onBegin();
  return id;
}

// Expects the request to be out of requests_ already. The handle must leave the multi handle
// before it is cleaned up.
void HttpClient::finishRemoved(Request& r) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), r.easy);
  curl_easy_cleanup(r.easy);
  r.easy = nullptr;
  if (onEnd) onEnd();
}

// Drops the request without calling onDone. False for an unknown or finished id, including a
// request's own id inside its onDone.
bool HttpClient::cancel(RequestId id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return false;
  auto r = std::move(it->second);
  requests_.erase(it);
  finishRemoved(*r);
  return true;
}

void HttpClient::cancelAll() {
  while (!requests_.empty()) cancel(requests_.begin()->first);
}

// One non-blocking step; returns how many requests finished in it, failed ones included.
int HttpClient::poll() {
  if (!multi_ || requests_.empty()) return 0;
  auto* m = static_cast<CURLM*>(multi_);
  int running = 0;
  curl_multi_perform(m, &running);

  // Results are collected first because a libcurl message does not survive the removal of its
  // handle, which happens in the loop below.
  std::vector<std::pair<RequestId, CURLcode>> done;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    void* priv = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
    done.emplace_back(static_cast<RequestId>(reinterpret_cast<std::uintptr_t>(priv)), msg->data.result);
  }

  int ran = 0;
  for (auto [id, result] : done) {
    // A callback that ran before may have cancelled this one.
    auto it = requests_.find(id);
    if (it == requests_.end()) continue;
    auto r = std::move(it->second);
    requests_.erase(it);

    HttpResponse resp;
    long status = 0;
    // Has to be read before finishRemoved() frees the handle. A 404 is not an error here: it
    // arrives with its status and body.
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
    resp.status = status;
    // Tested before the general case, as an abort from writeBody would otherwise be reported as a
    // plain write error.
    if (r->overCap || result == CURLE_FILESIZE_EXCEEDED) {
      resp.isError = true;
      resp.errorMessage = "reply body over " + std::to_string(r->cap) + " bytes";
    } else if (result != CURLE_OK) {
      resp.isError = true;
      resp.errorMessage = r->errbuf[0] ? std::string(r->errbuf) : curl_easy_strerror(result);
    } else {
      resp.body = std::move(r->body);
    }
    if (resp.isError) log("http: " + withoutQuery(r->url) + ": " + resp.errorMessage);
    finishRemoved(*r);
    ++ran;
    // Runs after onEnd, with the request held by the local r, so the callback may start new
    // requests or call cancelAll().
    if (r->onDone) r->onDone(resp);
  }
  return ran;
}

}  // namespace engine
