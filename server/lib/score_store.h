#pragma once
// The uploaded scores, in SQLite. Every statement is prepared once with bound parameters, so
// nothing a player sends is ever part of SQL text. Not thread-safe: the server serialises
// calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace reefbite::server {

struct ScoreEntry {
  std::string name;
  std::int64_t score = 0;
  std::string deviceName;
  std::string resolution;
  std::int64_t createdAt = 0;  // unix seconds, UTC
};

class ScoreStore {
 public:
  // Opens (creating when missing) the database at path; ":memory:" keeps it in memory.
  static std::unique_ptr<ScoreStore> open(const std::string& path, std::string* error);
  ~ScoreStore();
  ScoreStore(const ScoreStore&) = delete;
  ScoreStore& operator=(const ScoreStore&) = delete;

  bool insert(const ScoreEntry& entry);
  // The best `limit` scores uploaded at or after `since`, best first; equal scores in the
  // order they arrived. nullopt on a database error.
  std::optional<std::vector<ScoreEntry>> best(std::int64_t since, int limit);
  std::optional<std::int64_t> count();

 private:
  ScoreStore() = default;
  bool prepare(std::string* error);
  struct Checkpointer;

  std::unique_ptr<Checkpointer> checkpointer_;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* best_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
};

}  // namespace reefbite::server
