// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite store: one file, one server process. Uploads go through a writing connection,
// lists are read through a connection of their own (in WAL mode a reader never waits for a
// writer, even one outside this process holding the write lock), and a third connection
// copies the write-ahead log back into the database on a thread of its own.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/lib/log.h"
#include "server/lib/score_store.h"

namespace reefbite::server {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS scores (
  id          INTEGER PRIMARY KEY,
  name        TEXT    NOT NULL,
  score       INTEGER NOT NULL,
  device_name TEXT    NOT NULL,
  resolution  TEXT    NOT NULL,
  created_at  INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_by_score ON scores (score DESC, id);
CREATE INDEX IF NOT EXISTS scores_by_time ON scores (created_at);
INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);
CREATE TABLE IF NOT EXISTS daily_runs (
  id          INTEGER PRIMARY KEY,
  day         TEXT    NOT NULL,
  name        TEXT    NOT NULL,
  score       INTEGER NOT NULL,
  device_name TEXT    NOT NULL,
  resolution  TEXT    NOT NULL,
  created_at  INTEGER NOT NULL,
  digest      TEXT    NOT NULL
);
CREATE INDEX IF NOT EXISTS daily_runs_by_day ON daily_runs (day, score DESC, id);
INSERT INTO schema_version (version) SELECT 2 WHERE NOT EXISTS (SELECT 1 FROM schema_version WHERE version >= 2);
CREATE TABLE IF NOT EXISTS listed_digests (
  digest TEXT    PRIMARY KEY,
  board  TEXT    NOT NULL,
  row_id INTEGER NOT NULL
);
INSERT INTO schema_version (version) SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM schema_version WHERE version >= 3);
)sql";

// Each player's best run of the day (ties: the first), then the best of those.
constexpr const char* kBestDaily =
    "SELECT name, score, device_name, resolution, created_at, id FROM ("
    "SELECT name, score, device_name, resolution, created_at, id, ROW_NUMBER() OVER ("
    "PARTITION BY name, device_name ORDER BY score DESC, id ASC) AS pos FROM daily_runs WHERE day = ?1) "
    "WHERE pos = 1 ORDER BY score DESC, id ASC LIMIT ?2";

// How long a call waits for a lock before it gives up with "unavailable": short, so a
// database locked from outside costs a request a moment, not a thread for seconds.
constexpr int kBusyMs = 250;
// Past this many log pages (of 4 KiB) the checkpointer waits for a moment without writers
// and resets the log, so it stays bounded however fast uploads come.
constexpr int kRestartPages = 8000;
// Should that thread fall behind (a busy machine may not schedule it for a while), the next
// upload past this many pages resets the log itself before it writes.
constexpr int kHardPages = 2 * kRestartPages;
constexpr const char* kJournalLimit = "PRAGMA journal_size_limit=33554432;";

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = sqlite3_column_text(stmt, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

bool bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

StoreFailure failureOf(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? StoreFailure::unavailable : StoreFailure::broken;
}

ScoreEntry readRow(sqlite3_stmt* stmt, int first) {
  ScoreEntry row;
  row.name = columnText(stmt, first);
  row.score = sqlite3_column_int64(stmt, first + 1);
  row.deviceName = columnText(stmt, first + 2);
  row.resolution = columnText(stmt, first + 3);
  row.createdAt = sqlite3_column_int64(stmt, first + 4);
  return row;
}

ScoreEntry readListRow(sqlite3_stmt* stmt) {
  ScoreEntry row = readRow(stmt, 0);
  row.id = sqlite3_column_int64(stmt, 5);
  return row;
}

}  // namespace

class SqliteStore final : public ScoreStore {
 public:
  static std::unique_ptr<ScoreStore> open(const std::string& path, std::string* error);
  ~SqliteStore() override;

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

 private:
  struct Checkpointer;
  struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* best = nullptr;
    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* page = nullptr;
    sqlite3_stmt* ping = nullptr;
    sqlite3_stmt* version = nullptr;
    sqlite3_stmt* insertDaily = nullptr;
    sqlite3_stmt* findDigest = nullptr;
    sqlite3_stmt* noteDigest = nullptr;
    sqlite3_stmt* bestDaily = nullptr;
    sqlite3_stmt* dailyDigest = nullptr;
    sqlite3_stmt* removeDaily = nullptr;
    std::timed_mutex mutex;
    bool prepare(std::string* error);
    void close();
  };

  Connection writer_;
  // Until when a lock held from outside is taken for granted (steady-clock ticks): the uploads
  // behind one that has just waited the whole wait in vain try once and do not wait. Otherwise
  // those that share an event thread would each wait again, one after the other.
  std::atomic<std::chrono::steady_clock::rep> lockedUntil_{0};
  Connection reader_;
  Connection* read_ = &reader_;  // the writer itself for ":memory:", which cannot be shared
  std::unique_ptr<Checkpointer> checkpointer_;
};

// Copies the write-ahead log back into the database on a thread and connection of its own.
// Left to SQLite, the checkpoint (and its fsync) runs inside whichever upload happens to
// fill the log, while every other upload waits for the lock behind it.
struct SqliteStore::Checkpointer {
  static constexpr int kPagesBeforeEarlyRun = 1000;

  sqlite3* db = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool due = false;
  // Set by the commit hook once the log is past kRestartPages.
  std::atomic<bool> resetDue{false};
  // Set while the reset holds the writing connection: it is bounded by its own busy
  // time-out, so uploads wait for it rather than fail.
  std::atomic<bool> resetting{false};
  // The log's size in pages after the last commit.
  std::atomic<int> logPages{0};
  std::timed_mutex* writerMutex = nullptr;
  std::thread thread;

  ~Checkpointer() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
    sqlite3_close_v2(db);
  }

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      wake.wait_for(lock, std::chrono::seconds(1), [this] { return stopping || due; });
      due = false;
      lock.unlock();
      // Passive: never waits for, nor blocks, the uploads still writing to the log.
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      if (resetDue.exchange(false)) {
        // Uploads faster than the copying never leave the log fully copied, so it would only
        // grow. Holding this process's uploads back for a moment, the rest (the passive run
        // just did most of it) is copied and the next upload starts the log from its
        // beginning; journal_size_limit then gives the disk space back.
        std::lock_guard pause(*writerMutex);
        resetting = true;
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        resetting = false;
      }
      lock.lock();
    }
  }

  // Called by SQLite after each commit on the writing connection, with the log's size in pages.
  static int onCommit(void* self, sqlite3*, const char*, int pages) {
    auto* c = static_cast<Checkpointer*>(self);
    c->logPages.store(pages, std::memory_order_relaxed);
    if (pages >= kPagesBeforeEarlyRun) {
      {
        std::lock_guard lock(c->mutex);
        c->due = true;
      }
      if (pages >= kRestartPages) c->resetDue = true;
      c->wake.notify_one();
    }
    return SQLITE_OK;
  }
};

bool SqliteStore::Connection::prepare(std::string* error) {
  const auto one = [&](const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK) return true;
    if (error) *error = std::string("cannot prepare statement: ") + sqlite3_errmsg(db);
    return false;
  };
  return one("INSERT INTO scores (name, score, device_name, resolution, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             &insert) &&
         one("DELETE FROM scores WHERE id = ?1", &remove) &&
         one("SELECT name, score, device_name, resolution, created_at, id FROM scores "
             "WHERE created_at >= ?1 ORDER BY score DESC, id ASC LIMIT ?2",
             &best) &&
         one("SELECT COUNT(*) FROM scores", &count) &&
         one("SELECT id, name, score, device_name, resolution, created_at FROM scores WHERE id > ?1 ORDER BY id LIMIT "
             "?2",
             &page) &&
         one("SELECT 1", &ping) && one("SELECT MAX(version) FROM schema_version", &version) &&
         one("INSERT INTO daily_runs (day, name, score, device_name, resolution, created_at, digest) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             &insertDaily) &&
         one(kBestDaily, &bestDaily) && one("SELECT digest FROM daily_runs WHERE id = ?1", &dailyDigest) &&
         one("DELETE FROM daily_runs WHERE id = ?1", &removeDaily) &&
         one("SELECT row_id FROM listed_digests WHERE digest = ?1", &findDigest) &&
         one("INSERT INTO listed_digests (digest, board, row_id) VALUES (?1, ?2, ?3)", &noteDigest);
}

void SqliteStore::Connection::close() {
  for (sqlite3_stmt* stmt : {insert, remove, best, count, page, ping, version, insertDaily, bestDaily, dailyDigest,
                             removeDaily, findDigest, noteDigest})
    sqlite3_finalize(stmt);
  if (db != nullptr) sqlite3_close_v2(db);
  db = nullptr;
}

std::unique_ptr<ScoreStore> SqliteStore::open(const std::string& path, std::string* error) {
  std::unique_ptr<SqliteStore> store(new SqliteStore());
  const bool inMemory = path == ":memory:" || path.empty();
  const auto connect = [&](Connection& c, bool create) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(path.c_str(), &c.db, flags, nullptr);
    if (rc != SQLITE_OK) {
      if (error) *error = "cannot open database " + path + ": " + (c.db ? sqlite3_errmsg(c.db) : sqlite3_errstr(rc));
      return false;
    }
    sqlite3_busy_timeout(c.db, kBusyMs);
    return true;
  };
  if (!connect(store->writer_, true)) return nullptr;
  // WAL keeps readers (this store's own, a backup, the sqlite3 shell) from blocking uploads
  // and uploads from blocking them; NORMAL sync is durable across a crash of this program.
  char* message = nullptr;
  const std::string setup =
      std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + kJournalLimit + kSchema;
  sqlite3_busy_timeout(store->writer_.db, 5000);  // a start may wait for another's migration
  if (sqlite3_exec(store->writer_.db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = std::string("cannot set up database ") + path + ": " + (message ? message : "unknown error");
    sqlite3_free(message);
    return nullptr;
  }
  sqlite3_busy_timeout(store->writer_.db, kBusyMs);
  if (!store->writer_.prepare(error)) return nullptr;
  if (inMemory) {
    store->read_ = &store->writer_;
  } else if (!connect(store->reader_, false) || !store->reader_.prepare(error)) {
    return nullptr;
  }
  if (store->schemaVersion() > kSchemaVersion) {
    if (error)
      *error = "database " + path + " has a newer schema (version " + std::to_string(store->schemaVersion()) +
               ") than this server reads (" + std::to_string(kSchemaVersion) + ")";
    return nullptr;
  }

  // A file database gets its checkpoints off the request path; ":memory:" has no log.
  if (!inMemory) {
    auto checkpointer = std::make_unique<Checkpointer>();
    // A connection only takes up the log once it has read the database, and until then its
    // checkpoints do nothing.
    if (sqlite3_open_v2(path.c_str(), &checkpointer->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK &&
        sqlite3_busy_timeout(checkpointer->db, 1000) == SQLITE_OK &&
        sqlite3_exec(checkpointer->db, kJournalLimit, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_exec(checkpointer->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
      // Replaces SQLite's own automatic checkpoint, which is a hook of the same kind.
      sqlite3_wal_hook(store->writer_.db, &Checkpointer::onCommit, checkpointer.get());
      checkpointer->writerMutex = &store->writer_.mutex;
      checkpointer->thread = std::thread([c = checkpointer.get()] { c->run(); });
      store->checkpointer_ = std::move(checkpointer);
    } else {
      logLine(LogLevel::warning, "no background checkpoints: " + std::string(sqlite3_errmsg(checkpointer->db)));
    }
  }
  return store;
}

SqliteStore::~SqliteStore() {
  // The checkpoint and reading connections go first, so closing the writer (the last)
  // folds the log back into the database and removes it.
  if (checkpointer_) sqlite3_wal_hook(writer_.db, nullptr, nullptr);
  checkpointer_.reset();
  reader_.close();
  writer_.close();
}

bool SqliteStore::insert(const ScoreEntry& entry, std::int64_t* id) {
  // One wait in all, for the writing connection and then for SQLite's lock: behind an upload
  // that is itself waiting on a lock held from outside, the next one would only wait as long
  // again, and the one after it twice as long, each holding its thread.
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const bool justLocked = start.time_since_epoch().count() < lockedUntil_.load(std::memory_order_relaxed);
  const auto deadline = justLocked ? start : start + std::chrono::milliseconds(kBusyMs);
  std::unique_lock lock(writer_.mutex, std::defer_lock);
  if (!lock.try_lock_until(deadline)) {
    if (!checkpointer_ || !checkpointer_->resetting) {
      setFailure(StoreFailure::unavailable);
      logLimited(LogLevel::error, "failed score writes", "storing a score failed: the database is busy");
      return false;
    }
    lock.lock();
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  sqlite3_busy_timeout(writer_.db, static_cast<int>(std::max<long long>(1, left)));
  if (checkpointer_ && checkpointer_->logPages.load(std::memory_order_relaxed) >= kHardPages &&
      sqlite3_wal_checkpoint_v2(writer_.db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr) == SQLITE_OK)
    checkpointer_->logPages.store(0, std::memory_order_relaxed);
  sqlite3_stmt* stmt = writer_.insert;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  const bool bound = bindText(stmt, 1, entry.name) && sqlite3_bind_int64(stmt, 2, entry.score) == SQLITE_OK &&
                     bindText(stmt, 3, entry.deviceName) && bindText(stmt, 4, entry.resolution) &&
                     sqlite3_bind_int64(stmt, 5, entry.createdAt) == SQLITE_OK;
  const int rc = bound ? sqlite3_step(stmt) : SQLITE_MISUSE;
  if (rc == SQLITE_DONE && id != nullptr) *id = sqlite3_last_insert_rowid(writer_.db);
  sqlite3_reset(stmt);
  if (rc == SQLITE_DONE) {
    setFailure(StoreFailure::none);
    return true;
  }
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    lockedUntil_.store((Clock::now() + std::chrono::milliseconds(kBusyMs)).time_since_epoch().count(),
                       std::memory_order_relaxed);
  }
  setFailure(failureOf(rc));
  logLimited(LogLevel::error, "failed score writes", std::string("storing a score failed: ") + sqlite3_errstr(rc));
  return false;
}

bool SqliteStore::insertAll(const Batches& next, std::int64_t* stored, std::string* error) {
  std::lock_guard lock(writer_.mutex);
  sqlite3* db = writer_.db;
  sqlite3_busy_timeout(db, 5000);
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    *stored = 0;
    return false;
  };
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));
  *stored = 0;
  sqlite3_stmt* stmt = writer_.insert;
  std::optional<std::vector<ScoreEntry>> batch;
  for (batch = next(); batch && !batch->empty(); batch = next()) {
    for (const auto& entry : *batch) {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
      const bool bound = bindText(stmt, 1, entry.name) && sqlite3_bind_int64(stmt, 2, entry.score) == SQLITE_OK &&
                         bindText(stmt, 3, entry.deviceName) && bindText(stmt, 4, entry.resolution) &&
                         sqlite3_bind_int64(stmt, 5, entry.createdAt) == SQLITE_OK;
      const int rc = bound ? sqlite3_step(stmt) : SQLITE_MISUSE;
      sqlite3_reset(stmt);
      if (rc != SQLITE_DONE) return fail(sqlite3_errstr(rc));
      ++*stored;
    }
  }
  if (!batch) return fail("the source failed");
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));
  return true;
}

bool SqliteStore::remove(std::int64_t id) {
  // The operator's call, while uploads go on: it may wait for the writer as long as it takes.
  std::lock_guard lock(writer_.mutex);
  sqlite3_busy_timeout(writer_.db, 5000);
  sqlite3_stmt* stmt = writer_.remove;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  const int rc = sqlite3_bind_int64(stmt, 1, id) == SQLITE_OK ? sqlite3_step(stmt) : SQLITE_MISUSE;
  sqlite3_reset(stmt);
  setFailure(rc == SQLITE_DONE ? StoreFailure::none : failureOf(rc));
  if (rc != SQLITE_DONE) logLine(LogLevel::error, std::string("removing a score failed: ") + sqlite3_errstr(rc));
  return rc == SQLITE_DONE;
}

std::optional<std::vector<ScoreEntry>> SqliteStore::best(std::int64_t since, int limit) {
  std::lock_guard lock(read_->mutex);
  sqlite3_stmt* stmt = read_->best;
  sqlite3_reset(stmt);
  sqlite3_bind_int64(stmt, 1, since);
  sqlite3_bind_int(stmt, 2, limit);
  std::vector<ScoreEntry> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.push_back(readListRow(stmt));
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    setFailure(failureOf(rc));
    logLimited(LogLevel::error, "failed score reads", std::string("reading scores failed: ") + sqlite3_errstr(rc));
    return std::nullopt;
  }
  setFailure(StoreFailure::none);
  return rows;
}

std::optional<std::int64_t> SqliteStore::count() {
  std::lock_guard lock(read_->mutex);
  sqlite3_reset(read_->count);
  std::optional<std::int64_t> result;
  if (sqlite3_step(read_->count) == SQLITE_ROW) result = sqlite3_column_int64(read_->count, 0);
  sqlite3_reset(read_->count);
  return result;
}

bool SqliteStore::insertVerified(const std::string& board, const ScoreEntry& entry, const std::string& digest,
                                 std::int64_t* id, bool* fresh) {
  // Verified runs come one at a time from the replay workers, never on a request's thread:
  // they may wait for the writer.
  std::lock_guard lock(writer_.mutex);
  sqlite3* db = writer_.db;
  sqlite3_busy_timeout(db, 2000);
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  bool known = false;
  std::int64_t row = 0;
  if (rc == SQLITE_OK) {
    sqlite3_stmt* find = writer_.findDigest;
    sqlite3_reset(find);
    rc = bindText(find, 1, digest) ? sqlite3_step(find) : SQLITE_MISUSE;
    if (rc == SQLITE_ROW) {
      known = true;
      row = sqlite3_column_int64(find, 0);
      rc = SQLITE_DONE;
    }
    sqlite3_reset(find);
  }
  if (rc == SQLITE_DONE && !known) {
    sqlite3_stmt* stmt = board.empty() ? writer_.insert : writer_.insertDaily;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const int at = board.empty() ? 1 : 2;  // the daily row begins with its day
    const bool bound = (board.empty() || bindText(stmt, 1, board)) && bindText(stmt, at, entry.name) &&
                       sqlite3_bind_int64(stmt, at + 1, entry.score) == SQLITE_OK &&
                       bindText(stmt, at + 2, entry.deviceName) && bindText(stmt, at + 3, entry.resolution) &&
                       sqlite3_bind_int64(stmt, at + 4, entry.createdAt) == SQLITE_OK &&
                       (board.empty() || bindText(stmt, 7, digest));
    rc = bound ? sqlite3_step(stmt) : SQLITE_MISUSE;
    sqlite3_reset(stmt);
    row = sqlite3_last_insert_rowid(db);
    if (rc == SQLITE_DONE) {
      sqlite3_stmt* note = writer_.noteDigest;
      sqlite3_reset(note);
      rc = bindText(note, 1, digest) && bindText(note, 2, board) && sqlite3_bind_int64(note, 3, row) == SQLITE_OK
               ? sqlite3_step(note)
               : SQLITE_MISUSE;
      sqlite3_reset(note);
    }
  }
  if (rc == SQLITE_DONE)
    rc =
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? SQLITE_DONE : sqlite3_extended_errcode(db);
  if (rc != SQLITE_DONE) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyMs);
  setFailure(rc == SQLITE_DONE ? StoreFailure::none : failureOf(rc));
  if (rc != SQLITE_DONE) {
    logLimited(LogLevel::error, "failed score writes",
               std::string("storing a verified run failed: ") + sqlite3_errstr(rc));
    return false;
  }
  if (id != nullptr) *id = row;
  if (fresh != nullptr) *fresh = !known;
  return true;
}

std::optional<std::vector<ScoreEntry>> SqliteStore::bestDaily(const std::string& day, int limit) {
  std::lock_guard lock(read_->mutex);
  sqlite3_stmt* stmt = read_->bestDaily;
  sqlite3_reset(stmt);
  bindText(stmt, 1, day);
  sqlite3_bind_int(stmt, 2, limit);
  std::vector<ScoreEntry> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.push_back(readListRow(stmt));
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) {
    setFailure(failureOf(rc));
    logLimited(LogLevel::error, "failed score reads",
               std::string("reading a daily board failed: ") + sqlite3_errstr(rc));
    return std::nullopt;
  }
  setFailure(StoreFailure::none);
  return rows;
}

std::optional<std::string> SqliteStore::dailyDigest(std::int64_t id) {
  std::lock_guard lock(read_->mutex);
  sqlite3_stmt* stmt = read_->dailyDigest;
  sqlite3_reset(stmt);
  sqlite3_bind_int64(stmt, 1, id);
  const int rc = sqlite3_step(stmt);
  std::optional<std::string> digest;
  if (rc == SQLITE_ROW) digest = columnText(stmt, 0);
  if (rc == SQLITE_DONE) digest = "";
  sqlite3_reset(stmt);
  setFailure(digest ? StoreFailure::none : failureOf(rc));
  return digest;
}

bool SqliteStore::removeDaily(std::int64_t id) {
  std::lock_guard lock(writer_.mutex);
  sqlite3_busy_timeout(writer_.db, 5000);
  sqlite3_stmt* stmt = writer_.removeDaily;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  const int rc = sqlite3_bind_int64(stmt, 1, id) == SQLITE_OK ? sqlite3_step(stmt) : SQLITE_MISUSE;
  sqlite3_reset(stmt);
  setFailure(rc == SQLITE_DONE ? StoreFailure::none : failureOf(rc));
  if (rc != SQLITE_DONE) logLine(LogLevel::error, std::string("removing a daily run failed: ") + sqlite3_errstr(rc));
  return rc == SQLITE_DONE;
}

std::optional<std::vector<std::pair<std::int64_t, ScoreEntry>>> SqliteStore::page(std::int64_t afterId, int limit) {
  std::lock_guard lock(read_->mutex);
  sqlite3_stmt* stmt = read_->page;
  sqlite3_reset(stmt);
  sqlite3_bind_int64(stmt, 1, afterId);
  sqlite3_bind_int(stmt, 2, limit);
  std::vector<std::pair<std::int64_t, ScoreEntry>> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    rows.emplace_back(sqlite3_column_int64(stmt, 0), readRow(stmt, 1));
    rows.back().second.id = rows.back().first;
  }
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) return std::nullopt;
  return rows;
}

bool SqliteStore::healthy() {
  std::lock_guard lock(read_->mutex);
  sqlite3_reset(read_->ping);
  const bool ok = sqlite3_step(read_->ping) == SQLITE_ROW;
  sqlite3_reset(read_->ping);
  return ok;
}

int SqliteStore::schemaVersion() {
  std::lock_guard lock(read_->mutex);
  sqlite3_reset(read_->version);
  int version = 0;
  if (sqlite3_step(read_->version) == SQLITE_ROW) version = sqlite3_column_int(read_->version, 0);
  sqlite3_reset(read_->version);
  return version;
}

std::unique_ptr<ScoreStore> openSqliteStore(const std::string& path, std::string* error) {
  return SqliteStore::open(path, error);
}

}  // namespace reefbite::server
