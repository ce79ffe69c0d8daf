// SPDX-License-Identifier: GPL-3.0-or-later
// The PostgreSQL store: one database shared by every server process. A small pool of
// connections, each with its statements prepared; a connection that breaks is dropped and
// opened again, and while the database cannot be reached every call fails at once
// ("unavailable") instead of waiting on it, with a new attempt at most once a second.

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "server/lib/log.h"
#include "server/lib/score_store.h"

namespace reefbite::server {

namespace {

// Taken by every process that creates or migrates the schema, so two starting at once
// cannot both try.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7262021500)";

constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE scores (
  id          BIGSERIAL PRIMARY KEY,
  name        TEXT   NOT NULL,
  score       BIGINT NOT NULL,
  device_name TEXT   NOT NULL,
  resolution  TEXT   NOT NULL,
  created_at  BIGINT NOT NULL
);
CREATE INDEX scores_by_score ON scores (score DESC, id);
CREATE INDEX scores_by_time ON scores (created_at, score DESC, id);
)sql";

constexpr const char* kSchemaV2 = R"sql(
CREATE TABLE daily_runs (
  id          BIGSERIAL PRIMARY KEY,
  day         TEXT   NOT NULL,
  name        TEXT   NOT NULL,
  score       BIGINT NOT NULL,
  device_name TEXT   NOT NULL,
  resolution  TEXT   NOT NULL,
  created_at  BIGINT NOT NULL,
  digest      TEXT   NOT NULL
);
CREATE INDEX daily_runs_by_day ON daily_runs (day, score DESC, id);
)sql";

constexpr const char* kSchemaV3 = R"sql(
CREATE TABLE listed_digests (
  digest TEXT   PRIMARY KEY,
  board  TEXT   NOT NULL,
  row_id BIGINT NOT NULL
);
)sql";

// A verified run's row and its digest in one statement (so in one transaction), unless the
// digest is known: then its row as listed before. Two at once with one digest: the second
// fails on the digest's key and, tried again, finds the first.
constexpr const char* kInsertVerified =
    "WITH known AS (SELECT row_id FROM listed_digests WHERE digest = $6), "
    "added AS (INSERT INTO scores (name, score, device_name, resolution, created_at) "
    "SELECT $1::text, $2::bigint, $3::text, $4::text, $5::bigint WHERE NOT EXISTS (SELECT 1 FROM known) RETURNING id), "
    "noted AS (INSERT INTO listed_digests (digest, board, row_id) SELECT $6, '', id FROM added RETURNING row_id) "
    "SELECT row_id, 1 FROM noted UNION ALL SELECT row_id, 0 FROM known";
constexpr const char* kInsertVerifiedDaily =
    "WITH known AS (SELECT row_id FROM listed_digests WHERE digest = $7), "
    "added AS (INSERT INTO daily_runs (day, name, score, device_name, resolution, created_at, digest) "
    "SELECT $1::text, $2::text, $3::bigint, $4::text, $5::text, $6::bigint, $7::text "
    "WHERE NOT EXISTS (SELECT 1 FROM known) RETURNING id), "
    "noted AS (INSERT INTO listed_digests (digest, board, row_id) SELECT $7, $1, id FROM added RETURNING row_id) "
    "SELECT row_id, 1 FROM noted UNION ALL SELECT row_id, 0 FROM known";

constexpr int kPoolSize = 8;
constexpr int kRetryMs = 1000;
// How long a statement may take, the database's statement time-out (5 s) and a moment more.
constexpr int kCallMs = 6000;

std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Result {
  PGresult* r = nullptr;
  explicit Result(PGresult* result) : r(result) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
  bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
};

// libpq's messages span lines (DETAIL, HINT); the log keeps one line per event.
std::string oneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) text.replace(at, 1, "; ");
  return text;
}

std::string message(PGconn* conn) { return oneLine(conn ? PQerrorMessage(conn) : "no connection"); }

bool exec(PGconn* conn, const char* sql, std::string* error) {
  Result result(PQexec(conn, sql));
  if (result.ok()) return true;
  if (error) *error = message(conn);
  return false;
}

// Notices and warnings the database sends go through the server's log, not libpq's stderr.
void logNotice(void*, const char* text) {
  logLimited(LogLevel::info, "database notices", "database: " + oneLine(text ? text : ""));
}

ScoreEntry readRow(PGresult* r, int row, int first) {
  ScoreEntry entry;
  entry.name.assign(PQgetvalue(r, row, first), static_cast<std::size_t>(PQgetlength(r, row, first)));
  entry.score = std::strtoll(PQgetvalue(r, row, first + 1), nullptr, 10);
  entry.deviceName.assign(PQgetvalue(r, row, first + 2), static_cast<std::size_t>(PQgetlength(r, row, first + 2)));
  entry.resolution.assign(PQgetvalue(r, row, first + 3), static_cast<std::size_t>(PQgetlength(r, row, first + 3)));
  entry.createdAt = std::strtoll(PQgetvalue(r, row, first + 4), nullptr, 10);
  return entry;
}

}  // namespace

class PostgresStore final : public ScoreStore {
 public:
  static std::unique_ptr<ScoreStore> open(const std::string& url, const std::string& password, std::string* error);
  ~PostgresStore() override;

  bool insert(const ScoreEntry& entry, std::int64_t* id) override;
  bool insertAll(const Batches& next, std::int64_t* stored, std::string* error) override;
  bool remove(std::int64_t id) override;
  std::optional<std::vector<ScoreEntry>> best(std::int64_t since, int limit) override;
  std::optional<std::int64_t> count() override;
  bool insertVerified(const std::string& board, const ScoreEntry& entry, const std::string& digest, std::int64_t* id,
                      bool* fresh) override;
  std::optional<std::vector<ScoreEntry>> bestDaily(const std::string& day, int limit) override;
  std::optional<std::string> dailyDigest(std::int64_t id) override;
  bool removeDaily(std::int64_t id) override;
  std::optional<std::vector<std::pair<std::int64_t, ScoreEntry>>> page(std::int64_t afterId, int limit) override;
  bool healthy() override;
  int schemaVersion() override;
  void giveUpBy(std::int64_t steadyMs) override { giveUpAt_ = steadyMs; }

 private:
  PostgresStore(std::string url, std::string password) : url_(std::move(url)), password_(std::move(password)) {}
  // Connects with the settings every connection shares; the URL's own settings win.
  PGconn* connectWith(const char* timeoutSeconds) const;
  PGconn* connect(std::string* error);
  bool migrate(PGconn* conn, std::string* error);
  bool prepare(PGconn* conn, std::string* error);
  // A ready connection for one call, or null (unavailable) without waiting on the network
  // when the last attempt to reach the database failed less than a second ago.
  PGconn* borrow();
  void giveBack(PGconn* conn);
  // Runs a prepared statement; on a broken connection the connection is dropped.
  // *hung: no answer came within kCallMs.
  PGresult* run(PGconn*& conn, const char* name, int count, const char* const* values, bool* hung);
  // Borrows, runs and gives back. A read that meets a connection broken since its last use
  // (the database restarted) is tried once more on a fresh one; a write is not, since it may
  // have been committed before the connection broke.
  PGresult* query(const char* name, int count, const char* const* values, bool isRead);

  std::string url_;
  std::string password_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<PGconn*> idle_;
  int open_ = 0;
  std::int64_t retryAfterMs_ = 0;
  std::atomic<std::int64_t> giveUpAt_{INT64_MAX};
};

PGconn* PostgresStore::connectWith(const char* timeoutSeconds) const {
  const char* keys[] = {"connect_timeout", "application_name", "password", "dbname", nullptr};
  const char* values[] = {timeoutSeconds, "reefbite-server", password_.c_str(), url_.c_str(), nullptr};
  if (password_.empty()) {
    keys[2] = "dbname";
    values[2] = url_.c_str();
    keys[3] = values[3] = nullptr;
  }
  return PQconnectdbParams(keys, values, 1);
}

PGconn* PostgresStore::connect(std::string* error) {
  PGconn* conn = connectWith("2");
  if (PQstatus(conn) != CONNECTION_OK) {
    if (error) *error = "cannot reach the PostgreSQL database: " + message(conn);
    PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, &logNotice, nullptr);
  // A stuck query fails rather than holding a server thread.
  if (!exec(conn, "SET statement_timeout = 5000", error) || !prepare(conn, error)) {
    PQfinish(conn);
    return nullptr;
  }
  return conn;
}

bool PostgresStore::migrate(PGconn* conn, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = "cannot set up the PostgreSQL schema: " + what;
    exec(conn, "ROLLBACK", nullptr);
    return false;
  };
  std::string why;
  if (!exec(conn, "BEGIN", &why) || !exec(conn, kMigrationLock, &why) ||
      !exec(conn, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", &why)) {
    return fail(why);
  }
  Result current(PQexec(conn, "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
  if (!current.ok()) return fail(message(conn));
  const int version = std::atoi(PQgetvalue(current.r, 0, 0));
  if (version > kSchemaVersion) {
    return fail("the database has a newer schema (version " + std::to_string(version) + ") than this server reads (" +
                std::to_string(kSchemaVersion) + ")");
  }
  if (version < 1) {
    if (!exec(conn, kSchemaV1, &why) || !exec(conn, "INSERT INTO schema_version (version) VALUES (1)", &why)) {
      return fail(why);
    }
  }
  // Each later version a step of its own, in this same transaction.
  if (version < 2) {
    if (!exec(conn, kSchemaV2, &why) || !exec(conn, "INSERT INTO schema_version (version) VALUES (2)", &why)) {
      return fail(why);
    }
  }
  if (version < 3) {
    if (!exec(conn, kSchemaV3, &why) || !exec(conn, "INSERT INTO schema_version (version) VALUES (3)", &why)) {
      return fail(why);
    }
  }
  if (!exec(conn, "COMMIT", &why)) return fail(why);
  return true;
}

bool PostgresStore::prepare(PGconn* conn, std::string* error) {
  const auto one = [&](const char* name, const char* sql, int params) {
    Result result(PQprepare(conn, name, sql, params, nullptr));
    if (result.ok()) return true;
    if (error) *error = std::string("cannot prepare statement: ") + message(conn);
    return false;
  };
  return one("insert",
             "INSERT INTO scores (name, score, device_name, resolution, created_at) VALUES ($1, $2, $3, $4, $5) "
             "RETURNING id",
             5) &&
         one("remove", "DELETE FROM scores WHERE id = $1", 1) &&
         one("best",
             "SELECT name, score, device_name, resolution, created_at, id FROM scores WHERE created_at >= $1 "
             "ORDER BY score DESC, id ASC LIMIT $2",
             2) &&
         one("count", "SELECT COUNT(*) FROM scores", 0) &&
         one("page",
             "SELECT id, name, score, device_name, resolution, created_at FROM scores WHERE id > $1 ORDER BY id LIMIT "
             "$2",
             2) &&
         one("ping", "SELECT 1", 0) && one("version", "SELECT COALESCE(MAX(version), 0) FROM schema_version", 0) &&
         one("insert_verified", kInsertVerified, 6) && one("insert_verified_daily", kInsertVerifiedDaily, 7) &&
         // Each player's best run of the day (ties: the first), then the best of those.
         one("best_daily",
             "SELECT name, score, device_name, resolution, created_at, id FROM ("
             "SELECT name, score, device_name, resolution, created_at, id, ROW_NUMBER() OVER ("
             "PARTITION BY name, device_name ORDER BY score DESC, id ASC) AS pos FROM daily_runs WHERE day = $1) AS t "
             "WHERE pos = 1 ORDER BY score DESC, id ASC LIMIT $2",
             2) &&
         one("daily_digest", "SELECT digest FROM daily_runs WHERE id = $1", 1) &&
         one("remove_daily", "DELETE FROM daily_runs WHERE id = $1", 1);
}

std::unique_ptr<ScoreStore> PostgresStore::open(const std::string& url, const std::string& password,
                                                std::string* error) {
  std::unique_ptr<PostgresStore> store(new PostgresStore(url, password));
  // The schema first, on a connection of its own (statements are prepared after it exists).
  PGconn* setup = store->connectWith("5");
  if (PQstatus(setup) != CONNECTION_OK) {
    if (error) *error = "cannot reach the PostgreSQL database: " + message(setup);
    PQfinish(setup);
    return nullptr;
  }
  PQsetNoticeProcessor(setup, &logNotice, nullptr);
  const bool migrated = store->migrate(setup, error);
  PQfinish(setup);
  if (!migrated) return nullptr;
  PGconn* first = store->connect(error);
  if (first == nullptr) return nullptr;
  store->idle_.push_back(first);
  store->open_ = 1;
  return store;
}

PostgresStore::~PostgresStore() {
  for (PGconn* conn : idle_) PQfinish(conn);
}

PGconn* PostgresStore::borrow() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!idle_.empty()) {
      PGconn* conn = idle_.back();
      idle_.pop_back();
      return conn;
    }
    if (open_ < kPoolSize) break;
    // Every connection is in use: wait briefly for one, then give up.
    if (!freed_.wait_for(lock, std::chrono::milliseconds(2000),
                         [this] { return !idle_.empty() || open_ < kPoolSize; })) {
      return nullptr;
    }
  }
  if (steadyMs() < retryAfterMs_) return nullptr;
  ++open_;
  lock.unlock();
  std::string why;
  PGconn* conn = connect(&why);
  lock.lock();
  if (conn == nullptr) {
    --open_;
    retryAfterMs_ = steadyMs() + kRetryMs;
    freed_.notify_one();
    lock.unlock();
    logLimited(LogLevel::error, "failed database connections", why);
  }
  return conn;
}

void PostgresStore::giveBack(PGconn* conn) {
  std::lock_guard lock(mutex_);
  if (conn != nullptr) {
    idle_.push_back(conn);
  } else {
    --open_;
  }
  freed_.notify_one();
}

PGresult* PostgresStore::run(PGconn*& conn, const char* name, int count, const char* const* values, bool* hung) {
  // Sent and awaited without blocking, so a database that stops answering without closing
  // the connection (a frozen machine, a partition) cannot hold this thread past kCallMs: the
  // statement time-out only helps while the database itself still runs.
  // Success needs the whole reply: the statement's result and then the end of the command
  // (ReadyForQuery) on a connection still up. The result alone is not enough: the backend
  // sends it before the implicit transaction commits, and a database stopped in between
  // flushes it with an error behind it, the row never committed.
  PGresult* result = nullptr;
  bool timedOut = false;
  bool complete = false;
  bool failedLater = false;
  if (PQsendQueryPrepared(conn, name, count, values, nullptr, nullptr, 0) == 1) {
    const std::int64_t until = steadyMs() + kCallMs;
    bool lost = false;
    while (!lost && !timedOut) {
      while (PQisBusy(conn)) {
        const std::int64_t left = std::min(until, giveUpAt_.load()) - steadyMs();
        pollfd wait{PQsocket(conn), POLLIN, 0};
        // In slices, so a stop that begins meanwhile is seen.
        const int ready = left > 0 ? ::poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left, 100))) : 0;
        if ((ready < 0 && errno == EINTR) || (ready == 0 && left > 100)) continue;
        if (ready <= 0) {
          timedOut = true;
          break;
        }
        if (PQconsumeInput(conn) == 0) {
          lost = true;
          break;
        }
      }
      if (timedOut || lost) break;
      PGresult* next = PQgetResult(conn);
      if (next == nullptr) {
        complete = true;
        break;
      }
      if (result == nullptr) {
        result = next;
      } else {
        const auto later = PQresultStatus(next);
        failedLater = failedLater || (later != PGRES_COMMAND_OK && later != PGRES_TUPLES_OK);
        PQclear(next);
      }
    }
  }
  if (hung) *hung = timedOut;
  const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (complete && !failedLater && PQstatus(conn) == CONNECTION_OK &&
      (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
    setFailure(StoreFailure::none);
    return result;
  }
  const bool broken = timedOut || PQstatus(conn) != CONNECTION_OK;
  logLimited(LogLevel::error, "failed database statements",
             timedOut ? std::string("database statement failed: no answer within ") + std::to_string(kCallMs) + " ms"
                      : std::string("database statement failed: ") + message(conn));
  PQclear(result);
  setFailure(broken ? StoreFailure::unavailable : StoreFailure::broken);
  if (broken) {
    PQfinish(conn);
    conn = nullptr;
    // The idle ones most likely broke the same way (the database restarted): drop them too,
    // and let the next call try a fresh connection at once.
    std::vector<PGconn*> stale;
    {
      std::lock_guard lock(mutex_);
      stale.swap(idle_);
      open_ -= static_cast<int>(stale.size());
      retryAfterMs_ = 0;
    }
    for (PGconn* old : stale) PQfinish(old);
  }
  return nullptr;
}

PGresult* PostgresStore::query(const char* name, int count, const char* const* values, bool isRead) {
  for (int attempt = 0; attempt < (isRead ? 2 : 1); ++attempt) {
    PGconn* conn = borrow();
    if (conn == nullptr) {
      setFailure(StoreFailure::unavailable);
      return nullptr;
    }
    bool hung = false;
    PGresult* result = run(conn, name, count, values, &hung);
    const bool broken = conn == nullptr;
    giveBack(conn);
    // A database that did not answer in time is not asked again within this request.
    if (result != nullptr || !broken || hung) return result;
  }
  return nullptr;
}

bool PostgresStore::insert(const ScoreEntry& entry, std::int64_t* id) {
  const std::string score = std::to_string(entry.score), created = std::to_string(entry.createdAt);
  const char* values[] = {entry.name.c_str(), score.c_str(), entry.deviceName.c_str(), entry.resolution.c_str(),
                          created.c_str()};
  PGresult* result = query("insert", 5, values, false);
  if (result == nullptr) return false;
  if (id != nullptr) *id = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
  PQclear(result);
  return true;
}

bool PostgresStore::insertAll(const Batches& next, std::int64_t* stored, std::string* error) {
  PGconn* conn = borrow();
  *stored = 0;
  if (conn == nullptr) {
    if (error) *error = "cannot reach the database";
    return false;
  }
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    *stored = 0;
    // A broken transaction is not handed back to the pool.
    PQfinish(conn);
    giveBack(nullptr);
    return false;
  };
  if (!exec(conn, "BEGIN", nullptr)) return fail(message(conn));
  std::optional<std::vector<ScoreEntry>> batch;
  for (batch = next(); batch && !batch->empty(); batch = next()) {
    for (const auto& entry : *batch) {
      const std::string score = std::to_string(entry.score), created = std::to_string(entry.createdAt);
      const char* values[] = {entry.name.c_str(), score.c_str(), entry.deviceName.c_str(), entry.resolution.c_str(),
                              created.c_str()};
      Result result(PQexecPrepared(conn, "insert", 5, values, nullptr, nullptr, 0));
      if (!result.ok()) return fail(message(conn));
      ++*stored;
    }
  }
  if (!batch) return fail("the source failed");
  // Committed only when COMMIT's own reply came back on a live connection.
  Result commit(PQexec(conn, "COMMIT"));
  if (commit.status() != PGRES_COMMAND_OK || PQstatus(conn) != CONNECTION_OK ||
      PQtransactionStatus(conn) != PQTRANS_IDLE) {
    return fail(message(conn));
  }
  giveBack(conn);
  return true;
}

bool PostgresStore::remove(std::int64_t id) {
  const std::string row = std::to_string(id);
  const char* values[] = {row.c_str()};
  PGresult* result = query("remove", 1, values, false);
  if (result == nullptr) return false;
  PQclear(result);
  return true;
}

std::optional<std::vector<ScoreEntry>> PostgresStore::best(std::int64_t since, int limit) {
  const std::string from = std::to_string(since), rows = std::to_string(limit);
  const char* values[] = {from.c_str(), rows.c_str()};
  PGresult* result = query("best", 2, values, true);
  if (result == nullptr) return std::nullopt;
  std::vector<ScoreEntry> out;
  for (int i = 0, n = PQntuples(result); i < n; ++i) {
    out.push_back(readRow(result, i, 0));
    out.back().id = std::strtoll(PQgetvalue(result, i, 5), nullptr, 10);
  }
  PQclear(result);
  return out;
}

bool PostgresStore::insertVerified(const std::string& board, const ScoreEntry& entry, const std::string& digest,
                                   std::int64_t* id, bool* fresh) {
  const std::string score = std::to_string(entry.score), created = std::to_string(entry.createdAt);
  PGresult* result = nullptr;
  if (board.empty()) {
    const char* values[] = {entry.name.c_str(),       score.c_str(),   entry.deviceName.c_str(),
                            entry.resolution.c_str(), created.c_str(), digest.c_str()};
    result = query("insert_verified", 6, values, false);
  } else {
    const char* values[] = {
        board.c_str(),   entry.name.c_str(), score.c_str(), entry.deviceName.c_str(), entry.resolution.c_str(),
        created.c_str(), digest.c_str()};
    result = query("insert_verified_daily", 7, values, false);
  }
  if (result == nullptr) return false;
  const bool ok = PQntuples(result) == 1;
  if (ok) {
    if (id != nullptr) *id = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
    if (fresh != nullptr) *fresh = std::strcmp(PQgetvalue(result, 0, 1), "1") == 0;
  } else {
    setFailure(StoreFailure::broken);
    logLimited(LogLevel::error, "failed score writes", "storing a verified run gave no row");
  }
  PQclear(result);
  return ok;
}

std::optional<std::vector<ScoreEntry>> PostgresStore::bestDaily(const std::string& day, int limit) {
  const std::string rows = std::to_string(limit);
  const char* values[] = {day.c_str(), rows.c_str()};
  PGresult* result = query("best_daily", 2, values, true);
  if (result == nullptr) return std::nullopt;
  std::vector<ScoreEntry> out;
  for (int i = 0, n = PQntuples(result); i < n; ++i) {
    out.push_back(readRow(result, i, 0));
    out.back().id = std::strtoll(PQgetvalue(result, i, 5), nullptr, 10);
  }
  PQclear(result);
  return out;
}

std::optional<std::string> PostgresStore::dailyDigest(std::int64_t id) {
  const std::string row = std::to_string(id);
  const char* values[] = {row.c_str()};
  PGresult* result = query("daily_digest", 1, values, true);
  if (result == nullptr) return std::nullopt;
  std::string digest;
  if (PQntuples(result) > 0)
    digest.assign(PQgetvalue(result, 0, 0), static_cast<std::size_t>(PQgetlength(result, 0, 0)));
  PQclear(result);
  return digest;
}

bool PostgresStore::removeDaily(std::int64_t id) {
  const std::string row = std::to_string(id);
  const char* values[] = {row.c_str()};
  PGresult* result = query("remove_daily", 1, values, false);
  if (result == nullptr) return false;
  PQclear(result);
  return true;
}

std::optional<std::int64_t> PostgresStore::count() {
  PGresult* result = query("count", 0, nullptr, true);
  if (result == nullptr) return std::nullopt;
  const std::int64_t n = std::strtoll(PQgetvalue(result, 0, 0), nullptr, 10);
  PQclear(result);
  return n;
}

std::optional<std::vector<std::pair<std::int64_t, ScoreEntry>>> PostgresStore::page(std::int64_t afterId, int limit) {
  const std::string after = std::to_string(afterId), rows = std::to_string(limit);
  const char* values[] = {after.c_str(), rows.c_str()};
  PGresult* result = query("page", 2, values, true);
  if (result == nullptr) return std::nullopt;
  std::vector<std::pair<std::int64_t, ScoreEntry>> out;
  for (int i = 0, n = PQntuples(result); i < n; ++i) {
    out.emplace_back(std::strtoll(PQgetvalue(result, i, 0), nullptr, 10), readRow(result, i, 1));
    out.back().second.id = out.back().first;
  }
  PQclear(result);
  return out;
}

bool PostgresStore::healthy() {
  PGresult* result = query("ping", 0, nullptr, true);
  PQclear(result);
  return result != nullptr;
}

int PostgresStore::schemaVersion() {
  PGresult* result = query("version", 0, nullptr, true);
  if (result == nullptr) return 0;
  const int version = std::atoi(PQgetvalue(result, 0, 0));
  PQclear(result);
  return version;
}

std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url, std::string* error, const std::string& password) {
  // The password travels as a parameter of its own, never inside the URL libpq parses: its
  // errors quote the URL, and an unencoded "@" in a password would put the rest of it there.
  std::string bare = url;
  std::string fromUrl;
  const auto scheme = bare.find("://");
  const auto at = bare.rfind('@');
  if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
    const auto colon = bare.find(':', scheme + 3);
    if (colon != std::string::npos && colon < at) {
      fromUrl = bare.substr(colon + 1, at - colon - 1);
      bare.erase(colon, at - colon);
    }
  }
  return PostgresStore::open(bare, password.empty() ? fromUrl : password, error);
}

}  // namespace reefbite::server
