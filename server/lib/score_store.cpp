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

std::unique_ptr<ScoreStore> ScoreStore::open(const std::string& location, std::string* error) {
  return isPostgresUrl(location) ? openPostgresStore(location, error) : openSqliteStore(location, error);
}

}  // namespace reefbite::server
