// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/score_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <unistd.h>

#include "server/lib/checks.h"
#include "server/lib/cors.h"
#include "server/lib/http_front.h"
#include "server/lib/log.h"
#include "server/lib/metrics.h"
#include "server/lib/periods.h"
#include "server/lib/query.h"
#include "server/lib/rate_limiter.h"
#include "server/lib/run_queue.h"
#include "server/lib/score_store.h"
#include "server/lib/static_files.h"
#include "rules/daily_reef.h"

namespace reefbite::server {

namespace {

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

// A hop of X-Forwarded-For as an address: "1.2.3.4", "1.2.3.4:port", "2001:db8::1",
// "[2001:db8::1]" or "[2001:db8::1]:port" (proxies write the port in some setups; it changes
// on every connection, so it is never part of the address). Nothing for anything else.
std::optional<std::string> forwardedAddress(std::string_view hop) {
  if (hop.size() > 64) return std::nullopt;
  std::string host;
  const auto isPort = [](std::string_view p) {
    return !p.empty() && p.size() <= 5 && p.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (hop.front() == '[') {
    const auto close = hop.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const auto after = hop.substr(close + 1);
    if (!after.empty() && (after.front() != ':' || !isPort(after.substr(1)))) return std::nullopt;
    host = std::string(hop.substr(1, close - 1));
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) != 1) return std::nullopt;
    return host;
  }
  const auto colon = hop.find(':');
  if (colon != std::string_view::npos && hop.find(':', colon + 1) == std::string_view::npos) {
    if (!isPort(hop.substr(colon + 1))) return std::nullopt;
    host = std::string(hop.substr(0, colon));
  } else {
    host = std::string(hop);
  }
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1) return host;
  return std::nullopt;
}

// The lists' wire form; a day's board adds each row's run id (for /api/daily/run).
std::string formatList(const std::vector<ScoreEntry>& rows, bool withRunIds = false) {
  std::string body;
  for (const auto& row : rows) {
    if (!body.empty()) body += '~';
    body += listField(row.name);
    body += '#';
    body += std::to_string(row.score);
    body += '#';
    body += boardDate(row.createdAt);
    body += '#';
    body += listField(row.deviceName);
    if (withRunIds) {
      body += '#';
      body += std::to_string(row.id);
    }
  }
  return body;
}

}  // namespace

static std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
  std::unique_ptr<HttpFront> http;
  bool started = false;
  RateLimiter limiter;
  std::string adsBody;
  CorsPolicy cors;
  std::unique_ptr<StaticFiles> files;

  // Each list is kept in memory once read. An upload through this process is always the
  // newest row, so it is merged into each kept list (after every equal score, as the query
  // orders ties by arrival); uploads through other processes sharing the store show once a
  // kept list is older than cacheMs and read again. That read runs on a thread of its own
  // while every reader is answered with the list as kept, so a slow, locked or frozen store
  // never holds a list read (only the first read of a period waits for the store). Rows carry their store ids, so uploads merged in any order land where the
  // store's own order (score, then arrival) puts them, and a row read from the store and
  // merged as well is kept once.
  std::mutex cacheMutex;
  std::unique_ptr<ScoreStore> store;
  struct CachedList {
    bool valid = false;
    std::int64_t since = 0;
    std::int64_t readAtMs = 0;  // steady clock
    std::vector<ScoreEntry> rows;
    std::shared_ptr<const std::string> body;
  };
  std::array<CachedList, 3> cache;
  std::uint64_t merges = 0;  // under cacheMutex
  std::array<std::mutex, 3> fillMutex;
  Metrics metrics;
  // Uploads with proof; null without a runs folder (a store in memory with no runs_dir).
  std::unique_ptr<RunQueue> runs;

  // Whether a score would enter a board as the kept lists stand (a list not read yet: yes).
  bool wouldEnter(std::int64_t score) {
    std::lock_guard lock(cacheMutex);
    for (const auto& slot : cache) {
      if (!slot.valid || slot.rows.size() < static_cast<std::size_t>(kListRows) || score > slot.rows.back().score)
        return true;
    }
    return false;
  }
  // A verified run goes on the lists as an upload would.
  bool list(ScoreEntry& entry, const std::string& digest, bool& fresh) {
    const bool stored = store->insertVerified("", entry, digest, &entry.id, &fresh);
    noteStore(stored);
    if (!stored) return false;
    if (!fresh) return true;  // listed before: the kept lists have it
    mergeIntoCache(entry);
    ++metrics.uploadsStored;
    return true;
  }
  // The daily boards read lately, by date, each as the store gave it (or as this process's
  // runs changed it). A few dates at most: the oldest read goes first.
  struct DailyList {
    std::shared_ptr<const std::string> body;
    std::int64_t readAtMs = 0;  // steady clock; 0: read again at the next request
    std::int64_t usedAtMs = 0;
  };
  static constexpr std::size_t kDailyListsKept = 8;
  std::mutex dailyMutex;
  std::map<std::string, DailyList> dailyLists;

  bool listDaily(const std::string& day, ScoreEntry& entry, const std::string& digest, bool& fresh) {
    const bool stored = store->insertVerified(day, entry, digest, &entry.id, &fresh);
    noteStore(stored);
    if (!stored) return false;
    if (!fresh) return true;
    {
      std::lock_guard lock(dailyMutex);
      if (auto it = dailyLists.find(day); it != dailyLists.end()) it->second.readAtMs = 0;
    }
    ++metrics.uploadsStored;
    return true;
  }
  std::shared_ptr<const std::string> dailyBody(const std::string& day);

  // The upload's score and device from the query, as sendscore.php reads them; the reason
  // when they cannot be used.
  std::optional<ScoreEntry> readEntry(const HttpRequest& req, std::string* why);

  // The store's last known state, for /healthz: what the last store call met, and a probe
  // a second on a thread of its own, so a health check costs no query and never waits.
  std::atomic<bool> storeUp{true};
  std::atomic<std::int64_t> probeBeganMs{0};  // steady clock; 0 while no probe runs
  // Kept lists older than cacheMs are read again on this thread while readers are answered
  // with the list as kept.
  std::mutex upkeepMutex;
  std::condition_variable upkeepWake;
  bool upkeepStop = false;
  static constexpr std::int64_t kKeepFreshMs = 10000;  // lists read within this are kept fresh
  static constexpr std::int64_t kUploadLogMs = 60000;
  std::array<std::atomic<std::int64_t>, 3> lastReadMs{};
  std::thread prober, refresher;

  void noteStore(bool ok) {
    if (ok) {
      storeUp = true;
    } else if (ScoreStore::lastFailure() == StoreFailure::unavailable) {
      storeUp = false;
    }
  }

  bool storeLooksUp() const {
    const std::int64_t began = probeBeganMs;
    // A probe that has not come back is an answer too: the store is stuck.
    return storeUp && (began == 0 || steadyMs() - began < 2000);
  }

  // One line a minute with the uploads stored in it (the metrics have the totals), instead
  // of a line per upload; the last count comes out at the stop.
  long uploadsLogged = 0;
  std::int64_t uploadsLoggedAtMs = 0;
  void logUploads(bool final) {
    const std::int64_t now = steadyMs();
    if (!final && now - uploadsLoggedAtMs < kUploadLogMs) return;
    const long total = metrics.uploadsStored.load();
    if (total > uploadsLogged) {
      const long n = total - uploadsLogged;
      logLine(LogLevel::info, std::to_string(n) + (n == 1 ? " upload" : " uploads") + " stored in the last " +
                                  std::to_string((now - uploadsLoggedAtMs + 500) / 1000) + " s");
    }
    uploadsLogged = total;
    uploadsLoggedAtMs = now;
  }

  void runProber() {
    uploadsLoggedAtMs = steadyMs();
    std::unique_lock lock(upkeepMutex);
    while (!upkeepStop) {
      logUploads(false);
      lock.unlock();
      probeBeganMs = steadyMs();
      storeUp = store->healthy();
      probeBeganMs = 0;
      lock.lock();
      upkeepWake.wait_for(lock, std::chrono::milliseconds(1000), [this] { return upkeepStop; });
    }
  }

  // Keeps every list read lately fresh, so a read finds it at most about cacheMs old, and
  // tries a failing store at most once a list per cacheMs.
  void runRefresher() {
    const int tick = std::clamp(options.cacheMs / 4, 20, 250);
    std::array<std::int64_t, 3> triedAt{};
    std::unique_lock lock(upkeepMutex);
    while (!upkeepStop) {
      upkeepWake.wait_for(lock, std::chrono::milliseconds(tick), [this] { return upkeepStop; });
      for (std::size_t i = 0; i < lastReadMs.size() && !upkeepStop; ++i) {
        const std::int64_t now = steadyMs();
        if (now - lastReadMs[i] > kKeepFreshMs || now - triedAt[i] < options.cacheMs) continue;
        const auto board = static_cast<Board>(i);
        const std::int64_t since = boardSince(board, nowSeconds());
        bool fresh = false;
        if (!cachedBody(board, since, &fresh) || fresh) continue;  // a reader fills a new period itself
        triedAt[i] = now;
        lock.unlock();
        {
          std::lock_guard filling(fillMutex[i]);
          if (cachedBody(board, since, &fresh) && !fresh) noteStore(fill(board, since) != nullptr);
        }
        lock.lock();
      }
    }
  }

  void stopUpkeep() {
    {
      std::lock_guard lock(upkeepMutex);
      upkeepStop = true;
    }
    upkeepWake.notify_all();
    const bool wasRunning = prober.joinable();
    if (prober.joinable()) prober.join();
    if (refresher.joinable()) refresher.join();
    if (wasRunning) logUploads(true);
  }

  // The kept body for board/since, or null; fresh says whether it is within cacheMs.
  std::shared_ptr<const std::string> cachedBody(Board board, std::int64_t since, bool* fresh);
  // Reads a list from the store into the cache; null when the store failed.
  std::shared_ptr<const std::string> fill(Board board, std::int64_t since);

  void mergeIntoCache(const ScoreEntry& entry) {
    std::lock_guard lock(cacheMutex);
    ++merges;
    for (auto& slot : cache) {
      if (!slot.valid || entry.createdAt < slot.since) continue;
      if (std::any_of(slot.rows.begin(), slot.rows.end(), [&](const ScoreEntry& row) { return row.id == entry.id; })) {
        continue;
      }
      const auto at = std::find_if(slot.rows.begin(), slot.rows.end(), [&](const ScoreEntry& row) {
        return row.score < entry.score || (row.score == entry.score && row.id > entry.id);
      });
      if (at - slot.rows.begin() >= kListRows) continue;
      slot.rows.insert(at, entry);
      if (slot.rows.size() > static_cast<std::size_t>(kListRows)) slot.rows.pop_back();
      slot.body = std::make_shared<const std::string>(formatList(slot.rows));
    }
  }

  void storeFailed(HttpResponse& res) {
    if (ScoreStore::lastFailure() == StoreFailure::unavailable) {
      ++metrics.storeUnavailable;
      res.headers.emplace_back("Retry-After", "1");
      res.set(503, "scores are unavailable for a moment, try again\n");
    } else {
      res.set(500, "server error\n");
    }
  }

  std::int64_t nowSeconds() const {
    const std::int64_t ms = options.nowMs();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  }

  void route(const HttpRequest& req, HttpResponse& res);
  void handleList(Board board, HttpResponse& res);
  void handleUpload(const HttpRequest& req, HttpResponse& res);
  void handleRun(const HttpRequest& req, HttpResponse& res);
  std::string clientAddress(const HttpRequest& req) const;
  void handleAds(const HttpRequest& req, HttpResponse& res);
  void handleDaily(const HttpRequest& req, HttpResponse& res);
  void handleDailyBoard(const HttpRequest& req, HttpResponse& res);
  void handleDailyRun(const HttpRequest& req, HttpResponse& res);
  void handleFile(const HttpRequest& req, HttpResponse& res);
};

void ScoreServer::Impl::handleFile(const HttpRequest& req, HttpResponse& res) {
  if (!files) {
    res.set(404, "not found\n");
    return;
  }
  const std::string accept = req.header("Accept-Encoding"), ifNoneMatch = req.header("If-None-Match"),
                    ifModifiedSince = req.header("If-Modified-Since"), range = req.header("Range"),
                    ifRange = req.header("If-Range");
  auto file = files->serve(req.path, StaticRequest{accept, ifNoneMatch, ifModifiedSince, range, ifRange});
  if (file.status == 404 || file.status == 400) {
    res.set(file.status, file.status == 404 ? "not found\n" : "bad path\n");
    return;
  }
  res.status = file.status;
  res.type = file.type;
  if (!file.encoding.empty()) res.headers.emplace_back("Content-Encoding", file.encoding);
  res.headers.emplace_back("Vary", "Accept-Encoding");
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // Kept, but asked after on each use: the validators make that a 304.
  res.headers.emplace_back("Cache-Control", "no-cache");
  res.headers.emplace_back("Accept-Ranges", "bytes");
  res.headers.emplace_back("ETag", file.etag);
  res.headers.emplace_back("Last-Modified", file.lastModified);
  if (!file.contentRange.empty()) res.headers.emplace_back("Content-Range", file.contentRange);
  if (file.bytes) {
    res.shared = std::move(file.bytes);
  } else if (file.fd >= 0) {
    res.fd = file.fd;
    res.fdOffset = file.offset;
    res.fdSize = file.size;
  }
}

// The day's reef of ?date=YYYY-MM-DD, or of today's UTC date without one: the level and
// seed every player of that day meets, and the seconds until the next day's.
void ScoreServer::Impl::handleDaily(const HttpRequest& req, HttpResponse& res) {
  namespace daily = ::reefbite::daily;
  const std::int64_t now = nowSeconds();
  daily::Date date = daily::utcDate(now);
  if (auto raw = rawQueryValue(req.target, "date")) {
    auto parsed = daily::parseDate(*raw);
    if (!parsed) return res.set(400, "date needs YYYY-MM-DD\n");
    date = *parsed;
  }
  const auto reef = daily::reefOf(date);
  const std::string body = "{\"date\":\"" + daily::formatDate(reef.date) +
                           "\",\"level\":" + std::to_string(reef.level) + ",\"seed\":" + std::to_string(reef.seed) +
                           ",\"secondsLeft\":" + std::to_string(daily::secondsLeft(now)) + "}\n";
  res.headers.emplace_back("Cache-Control", "no-store");
  res.set(200, body, "application/json");
}

std::shared_ptr<const std::string> ScoreServer::Impl::dailyBody(const std::string& day) {
  const std::int64_t now = steadyMs();
  std::shared_ptr<const std::string> kept;
  {
    std::lock_guard lock(dailyMutex);
    if (auto it = dailyLists.find(day); it != dailyLists.end()) {
      it->second.usedAtMs = now;
      if (it->second.readAtMs != 0 && now - it->second.readAtMs < options.cacheMs) return it->second.body;
      kept = it->second.body;
    }
  }
  ++metrics.listQueries;
  auto rows = store->bestDaily(day, kListRows);
  noteStore(rows.has_value());
  if (!rows) return kept;  // a store away: the board as last read, if any
  auto body = std::make_shared<const std::string>(formatList(*rows, true));
  std::lock_guard lock(dailyMutex);
  if (dailyLists.size() >= kDailyListsKept && !dailyLists.count(day)) {
    auto oldest = dailyLists.begin();
    for (auto it = dailyLists.begin(); it != dailyLists.end(); ++it)
      if (it->second.usedAtMs < oldest->second.usedAtMs) oldest = it;
    dailyLists.erase(oldest);
  }
  dailyLists[day] = DailyList{body, now, now};
  return body;
}

// GET /api/daily/board?date=YYYY-MM-DD (today's UTC date without one): the date's verified
// runs of the day's reef, each player's best, as the other lists plus each row's run id.
void ScoreServer::Impl::handleDailyBoard(const HttpRequest& req, HttpResponse& res) {
  namespace daily = ::reefbite::daily;
  daily::Date date = daily::utcDate(nowSeconds());
  if (auto raw = rawQueryValue(req.target, "date")) {
    auto parsed = daily::parseDate(*raw);
    if (!parsed) return res.set(400, "date needs YYYY-MM-DD\n");
    date = *parsed;
  }
  auto body = dailyBody(daily::formatDate(date));
  if (!body) return storeFailed(res);
  res.headers.emplace_back("Cache-Control", "no-store");
  res.status = 200;
  res.shared = std::move(body);
}

// GET /api/daily/run?id=N: the record of a run listed on a day's board, for watching.
void ScoreServer::Impl::handleDailyRun(const HttpRequest& req, HttpResponse& res) {
  const auto raw = rawQueryValue(req.target, "id");
  if (!raw || raw->empty() || raw->size() > 18 || raw->find_first_not_of("0123456789") != std::string_view::npos ||
      raw->front() == '0')
    return res.set(400, "id needs a run id\n");
  const std::int64_t id = std::stoll(std::string(*raw));
  if (!runs) return res.set(404, "no such run\n");
  const auto digest = store->dailyDigest(id);
  noteStore(digest.has_value());
  if (!digest) return storeFailed(res);
  auto record = digest->empty() ? std::nullopt : runs->listedDailyRecord(*digest, id);
  if (!record) return res.set(404, "no such run\n");
  // A listed run never changes: it may be kept.
  res.headers.emplace_back("Cache-Control", "public, max-age=86400, immutable");
  res.set(200, std::move(*record), "application/octet-stream");
}

void ScoreServer::Impl::route(const HttpRequest& req, HttpResponse& res) {
  for (auto& header : cors.replyHeaders(req.header("Origin"))) res.headers.push_back(std::move(header));
  if (req.method == "OPTIONS") {
    const auto answer = cors.preflight(req.header("Origin"), req.header("Access-Control-Request-Method"),
                                       req.header("Access-Control-Request-Headers"));
    res.headers = answer.headers;
    res.set(answer.status, "");
    return;
  }
  if (req.path == "/api/runs" && runs) {
    if (req.method != "POST") {
      res.headers.emplace_back("Allow", "POST, OPTIONS");
      res.set(405, "method not allowed\n");
      return;
    }
    if (req.target.size() > options.config.maxQueryLength) return res.set(414, "request too long\n");
    return handleRun(req, res);
  }
  if (req.method != "GET" && req.method != "HEAD") {
    res.headers.emplace_back("Allow", "GET, HEAD, OPTIONS");
    res.set(405, "method not allowed\n");
    return;
  }
  // The query cap is checked before any handler reads a byte of it.
  if (req.target.size() > options.config.maxQueryLength) {
    res.set(414, "request too long\n");
    return;
  }
  const std::string& path = req.path;
  if (path == "/api/brinovo/getscore2.php") return handleList(Board::today, res);
  if (path == "/api/brinovo/getscore3.php") return handleList(Board::thisWeek, res);
  if (path == "/api/brinovo/getscore.php") return handleList(Board::allTime, res);
  if (path == "/api/brinovo/sendscore.php") return handleUpload(req, res);
  if (path == "/adsmanager/getdata") return handleAds(req, res);
  if (path == "/api/daily") return handleDaily(req, res);
  if (path == "/api/daily/board") return handleDailyBoard(req, res);
  if (path == "/api/daily/run") return handleDailyRun(req, res);
  if (path == "/healthz") {
    res.headers.emplace_back("Cache-Control", "no-store");
    if (storeLooksUp()) return res.set(200, "ok\n");
    return res.set(503, "the score store cannot be reached\n");
  }
  if (path == "/metrics") {
    res.headers.emplace_back("Cache-Control", "no-store");
    return res.set(200, metrics.render(http->counters()), "text/plain; version=0.0.4; charset=utf-8");
  }
  handleFile(req, res);
}

std::shared_ptr<const std::string> ScoreServer::Impl::cachedBody(Board board, std::int64_t since, bool* fresh) {
  std::lock_guard lock(cacheMutex);
  const auto& slot = cache[static_cast<std::size_t>(board)];
  if (!slot.valid || slot.since != since) return nullptr;
  *fresh = steadyMs() - slot.readAtMs < options.cacheMs;
  return slot.body;
}

std::shared_ptr<const std::string> ScoreServer::Impl::fill(Board board, std::int64_t since) {
  std::uint64_t mergesBefore;
  {
    std::lock_guard lock(cacheMutex);
    mergesBefore = merges;
  }
  ++metrics.listQueries;
  auto rows = store->best(since, kListRows);
  if (!rows) return nullptr;
  auto body = std::make_shared<const std::string>(formatList(*rows));
  std::lock_guard lock(cacheMutex);
  // An upload merged while the store was being read may or may not be in these rows: keep
  // them, but read again next time.
  const std::int64_t readAt = merges == mergesBefore ? steadyMs() : 0;
  cache[static_cast<std::size_t>(board)] = CachedList{true, since, readAt, std::move(*rows), body};
  return body;
}

void ScoreServer::Impl::handleList(Board board, HttpResponse& res) {
  const std::int64_t since = boardSince(board, nowSeconds());
  auto& filling = fillMutex[static_cast<std::size_t>(board)];
  lastReadMs[static_cast<std::size_t>(board)] = steadyMs();
  bool fresh = false;
  auto body = cachedBody(board, since, &fresh);
  if (body) {
    // Kept but old only when the store is slow or failing: it is being read again in the
    // background, and this reader never waits on the store.
    ++metrics.listCacheHits;
  } else {
    // Nothing kept for this period yet (the first read, or a new day or week).
    std::lock_guard lock(filling);
    body = cachedBody(board, since, &fresh);  // another reader may have read it meanwhile
    if (!body) {
      body = fill(board, since);
      noteStore(body != nullptr);
    }
    if (!body) return storeFailed(res);
  }
  res.headers.emplace_back("Cache-Control", "no-store");
  res.status = 200;
  res.shared = std::move(body);
}

std::string ScoreServer::Impl::clientAddress(const HttpRequest& req) const {
  const auto& proxies = options.config.trustedProxies;
  if (!isTrusted(proxies, req.peer) || req.headerCount("X-Forwarded-For") == 0) return req.peer;
  // Each proxy appends the address it heard from, so walk from the right past our own
  // proxies; the first other address is the player. Anything left of it could be forged.
  std::string chain;
  for (std::size_t i = 0, n = req.headerCount("X-Forwarded-For"); i < n; ++i) {
    if (!chain.empty()) chain += ',';
    chain += req.headerAt("X-Forwarded-For", i);
  }
  std::string_view rest = chain;
  while (!rest.empty()) {
    const auto comma = rest.rfind(',');
    const auto hop = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(0, comma);
    if (hop.empty()) continue;
    // Our proxy wrote this one; if it is not an address, the proxy is misconfigured.
    const auto address = forwardedAddress(hop);
    if (!address) return req.peer;
    if (isTrusted(proxies, *address)) continue;
    return *address;
  }
  return req.peer;
}

std::optional<ScoreEntry> ScoreServer::Impl::readEntry(const HttpRequest& req, std::string* why) {
  const auto params = parseQuery(req.target);
  if (!params) {
    *why = "unreadable query";
    return std::nullopt;
  }
  const std::string* username = params->find("username");
  const std::string* score = params->find("score");
  const std::string* devicename = params->find("devicename");
  const std::string* resolution = params->find("resolution");
  if (!username || !score || !devicename || !resolution) {
    *why = "missing parameter";
    return std::nullopt;
  }
  ScoreEntry entry;
  entry.name = std::string(trimSpace(*username));
  if (const auto check = checkName(entry.name); check != NameCheck::ok) {
    *why = describe(check);
    return std::nullopt;
  }
  const auto value = parseScore(*score, options.config.maxScore);
  if (!value) {
    *why = "score must be a whole number from 0 to " + std::to_string(options.config.maxScore);
    return std::nullopt;
  }
  entry.score = *value;
  if (!isValidResolution(*resolution)) {
    *why = "bad resolution";
    return std::nullopt;
  }
  entry.resolution = *resolution;
  entry.deviceName = cleanDeviceName(*devicename, options.config.maxDeviceNameBytes);
  entry.createdAt = nowSeconds();
  return entry;
}

void ScoreServer::Impl::handleUpload(const HttpRequest& req, HttpResponse& res) {
  const std::int64_t nowMs = options.nowMs();
  const std::string from = clientAddress(req);
  // Every attempt counts, so a flood of bad requests is held back as well as good ones.
  if (!limiter.allow(limitKeyOf(from), nowMs)) {
    res.set(429, "too many uploads, try again later\n");
    return;
  }
  std::string why;
  auto entry = readEntry(req, &why);
  if (!entry) {
    logLimited(LogLevel::info, "uploads refused", "upload from " + from + " refused: " + why);
    res.set(400, why + "\n");
    return;
  }
  if (runs && options.config.requireVerified) {
    // A score without its run proves nothing: kept, never listed.
    if (!runs->keepUnverified(*entry, from)) return res.set(503, "scores are unavailable for a moment, try again\n");
    ++metrics.uploadsStored;
    res.set(200, "OK\n");
    return;
  }
  const bool stored = store->insert(*entry, &entry->id);
  noteStore(stored);
  if (!stored) return storeFailed(res);
  mergeIntoCache(*entry);
  ++metrics.uploadsStored;
  res.set(200, "OK\n");
}

void ScoreServer::Impl::handleRun(const HttpRequest& req, HttpResponse& res) {
  const std::string from = clientAddress(req);
  if (!limiter.allow(limitKeyOf(from), options.nowMs())) {
    res.set(429, "too many uploads, try again later\n");
    return;
  }
  const auto refuse = [&](int status, const std::string& why) {
    logLimited(LogLevel::info, "runs refused", "run from " + from + " refused: " + why);
    res.set(status, why + "\n");
  };
  std::string why;
  auto entry = readEntry(req, &why);
  if (!entry) return refuse(400, why);
  std::string day;
  if (auto raw = rawQueryValue(req.target, "daily")) {
    // A run of the day's reef goes to its date's board while that board is open: the UTC
    // day itself and the grace after its midnight, for a run begun before it.
    namespace daily = ::reefbite::daily;
    const auto date = daily::parseDate(*raw);
    if (!date) return refuse(400, "daily needs a date YYYY-MM-DD");
    const std::int64_t now = nowSeconds();
    const std::int64_t opens = daily::dayNumber(*date) * 86400;
    const std::int64_t closes = opens + 86400 + std::int64_t{options.config.dailyGraceMinutes} * 60;
    day = daily::formatDate(*date);
    if (now < opens) return refuse(400, "the board of " + day + " is not open yet");
    if (now >= closes) return refuse(409, "the board of " + day + " is closed");
  }
  if (!recordTicks(req.body)) return refuse(400, "the body is not a run record");
  switch (runs->accept(*entry, from, req.body, day)) {
    case RunQueue::Accepted::queued:
      logLimited(LogLevel::info, "runs accepted",
                 "run of " + std::to_string(entry->score) + " for \"" + entry->name + "\" from " + from + " queued");
      return res.set(202, "accepted: listed once its replay gives the score\n");
    case RunQueue::Accepted::duplicate: return refuse(409, "this run was uploaded already");
    case RunQueue::Accepted::full:
      res.headers.emplace_back("Retry-After", "30");
      return refuse(503, "too many runs waiting, try again later");
    case RunQueue::Accepted::failed: break;
  }
  res.headers.emplace_back("Retry-After", "1");
  res.set(503, "runs cannot be taken for a moment, try again\n");
}

void ScoreServer::Impl::handleAds(const HttpRequest& req, HttpResponse& res) {
  // The game puts its values into this query unencoded, so only secret_key is read, and a
  // device name with a stray "%" cannot make the request fail.
  const auto raw = rawQueryValue(req.target, "secret_key");
  std::string key;
  if (raw) {
    const auto decoded = decodeFormValue(*raw);
    key = decoded ? *decoded : std::string(*raw);
  }
  if (options.config.serverKey.empty() || !raw || !sameKey(key, options.config.serverKey)) {
    logLimited(LogLevel::info, "ads configuration requests refused",
               "ads configuration refused to " + clientAddress(req) + ": wrong or missing key");
    res.set(403, "{}", "application/json");
    return;
  }
  res.headers.emplace_back("Cache-Control", "no-store");
  res.set(200, adsBody, "application/json");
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
  s.store = ScoreStore::open(s.options.dbPath, &why, s.options.dbPassword);
  if (!s.store) {
    if (error) *error = why;
    return false;
  }
  if (!setBoardTimeZone(s.options.config.timeZone, &why)) {
    if (error) *error = why;
    return false;
  }
  s.adsBody = s.options.config.ads.dump();
  s.cors = CorsPolicy(s.options.config.allowedOrigins);
  if (!s.options.webRoot.empty()) {
    s.files = StaticFiles::open(s.options.webRoot, &why);
    if (!s.files) {
      if (error) *error = why;
      return false;
    }
  }
  if (s.options.config.serverKey.empty()) {
    logLine(LogLevel::warning, "no server key is set: every ads configuration request will be refused");
  } else if (s.options.config.serverKey.size() < 16) {
    logLine(LogLevel::warning, "the server key is shorter than 16 characters: easy to guess");
  }
  const ServerConfig& c = s.options.config;
  if (auto settings = runSettingsFor(c, s.options.dbPath)) {
    s.runs = std::make_unique<RunQueue>(
        *settings, [&s](ScoreEntry& e, const std::string& digest, bool& fresh) { return s.list(e, digest, fresh); },
        [&s](std::int64_t score) { return s.wouldEnter(score); }, &s.metrics,
        [&s](const std::string& day, ScoreEntry& e, const std::string& digest, bool& fresh) {
          return s.listDaily(day, e, digest, fresh);
        });
    if (!s.runs->open(&why)) {
      if (error) *error = why;
      return false;
    }
    if (settings->verifier.empty()) {
      logLine(LogLevel::warning,
              "no verifier (the game's binary) found: runs wait in " + settings->dir + " until \"verifier\" names one");
    } else {
      s.runs->start();
    }
  } else if (c.requireVerified) {
    logLine(LogLevel::warning, "no runs_dir for this store: no runs are taken, and uploads are listed unverified");
  }
  HttpLimits limits;
  limits.threads = std::max(1, s.options.threads);
  limits.maxConnections = c.maxConnections;
  limits.maxPerAddress = c.maxConnectionsPerAddress;
  limits.headDeadlineMs = c.requestDeadlineMs;
  limits.idleMs = c.idleMs;
  limits.stallMs = c.stallMs;
  limits.maxHeaders = c.maxHeaders;
  limits.maxHeadBytes = c.maxHeadBytes;
  if (s.runs) limits.bodyCaps.emplace_back("/api/runs", c.maxRecordBytes);
  const bool staticFiles = s.files != nullptr;
  s.http = std::make_unique<HttpFront>(
      limits, [&s](const HttpRequest& req, HttpResponse& res) { s.route(req, res); },
      [&s, staticFiles](const std::string& path, int status, double seconds) {
        s.metrics.observe(Metrics::pathLabel(path, staticFiles), status, seconds);
      });
  s.prober = std::thread([&s] { s.runProber(); });
  s.refresher = std::thread([&s] { s.runRefresher(); });
  if (!s.http->start(s.options.bind, s.options.port, &why)) {
    if (error) *error = why;
    s.http.reset();
    s.stopUpkeep();
    if (s.runs) s.runs->stop();
    return false;
  }
  return true;
}

int ScoreServer::port() const { return impl_->http ? impl_->http->port() : -1; }

void ScoreServer::stop() {
  Impl& s = *impl_;
  if (!s.http) return;
  // The requests in flight get all but the last half second of the grace period; store calls
  // still waiting then give up, which leaves the rest to close connections and the store.
  const int inFlightMs = std::max(0, s.options.graceMs - 500);
  if (s.store) s.store->giveUpBy(steadyMs() + inFlightMs);
  s.http->stop(inFlightMs);
  s.stopUpkeep();
  if (s.runs) s.runs->stop();
}

}  // namespace reefbite::server
