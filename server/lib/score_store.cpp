#include "server/lib/score_store.h"

namespace reefbite::server {

namespace {
thread_local StoreFailure failureOnThisThread = StoreFailure::none;
}  // namespace

StoreFailure ScoreStore::lastFailure() { return failureOnThisThread; }
void ScoreStore::setFailure(StoreFailure failure) { failureOnThisThread = failure; }

bool ScoreStore::isPostgresUrl(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& location, std::string* error,
                                             const std::string& password) {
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
  std::int64_t after = 0, copied = 0;
  for (;;) {
    const auto page = from.page(after, 1000);
    if (!page) {
      if (error) *error = "reading the source store failed after " + std::to_string(copied) + " scores";
      return std::nullopt;
    }
    if (page->empty()) return copied;
    for (const auto& [id, entry] : *page) {
      if (!to.insert(entry)) {
        if (error) *error = "writing the target store failed after " + std::to_string(copied) + " scores";
        return std::nullopt;
      }
      after = id;
      ++copied;
    }
  }
}

}  // namespace reefbite::server
