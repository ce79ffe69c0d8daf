// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/score_store.h"

namespace reefbite::server {

namespace {
// Chooses a store from its location, keeps the reason for the last failure, and copies one store
// into another through the ScoreStore interface alone. The reason is kept per thread, so a caller
// must ask for it on the thread that made the failing call.
thread_local StoreFailure failureOnThisThread = StoreFailure::none;
}  // namespace

StoreFailure ScoreStore::lastFailure() { return failureOnThisThread; }
void ScoreStore::setFailure(StoreFailure failure) { failureOnThisThread = failure; }

bool ScoreStore::isPostgresUrl(const std::string& location) {
  // rfind with position 0 can match only at the start, so it tests a prefix, case-sensitively.
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& location, std::string* error,
                                             const std::string& password) {
  // Anything without a PostgreSQL prefix is taken as a SQLite path, and the password is then
  // ignored.
  return isPostgresUrl(location) ? openPostgresStore(location, error, password) : openSqliteStore(location, error);
}

std::optional<std::int64_t> copyScores(ScoreStore& from, ScoreStore& to, std::string* error) {
  const auto already = to.count();
  if (!already) {
    if (error) *error = "cannot count the scores of the target store";
    return std::nullopt;
  }
  if (*already != 0) {
    if (error)
      *error = "the target store already holds " + std::to_string(*already) + " scores; copy into an empty one";
    return std::nullopt;
  }
  // One transaction in the target, so a copy that fails or is killed leaves it empty, and it
  // can simply be run again.
  std::int64_t after = 0, copied = 0;
  // insertAll returns false for a failed read and a failed write alike; this flag tells them
  // apart.
  bool readFailed = false;
  const auto next = [&]() -> std::optional<std::vector<ScoreEntry>> {
    const auto page = from.page(after, 1000);
    if (!page) {
      readFailed = true;
      return std::nullopt;
    }
    std::vector<ScoreEntry> batch;
    batch.reserve(page->size());
    for (const auto& [id, entry] : *page) {
      batch.push_back(entry);
      // With ids 1 to 2500, the pages end at 1000, 2000 and 2500; the fourth is empty, which ends
      // insertAll.
      after = id;
    }
    return batch;
  };
  std::string why;
  if (!to.insertAll(next, &copied, &why)) {
    if (error) {
      *error = readFailed ? "reading the source store failed; nothing was copied"
                          : "writing the target store failed (" + why + "); nothing was copied";
    }
    return std::nullopt;
  }
  return copied;
}

}  // namespace reefbite::server
