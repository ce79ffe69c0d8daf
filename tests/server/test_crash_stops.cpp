// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL that crash-stops under keep-alive uploads: every upload answered 200 must be
// in the database once it is back. The cluster here flushes its commits (fsync on), as a
// production one does, so what it committed survives the crash.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/log.h"
#include "server/lib/score_server.h"
#include "temp_postgres.h"

using namespace reefbite::server;
using reefbite::test::TempPostgres;

namespace {

std::set<std::string> storedNames(const std::string& url) {
  std::set<std::string> names;
  PGconn* conn = PQconnectdb(url.c_str());
  PGresult* r = PQexec(conn, "SELECT name FROM scores");
  for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) names.insert(PQgetvalue(r, i, 0));
  PQclear(r);
  PQfinish(conn);
  return names;
}

TEST(CrashStops, NoAcknowledgedUploadIsLostWhenTheDatabaseCrashStops) {
  auto* pg = TempPostgres::shared(/*durable=*/true);
  ASSERT_TRUE(pg->ok()) << TempPostgres::why();
  const std::string db = pg->createDatabase();
  ASSERT_FALSE(db.empty()) << TempPostgres::why();
  setLogQuiet(true);
  ServerOptions options;
  options.dbPath = db;
  options.config.uploadPerMinute = 0;
  options.threads = 8;
  ScoreServer server(std::move(options));
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;

  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::vector<std::vector<std::string>> acknowledged(8);
  std::vector<int> failed(8, 0);
  std::vector<std::thread> uploaders;
  for (int u = 0; u < 8; ++u) {
    uploaders.emplace_back([&, u] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_read_timeout(10);
      for (int n = 0; !done; ++n) {
        const std::string name = "u" + std::to_string(u) + "n" + std::to_string(n);
        const auto res = client.Get("/api/brinovo/sendscore.php?username=" + name + "&score=" + std::to_string(n) +
                                    "&devicename=d&resolution=1x1");
        if (res && res->status == 200) {
          acknowledged[static_cast<std::size_t>(u)].push_back(name);
          ++answered;
        } else {
          ++failed[static_cast<std::size_t>(u)];
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    });
  }
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(pg->crashStop()) << TempPostgres::why();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(pg->start()) << TempPostgres::why();
  }
  // Until uploads are stored again.
  const int before = answered;
  for (int i = 0; i < 300 && answered < before + 16; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  done = true;
  for (auto& t : uploaders) t.join();
  server.stop();

  const auto stored = storedNames(db);
  std::size_t total = 0, missing = 0;
  int refused = 0;
  for (int u = 0; u < 8; ++u) {
    for (const auto& name : acknowledged[static_cast<std::size_t>(u)]) missing += stored.count(name) ? 0 : 1;
    total += acknowledged[static_cast<std::size_t>(u)].size();
    refused += failed[static_cast<std::size_t>(u)];
  }
  EXPECT_GT(total, 0u);
  EXPECT_GT(refused, 0) << "the stops must have met uploads";
  EXPECT_EQ(missing, 0u) << "of " << total << " uploads answered 200 (" << refused << " refused)";
}

}  // namespace
