// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the uploaded scores live: one interface, two stores.
//   - SQLite (a file path, or ":memory:"): the default, for one server process.
//   - PostgreSQL ("postgresql://..." or "postgres://..."): shared by any number of server
//     processes on any number of machines.
// Every statement that carries a value is prepared once with bound parameters, so nothing a
// player sends is ever part of SQL text. Both stores are safe to call from several threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reefbite::server {

struct ScoreEntry {
  std::string name;
  std::int64_t score = 0;
  std::string deviceName;
  std::string resolution;
  std::int64_t createdAt = 0;  // unix seconds, UTC
  std::int64_t id = 0;         // the store's row id, in arrival order (0: not stored yet)
};

// Why the last call on this thread failed.
enum class StoreFailure {
  none,
  unavailable,  // busy, locked or unreachable: worth trying again shortly (503)
  broken,       // anything else (500)
};

class ScoreStore {
 public:
  // Opens (creating or migrating the schema) the store a --db value names.
  // password: for a PostgreSQL database, used instead of one in the URL (which every local
  // user can read through ps); empty: the URL's, or libpq's own PGPASSWORD / PGPASSFILE.
  static std::unique_ptr<ScoreStore> open(const std::string& location, std::string* error,
                                          const std::string& password = {});
  static bool isPostgresUrl(const std::string& location);
  virtual ~ScoreStore() = default;
  ScoreStore(const ScoreStore&) = delete;
  ScoreStore& operator=(const ScoreStore&) = delete;

  // Stores a score; its new row id goes to *id when given.
  virtual bool insert(const ScoreEntry& entry, std::int64_t* id = nullptr) = 0;
  // Stores every batch `next` hands out (an empty one ends it, nullopt fails it) in one
  // transaction: all of them or, on any failure or a kill, none. *stored counts them.
  using Batches = std::function<std::optional<std::vector<ScoreEntry>>()>;
  virtual bool insertAll(const Batches& next, std::int64_t* stored, std::string* error) = 0;
  // Takes a row off the lists for good (the operator's --remove, --reverify). True also
  // when there was no such row.
  virtual bool remove(std::int64_t id) = 0;
  // The best `limit` scores uploaded at or after `since`, best first; equal scores in the
  // order they arrived. nullopt on a failure.
  virtual std::optional<std::vector<ScoreEntry>> best(std::int64_t since, int limit) = 0;
  virtual std::optional<std::int64_t> count() = 0;

  // Today's Reef: one board per UTC date ("YYYY-MM-DD"), of verified runs only, in a table of
  // its own with ids of its own (the run ids the board serves). `digest` names the run's
  // kept record.
  bool insertDaily(const std::string& day, const ScoreEntry& entry, const std::string& digest, std::int64_t* id) {
    bool fresh = false;
    return insertVerified(day, entry, digest, id, &fresh);
  }
  // A verified run, listed once: its row (on the all-time lists for board "", else on the
  // board of that day) and its inputs' digest are stored in one transaction. When the digest
  // is there already (the same play listed before: through another process, or through this
  // one before a crash cut it short) nothing is stored, *id is the row it was listed as and
  // *fresh is false. A digest stays when its row is removed: a removed play cannot come back.
  virtual bool insertVerified(const std::string& board, const ScoreEntry& entry, const std::string& digest,
                              std::int64_t* id, bool* fresh) = 0;
  // The day's board: each player's best run (one row per name and device), best first;
  // equal scores in the order they arrived. Each row's id is its run id.
  virtual std::optional<std::vector<ScoreEntry>> bestDaily(const std::string& day, int limit) = 0;
  // The digest of a listed daily run, "" when no run has that id. nullopt on a failure.
  virtual std::optional<std::string> dailyDigest(std::int64_t id) = 0;
  // Takes a daily run off its board for good. True also when there was no such run.
  virtual bool removeDaily(std::int64_t id) = 0;
  // Every row in the order stored, `limit` at a time after row `afterId` (for --export).
  virtual std::optional<std::vector<std::pair<std::int64_t, ScoreEntry>>> page(std::int64_t afterId, int limit) = 0;
  // Whether the store answers a trivial query now.
  virtual bool healthy() = 0;
  // The schema version the store holds.
  virtual int schemaVersion() = 0;
  // Calls still waiting on the store at this moment (steady clock, ms) give up and fail as
  // unavailable, so a stop keeps its time bound. Stores whose calls are short ignore it.
  virtual void giveUpBy(std::int64_t /*steadyMs*/) {}
  // What the last failing call on this thread ran into.
  static StoreFailure lastFailure();

 protected:
  ScoreStore() = default;
  static void setFailure(StoreFailure failure);
};

// The schema version this build creates and reads.
inline constexpr int kSchemaVersion = 3;  // 2: the daily boards; 3: the listed runs' digests

// Copies every score of `from` into `to` in the order they arrived (so ties keep their order).
// `to` must hold no scores yet, so a copy run twice cannot double them. Returns how many were
// copied, or nullopt with a reason.
std::optional<std::int64_t> copyScores(ScoreStore& from, ScoreStore& to, std::string* error);

std::unique_ptr<ScoreStore> openSqliteStore(const std::string& path, std::string* error);
std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url, std::string* error,
                                              const std::string& password = {});

}  // namespace reefbite::server
