// SPDX-License-Identifier: GPL-3.0-or-later
// HttpClient in the browser: the page's own fetch (emscripten_fetch over XHR). The browser
// runs the transfer; its callbacks only note the outcome, and poll() hands the results to the
// game's callbacks in the frame loop, as the desktop client does. Time-outs, the body cap and
// cancel keep their meaning.
#include "engine/net/http.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/net/http_address.h"

namespace engine {

struct HttpClient::Request {
  RequestId id = 0;
  emscripten_fetch_t* fetch = nullptr;
  std::string url;
  std::size_t cap = 0;
  double startMs = 0, timeoutMs = 0;
  bool done = false, ok = false, overCap = false;
  long status = 0;
  std::string body;
  Callback onDone;
  std::string sent;  // a POST's body, kept while the fetch runs
  std::string contentType;
};

namespace {

using httpAddress::hasWebScheme;
using httpAddress::withoutQuery;

// The fetch callbacks carry the request by pointer; a request closed before the browser
// answers is never called (emscripten_fetch_close frees the fetch and drops its handlers),
// except for the one error call close() itself makes, which `closing` turns away.
bool closing = false;

void finished(emscripten_fetch_t* f, bool ok) {
  if (closing) return;
  auto* r = static_cast<HttpClient::Request*>(f->userData);
  if (!r || r->done) return;
  r->done = true;
  r->status = f->status;
  if (f->numBytes > r->cap || f->totalBytes > r->cap) {
    r->overCap = true;
  } else if (ok || f->status != 0) {
    // An HTTP error status still brings its body, as on the desktop.
    r->ok = true;
    if (f->data && f->numBytes > 0) r->body.assign(f->data, static_cast<std::size_t>(f->numBytes));
  }
}

void onSuccess(emscripten_fetch_t* f) { finished(f, true); }
void onError(emscripten_fetch_t* f) { finished(f, false); }
void onProgress(emscripten_fetch_t* f) {
  if (closing) return;
  auto* r = static_cast<HttpClient::Request*>(f->userData);
  // The browser gathers the body itself: past the cap the request is given up at the next poll.
  if (r && (f->dataOffset + f->numBytes > r->cap || f->totalBytes > r->cap)) r->overCap = true;
}

// Closing a fetch frees it but lets the browser's request behind it run on to its end (this
// emscripten's fetch_free only forgets it): a request given up on would still hold a
// connection and be answered for nothing. Its handlers are detached first, then it is
// aborted. Both forms of emscripten's table of requests are looked in. (JavaScript: kept from
// the formatter.)
// clang-format off
EM_JS(void, abortBrowserRequest, (unsigned id), {
  if (typeof Fetch === 'undefined' || !Fetch.xhrs) return;
  var xhr = typeof Fetch.xhrs.get === 'function' ? (Fetch.xhrs.has(id) ? Fetch.xhrs.get(id) : null)
                                                  : Fetch.xhrs[id - 1];
  if (!xhr || xhr.readyState === 0 || xhr.readyState === 4) return;
  xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
  xhr.abort();
});
// clang-format on

void closeFetch(HttpClient::Request& r) {
  if (!r.fetch) return;
  abortBrowserRequest(r.fetch->id);
  closing = true;
  emscripten_fetch_close(r.fetch);
  closing = false;
  r.fetch = nullptr;
}

}  // namespace

HttpClient::HttpClient() { multi_ = nullptr; }  // the browser needs no handle of ours

HttpClient::~HttpClient() { cancelAll(); }

RequestId HttpClient::get(const std::string& url, Callback onDone, HttpOptions options) {
  return start(url, nullptr, "", std::move(onDone), options);
}

RequestId HttpClient::post(const std::string& url, std::string body, const std::string& contentType, Callback onDone,
                           HttpOptions options) {
  return start(url, &body, contentType, std::move(onDone), options);
}

RequestId HttpClient::start(const std::string& url, const std::string* body, const std::string& contentType,
                            Callback onDone, HttpOptions options) {
  if (!hasWebScheme(url)) {
    log("http: refused an address that is not http or https: " + withoutQuery(url));
    return 0;
  }
  auto r = std::make_unique<Request>();
  r->id = nextId_++;
  r->url = url;
  r->cap = options.maxBodyBytes;
  r->onDone = std::move(onDone);
  r->timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : 30000;
  r->startMs = emscripten_get_now();

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, body ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  const char* headers[] = {"Content-Type", nullptr, nullptr};
  if (body) {
    r->sent = *body;
    r->contentType = contentType;
    headers[1] = r->contentType.c_str();
    attr.requestHeaders = headers;
    attr.requestData = r->sent.data();
    attr.requestDataSize = r->sent.size();
  }
  // The time-out is this client's own (poll gives up and aborts the fetch); the browser's
  // timer only backs it up, a second later, so a request that ran out of time is reported
  // as timed out and not as a connection that failed.
  attr.timeoutMSecs = static_cast<unsigned>(r->timeoutMs + 1000);
  attr.onsuccess = onSuccess;
  attr.onerror = onError;
  attr.onprogress = onProgress;
  attr.userData = r.get();
  r->fetch = emscripten_fetch(&attr, url.c_str());
  if (!r->fetch) {
    log("http: cannot start " + withoutQuery(url));
    return 0;
  }
  RequestId id = r->id;
  requests_.emplace(id, std::move(r));
  if (onBegin) onBegin();
  return id;
}

void HttpClient::finishRemoved(Request& r) {
  closeFetch(r);
  if (onEnd) onEnd();
}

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

int HttpClient::poll() {
  if (requests_.empty()) return 0;
  double now = emscripten_get_now();
  std::vector<RequestId> ended;
  for (auto& [id, r] : requests_)
    if (r->done || r->overCap || now - r->startMs >= r->timeoutMs) ended.push_back(id);

  int ran = 0;
  for (RequestId id : ended) {
    // A callback that ran before may have cancelled this one.
    auto it = requests_.find(id);
    if (it == requests_.end()) continue;
    auto r = std::move(it->second);
    requests_.erase(it);

    HttpResponse resp;
    resp.status = r->status;
    if (r->overCap) {
      resp.isError = true;
      resp.errorMessage = "reply body over " + std::to_string(r->cap) + " bytes";
    } else if (!r->done || (!r->ok && r->status == 0 && now - r->startMs >= r->timeoutMs)) {
      // Out of time (also when the browser's backstop fired first, say in a hidden tab).
      resp.isError = true;
      resp.status = 0;
      resp.errorMessage = "timed out after " + std::to_string(static_cast<long>(r->timeoutMs)) + " ms";
    } else if (!r->ok && r->status == 0) {
      // The browser says no more than this: refused, unreachable, timed out or blocked (CORS).
      resp.isError = true;
      resp.errorMessage = "no reply (connection failed or refused by the browser)";
    } else {
      resp.body = std::move(r->body);
    }
    if (resp.isError) log("http: " + withoutQuery(r->url) + ": " + resp.errorMessage);
    finishRemoved(*r);
    ++ran;
    if (r->onDone) r->onDone(resp);
  }
  return ran;
}

}  // namespace engine
