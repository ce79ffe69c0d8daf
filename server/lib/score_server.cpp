#include "server/lib/score_server.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <thread>

#include "server/lib/checks.h"
#include "server/lib/log.h"
#include "server/lib/periods.h"
#include "server/lib/query.h"
#include "server/lib/rate_limiter.h"
#include "server/lib/score_store.h"

namespace reefbite::server {

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";

void reply(httplib::Response& res, int status, const std::string& body, const char* type = kTextType) {
  res.status = status;
  res.set_content(body, type);
}

// Compares without stopping at the first difference, so the time taken says nothing about
// how much of a guessed key was right.
bool sameKey(std::string_view a, std::string_view b) {
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

bool isTrusted(const std::vector<std::string>& proxies, std::string_view address) {
  return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string formatList(const std::vector<ScoreEntry>& rows) {
  std::string body;
  for (const auto& row : rows) {
    if (!body.empty()) body += '~';
    body += listField(row.name);
    body += '#';
    body += std::to_string(row.score);
    body += '#';
    body += utcDate(row.createdAt);
    body += '#';
    body += listField(row.deviceName);
  }
  return body;
}

}  // namespace

std::int64_t systemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct ScoreServer::Impl {
  explicit Impl(ServerOptions o)
      : options(std::move(o)), limiter(options.config.uploadBurst, options.config.uploadPerMinute) {
    if (!options.nowMs) options.nowMs = systemNowMs;
  }

  ServerOptions options;
  httplib::Server http;
  std::thread listener;
  bool started = false;  // one start per object: httplib's server does not restart
  int boundPort = -1;
  RateLimiter limiter;
  std::string adsBody;

  // A cached list is good until its period rolls over. An upload is always the newest row,
  // so it is merged into each cached list (after every equal score, as the query orders ties
  // by arrival) instead of dropping the cache: list reads stay off SQLite while uploads come
  // in. A read that finds its list cached takes only cacheMutex, so it never waits for a
  // write. Whoever changes the store or fills the cache from it holds storeMutex first, then
  // cacheMutex, so a list read from SQLite cannot overwrite a merge that came after it.
  std::mutex storeMutex;
  std::mutex cacheMutex;
  std::unique_ptr<ScoreStore> store;
  struct CachedList {
    bool valid = false;
    std::int64_t since = 0;
    std::vector<ScoreEntry> rows;
    std::shared_ptr<const std::string> body;
  };
  std::array<CachedList, 3> cache;

  std::shared_ptr<const std::string> cachedBody(Board board, std::int64_t since);

  void mergeIntoCache(const ScoreEntry& entry) {
    std::lock_guard lock(cacheMutex);
    for (auto& slot : cache) {
      if (!slot.valid || entry.createdAt < slot.since) continue;
      const auto at = std::find_if(slot.rows.begin(), slot.rows.end(),
                                   [&](const ScoreEntry& row) { return row.score < entry.score; });
      if (at - slot.rows.begin() >= kListRows) continue;
      slot.rows.insert(at, entry);
      if (slot.rows.size() > static_cast<std::size_t>(kListRows)) slot.rows.pop_back();
      slot.body = std::make_shared<const std::string>(formatList(slot.rows));
    }
  }

  std::int64_t nowSeconds() const {
    const std::int64_t ms = options.nowMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  }

  void routes();
  void handleList(Board board, httplib::Response& res);
  void handleUpload(const httplib::Request& req, httplib::Response& res);
  std::string clientAddress(const httplib::Request& req) const;
  void handleAds(const httplib::Request& req, httplib::Response& res);
};

void ScoreServer::Impl::routes() {
  // The query cap is checked before any handler reads a byte of it.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (req.target.size() > options.config.maxQueryLength) {
      reply(res, 414, "request too long\n");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.Get("/api/brinovo/getscore2.php", [this](const httplib::Request&, httplib::Response& res) { handleList(Board::today, res); });
  http.Get("/api/brinovo/getscore3.php", [this](const httplib::Request&, httplib::Response& res) { handleList(Board::thisWeek, res); });
  http.Get("/api/brinovo/getscore.php", [this](const httplib::Request&, httplib::Response& res) { handleList(Board::allTime, res); });
  http.Get("/api/brinovo/sendscore.php", [this](const httplib::Request& req, httplib::Response& res) { handleUpload(req, res); });
  http.Get("/adsmanager/getdata", [this](const httplib::Request& req, httplib::Response& res) { handleAds(req, res); });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    logLine(LogLevel::error, "a request handler failed");
    reply(res, 500, "server error\n");
  });
}

std::shared_ptr<const std::string> ScoreServer::Impl::cachedBody(Board board, std::int64_t since) {
  std::lock_guard lock(cacheMutex);
  const auto& slot = cache[static_cast<std::size_t>(board)];
  return slot.valid && slot.since == since ? slot.body : nullptr;
}

void ScoreServer::Impl::handleList(Board board, httplib::Response& res) {
  const std::int64_t since = boardSince(board, nowSeconds());
  auto body = cachedBody(board, since);
  if (!body) {
    std::lock_guard storeLock(storeMutex);
    body = cachedBody(board, since);  // another reader may have filled it meanwhile
    if (!body) {
      auto rows = store->best(since, kListRows);
      if (!rows) {
        reply(res, 500, "server error\n");
        return;
      }
      body = std::make_shared<const std::string>(formatList(*rows));
      std::lock_guard cacheLock(cacheMutex);
      cache[static_cast<std::size_t>(board)] = CachedList{true, since, std::move(*rows), body};
    }
  }
  res.set_header("Cache-Control", "no-store");
  reply(res, 200, *body);
}

std::string ScoreServer::Impl::clientAddress(const httplib::Request& req) const {
  const auto& proxies = options.config.trustedProxies;
  if (!isTrusted(proxies, req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
  // Each proxy appends the address it heard from, so walk from the right past our own
  // proxies; the first other address is the player. Anything left of it could be forged.
  std::string chain;
  for (std::size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i) {
    if (!chain.empty()) chain += ',';
    chain += req.get_header_value("X-Forwarded-For", i);
  }
  std::string_view rest = chain;
  while (!rest.empty()) {
    const auto comma = rest.rfind(',');
    const auto hop = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(0, comma);
    if (hop.empty()) continue;
    if (isTrusted(proxies, hop)) continue;
    // Our proxy wrote this one; if it is not an address, the proxy is misconfigured.
    const bool looksLikeAddress = hop.size() <= 45 && hop.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
    return looksLikeAddress ? std::string(hop) : req.remote_addr;
  }
  return req.remote_addr;
}

void ScoreServer::Impl::handleUpload(const httplib::Request& req, httplib::Response& res) {
  const std::int64_t nowMs = options.nowMs();
  const std::string from = clientAddress(req);
  // Every attempt counts, so a flood of bad requests is held back as well as good ones.
  if (!limiter.allow(from, nowMs)) {
    reply(res, 429, "too many uploads, try again later\n");
    return;
  }
  const auto refuse = [&](const std::string& why) {
    logLine(LogLevel::info, "upload from " + from + " refused: " + why);
    reply(res, 400, why + "\n");
  };
  const auto params = parseQuery(req.target);
  if (!params) return refuse("unreadable query");
  const std::string* username = params->find("username");
  const std::string* score = params->find("score");
  const std::string* devicename = params->find("devicename");
  const std::string* resolution = params->find("resolution");
  if (!username || !score || !devicename || !resolution) return refuse("missing parameter");

  ScoreEntry entry;
  entry.name = std::string(trimSpace(*username));
  if (const auto check = checkName(entry.name); check != NameCheck::ok) return refuse(describe(check));
  const auto value = parseScore(*score, options.config.maxScore);
  if (!value) return refuse("score must be a whole number from 0 to " + std::to_string(options.config.maxScore));
  entry.score = *value;
  if (!isValidResolution(*resolution)) return refuse("bad resolution");
  entry.resolution = *resolution;
  entry.deviceName = cleanDeviceName(*devicename, options.config.maxDeviceNameBytes);
  entry.createdAt = nowSeconds();

  {
    std::lock_guard lock(storeMutex);
    if (!store->insert(entry)) {
      reply(res, 500, "server error\n");
      return;
    }
    mergeIntoCache(entry);
  }
  logLine(LogLevel::info, "stored " + std::to_string(entry.score) + " for \"" + entry.name + "\" from " + from);
  reply(res, 200, "OK\n");
}

void ScoreServer::Impl::handleAds(const httplib::Request& req, httplib::Response& res) {
  // The game puts its values into this query unencoded, so only secret_key is read, and a
  // device name with a stray "%" cannot make the request fail.
  const auto raw = rawQueryValue(req.target, "secret_key");
  std::string key;
  if (raw) {
    const auto decoded = decodeFormValue(*raw);
    key = decoded ? *decoded : std::string(*raw);
  }
  if (options.config.serverKey.empty() || !raw || !sameKey(key, options.config.serverKey)) {
    logLine(LogLevel::info, "ads configuration refused to " + clientAddress(req) + ": wrong or missing key");
    reply(res, 403, "{}", "application/json");
    return;
  }
  res.set_header("Cache-Control", "no-store");
  reply(res, 200, adsBody, "application/json");
}

ScoreServer::ScoreServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

ScoreServer::~ScoreServer() { stop(); }

bool ScoreServer::start(std::string* error) {
  Impl& s = *impl_;
  if (s.started) {
    if (error) *error = "the server was already started";
    return false;
  }
  s.started = true;
  std::string why;
  s.store = ScoreStore::open(s.options.dbPath, &why);
  if (!s.store) {
    if (error) *error = why;
    return false;
  }
  s.adsBody = s.options.config.ads.dump();
  if (s.options.config.serverKey.empty()) {
    logLine(LogLevel::warning, "no server key is set: every ads configuration request will be refused");
  } else if (s.options.config.serverKey.size() < 16) {
    logLine(LogLevel::warning, "the server key is shorter than 16 characters: easy to guess");
  }
  const auto threads = static_cast<std::size_t>(std::max(1, s.options.threads));
  s.http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Replies are small: without this, Nagle's algorithm and delayed ACKs add ~40 ms to each.
  s.http.set_tcp_nodelay(true);
  s.http.set_keep_alive_max_count(100);
  s.http.set_keep_alive_timeout(2);
  s.http.set_read_timeout(5);
  s.http.set_write_timeout(5);
  s.http.set_payload_max_length(4096);
  s.routes();

  if (s.options.port == 0) {
    s.boundPort = s.http.bind_to_any_port(s.options.bind);
  } else if (s.http.bind_to_port(s.options.bind, s.options.port)) {
    s.boundPort = s.options.port;
  }
  if (s.boundPort <= 0) {
    if (error) *error = "cannot listen on " + s.options.bind + " port " + std::to_string(s.options.port);
    s.boundPort = -1;
    return false;
  }
  s.listener = std::thread([&s] { s.http.listen_after_bind(); });
  // stop() only reaches a server that is already running, so wait for that here.
  for (int i = 0; i < 5000 && !s.http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

int ScoreServer::port() const { return impl_->boundPort; }

void ScoreServer::stop() {
  Impl& s = *impl_;
  if (!s.listener.joinable()) return;
  s.http.stop();
  s.listener.join();
}

}  // namespace reefbite::server
