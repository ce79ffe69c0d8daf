#include "server/lib/score_store.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/lib/log.h"

namespace reefbite::server {

namespace {

constexpr const char* kSchema = R"sql(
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
)sql";

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = sqlite3_column_text(stmt, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

bool bindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace

// Copies the write-ahead log back into the database on a thread and connection of its own.
// Left to SQLite, the checkpoint (and its fsync) runs inside whichever upload happens to
// fill the log, while every other upload waits for the lock behind it.
struct ScoreStore::Checkpointer {
  static constexpr int kPagesBeforeEarlyRun = 1000;

  sqlite3* db = nullptr;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  bool due = false;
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
      lock.lock();
    }
  }

  // Called by SQLite after each commit on the main connection, with the log's size in pages.
  static int onCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kPagesBeforeEarlyRun) {
      auto* c = static_cast<Checkpointer*>(self);
      {
        std::lock_guard lock(c->mutex);
        c->due = true;
      }
      c->wake.notify_one();
    }
    return SQLITE_OK;
  }
};

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& path, std::string* error) {
  std::unique_ptr<ScoreStore> store(new ScoreStore());
  const int rc = sqlite3_open_v2(path.c_str(), &store->db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = "cannot open database " + path + ": " + (store->db_ ? sqlite3_errmsg(store->db_) : sqlite3_errstr(rc));
    return nullptr;
  }
  sqlite3_busy_timeout(store->db_, 5000);
  // WAL keeps readers of another process (a backup, the sqlite3 shell) from blocking uploads;
  // NORMAL sync is durable across a crash of this program, which is what matters here.
  char* message = nullptr;
  const std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + kSchema;
  if (sqlite3_exec(store->db_, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = std::string("cannot set up database ") + path + ": " + (message ? message : "unknown error");
    sqlite3_free(message);
    return nullptr;
  }
  if (!store->prepare(error)) return nullptr;

  // A file database gets its checkpoints off the request path; ":memory:" has no log.
  if (path != ":memory:" && !path.empty()) {
    auto checkpointer = std::make_unique<Checkpointer>();
    // A connection only takes up the log once it has read the database, and until then its
    // checkpoints do nothing.
    if (sqlite3_open_v2(path.c_str(), &checkpointer->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(checkpointer->db, 5000) == SQLITE_OK &&
        sqlite3_exec(checkpointer->db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK) {
      // Replaces SQLite's own automatic checkpoint, which is a hook of the same kind.
      sqlite3_wal_hook(store->db_, &Checkpointer::onCommit, checkpointer.get());
      checkpointer->thread = std::thread([c = checkpointer.get()] { c->run(); });
      store->checkpointer_ = std::move(checkpointer);
    } else {
      logLine(LogLevel::warning, "no background checkpoints: " + std::string(sqlite3_errmsg(checkpointer->db)));
    }
  }
  return store;
}

bool ScoreStore::prepare(std::string* error) {
  const auto one = [&](const char* sql, sqlite3_stmt** stmt) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) == SQLITE_OK) return true;
    if (error) *error = std::string("cannot prepare statement: ") + sqlite3_errmsg(db_);
    return false;
  };
  return one("INSERT INTO scores (name, score, device_name, resolution, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
             &insert_) &&
         one("SELECT name, score, device_name, resolution, created_at FROM scores "
             "WHERE created_at >= ?1 ORDER BY score DESC, id ASC LIMIT ?2",
             &best_) &&
         one("SELECT COUNT(*) FROM scores", &count_);
}

ScoreStore::~ScoreStore() {
  // The checkpoint connection goes first, so closing the main one (the last) folds the log
  // back into the database and removes it.
  if (checkpointer_) sqlite3_wal_hook(db_, nullptr, nullptr);
  checkpointer_.reset();
  sqlite3_finalize(insert_);
  sqlite3_finalize(best_);
  sqlite3_finalize(count_);
  sqlite3_close_v2(db_);
}

bool ScoreStore::insert(const ScoreEntry& entry) {
  sqlite3_reset(insert_);
  sqlite3_clear_bindings(insert_);
  const bool bound = bindText(insert_, 1, entry.name) && sqlite3_bind_int64(insert_, 2, entry.score) == SQLITE_OK &&
                     bindText(insert_, 3, entry.deviceName) && bindText(insert_, 4, entry.resolution) &&
                     sqlite3_bind_int64(insert_, 5, entry.createdAt) == SQLITE_OK;
  const bool ok = bound && sqlite3_step(insert_) == SQLITE_DONE;
  if (!ok) logLine(LogLevel::error, std::string("storing a score failed: ") + sqlite3_errmsg(db_));
  sqlite3_reset(insert_);
  return ok;
}

std::optional<std::vector<ScoreEntry>> ScoreStore::best(std::int64_t since, int limit) {
  sqlite3_reset(best_);
  sqlite3_bind_int64(best_, 1, since);
  sqlite3_bind_int(best_, 2, limit);
  std::vector<ScoreEntry> rows;
  int rc;
  while ((rc = sqlite3_step(best_)) == SQLITE_ROW) {
    ScoreEntry row;
    row.name = columnText(best_, 0);
    row.score = sqlite3_column_int64(best_, 1);
    row.deviceName = columnText(best_, 2);
    row.resolution = columnText(best_, 3);
    row.createdAt = sqlite3_column_int64(best_, 4);
    rows.push_back(std::move(row));
  }
  sqlite3_reset(best_);
  if (rc != SQLITE_DONE) {
    logLine(LogLevel::error, std::string("reading scores failed: ") + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  return rows;
}

std::optional<std::int64_t> ScoreStore::count() {
  sqlite3_reset(count_);
  std::optional<std::int64_t> result;
  if (sqlite3_step(count_) == SQLITE_ROW) result = sqlite3_column_int64(count_, 0);
  sqlite3_reset(count_);
  return result;
}

}  // namespace reefbite::server
