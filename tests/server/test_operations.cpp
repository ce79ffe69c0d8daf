// SPDX-License-Identifier: GPL-3.0-or-later
// The server as an operator runs it: several processes on one PostgreSQL, a store that is
// locked or goes away, /healthz and /metrics.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/log.h"
#include "server/lib/score_server.h"
#include "temp_postgres.h"

using namespace reefbite::server;
using reefbite::test::TempPostgres;
namespace fs = std::filesystem;

namespace {

// Runs ScoreServer instances inside the test process and checks over real HTTP what a client sees
// when the store is shared, stopped, frozen or locked, and what /metrics counts. startOn pairs a
// started server with one client, uploadTarget builds the upload request, and Running reduces each
// reply to a status or a body. The PostgreSQL tests share one TempPostgres, so a test that stops
// or freezes it has to bring it back before the next one begins. Lists are matched by their
// opening "name#score#" alone.
const std::string kAll = "/api/brinovo/getscore.php";
const std::string kToday = "/api/brinovo/getscore2.php";

// The name goes into the query as it stands, and the clients here have URL encoding off, so pass
// names without characters such as & or +.
std::string uploadTarget(const std::string& name, int score) {
  return "/api/brinovo/sendscore.php?username=" + name + "&score=" + std::to_string(score) +
         "&devicename=d&resolution=1x1";
}

// Members are destroyed in reverse order, so the client goes before the server it talks to.
struct Running {
  std::unique_ptr<ScoreServer> server;
  std::unique_ptr<httplib::Client> client;
  // Gives -1 when no reply came at all, such as a refused connection or a read timeout, so no HTTP
  // status can match it.
  int status(const std::string& target) {
    const auto res = client->Get(target);
    return res ? res->status : -1;
  }
  // An error comes back as "<503>" and no reply as "<-1>", which keeps both apart from an empty
  // list, a 200 whose body is "".
  std::string body(const std::string& target) {
    const auto res = client->Get(target);
    return res && res->status == 200 ? res->body : "<" + std::to_string(res ? res->status : -1) + ">";
  }
};

Running startOn(const std::string& db, int cacheMs = 300, int threads = 2) {
  setLogQuiet(true);
  ServerOptions options;
  options.dbPath = db;
  options.config.uploadPerMinute = 0;
  options.config.requireVerified = false;  // score-only uploads listed, as these tests read them
  options.cacheMs = cacheMs;
  options.threads = threads;
  Running r;
  r.server = std::make_unique<ScoreServer>(std::move(options));
  std::string error;
  // EXPECT rather than ASSERT: the fatal form returns without a value, which a function returning
  // Running cannot do.
  EXPECT_TRUE(r.server->start(&error)) << error;
  r.client = std::make_unique<httplib::Client>("127.0.0.1", r.server->port());
  r.client->set_url_encode(false);
  // Five seconds suits quick replies; tests that expect a slower 503 raise it, or they would see
  // -1 instead.
  r.client->set_read_timeout(5);
  return r;
}

TEST(SharedStore, TwoServersOnOnePostgresShowEachOthersUploadsWithinTheCacheLifetime) {
  auto* pg = TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << TempPostgres::why();
  const std::string db = pg->createDatabase();
  Running a = startOn(db), b = startOn(db);
  // This read has to come before the upload. Otherwise b's first read could fetch the new row from
  // the store and prove nothing about an old list expiring.
  EXPECT_EQ(b.body(kAll), "");  // b keeps the empty list now
  ASSERT_EQ(a.status(uploadTarget("Ann", 300)), 200);
  // rfind with position 0 can match only at the start, so this is a "starts with" test and Ann has
  // to be the first row.
  EXPECT_EQ(a.body(kAll).rfind("Ann#300#", 0), 0u) << "its own upload at once";
  const auto begin = std::chrono::steady_clock::now();
  std::string seen;
  // Gives up after 3 s, well past the 800 ms allowed below. A list b kept at 0 ms expires at 300
  // ms, so polling every 20 ms should see the row soon after that.
  while (seen.empty() && std::chrono::steady_clock::now() - begin < std::chrono::seconds(3)) {
    const std::string list = b.body(kAll);
    if (list.rfind("Ann#300#", 0) == 0) seen = list;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_FALSE(seen.empty()) << "the other server never showed it";
  EXPECT_LT(waited, std::chrono::milliseconds(800)) << "within the cache lifetime (300 ms) and a little";
  ASSERT_EQ(b.status(uploadTarget("Bob", 500)), 200);
  // Longer than the 300 ms lifetime, so a list kept before Bob's upload has expired on both
  // servers.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  for (const auto& path : {kAll, kToday}) EXPECT_EQ(a.body(path), b.body(path)) << "the same lists everywhere";
}

TEST(SharedStore, APostgresThatGoesAwayGives503AndHealthzSaysSoUntilItIsBack) {
  auto* pg = TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << TempPostgres::why();
  Running r = startOn(pg->createDatabase(), 100);
  ASSERT_EQ(r.status(uploadTarget("Kept", 7)), 200);
  // Besides checking the row, this read gives the server a list to keep for the outage.
  ASSERT_EQ(r.body(kAll).rfind("Kept#7#", 0), 0u);
  ASSERT_EQ(r.status("/healthz"), 200);
  // From here until the database is started again the checks are EXPECT, since a fatal one would
  // return and leave it down for the tests that follow.
  ASSERT_TRUE(pg->stop());
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(r.status(uploadTarget("Lost", 8)), 503);
  EXPECT_EQ(r.status("/healthz"), 503);
  // Past this server's 100 ms lifetime, so the read below is answered from an expired list, not a
  // fresh one.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(r.body(kAll).rfind("Kept#7#", 0), 0u) << "the kept list is still answered";
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
  ASSERT_TRUE(pg->start());
  bool back = false;
  // Reconnecting may take a few tries: up to 40 uploads with 100 ms between them, about 4 s of
  // pauses.
  for (int i = 0; i < 40 && !back; ++i) {
    back = r.status(uploadTarget("Back", 9)) == 200;
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(back) << "recovered without a restart";
  EXPECT_EQ(r.status("/healthz"), 200);
}

// A database that stops answering without closing its connections (a frozen machine, a
// partition): a call must give up on its own rather than hold a thread until it answers.
TEST(SharedStore, APostgresThatHangsGives503WithinTheStatementTimeOut) {
  auto* pg = TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << TempPostgres::why();
  Running r = startOn(pg->createDatabase(), 100);
  // Above the 9 s limit checked below, so a late 503 is still received and timed rather than
  // turned into -1 by the client.
  r.client->set_read_timeout(15);
  ASSERT_EQ(r.status(uploadTarget("Kept", 7)), 200);
  const auto frozen = pg->processes();
  ASSERT_FALSE(frozen.empty());
  // Thaws the database on every way out, a failed ASSERT included. It is declared after r and so
  // runs before the server is destroyed, and frozen has to outlive it because only a reference is
  // held. A second SIGCONT to a running process does no harm.
  struct Thaw {
    const std::vector<pid_t>& pids;
    ~Thaw() {
      for (pid_t pid : pids) kill(pid, SIGCONT);
    }
  } thaw{frozen};
  // SIGSTOP cannot be caught and leaves the sockets open, so the server meets silence rather than
  // a closed connection.
  for (pid_t pid : frozen) kill(pid, SIGSTOP);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(r.status(uploadTarget("Stuck", 8)), 503);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(9));
  for (pid_t pid : frozen) kill(pid, SIGCONT);
  bool back = false;
  for (int i = 0; i < 60 && !back; ++i) {
    back = r.status(uploadTarget("Back", 9)) == 200;
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(back) << "recovered without a restart";
}

// A frozen database must hold neither list reads (answered from the kept lists) nor health
// checks (answered from the last probe), and /healthz must turn 503 while it stays frozen.
TEST(SharedStore, AFrozenPostgresHoldsNeitherListReadsNorHealthChecks) {
  auto* pg = TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << TempPostgres::why();
  Running r = startOn(pg->createDatabase(), 100, 4);
  r.client->set_read_timeout(15);
  ASSERT_EQ(r.status(uploadTarget("Kept", 7)), 200);
  // Both lists are read before the freeze so that each has a kept copy to answer from.
  for (const auto& path : {kAll, kToday}) ASSERT_EQ(r.body(path).rfind("Kept#7#", 0), 0u);
  const auto frozen = pg->processes();
  ASSERT_FALSE(frozen.empty());
  struct Thaw {
    const std::vector<pid_t>& pids;
    ~Thaw() {
      for (pid_t pid : pids) kill(pid, SIGCONT);
    }
  } thaw{frozen};
  for (pid_t pid : frozen) kill(pid, SIGSTOP);
  double slowest = 0;
  bool saidDown = false;
  const auto begin = std::chrono::steady_clock::now();
  // Runs for 35 times the 100 ms lifetime, so nearly all these reads find their list expired.
  while (std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(3500)) {
    for (const auto& path : {kAll, kToday, std::string("/healthz")}) {
      const auto asked = std::chrono::steady_clock::now();
      const std::string body = r.body(path);
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
      if (path == "/healthz") {
        // Latched, because the first checks may still report the last probe from before the
        // freeze; one 503 during the loop is enough.
        saidDown = saidDown || body == "<503>";
      } else {
        EXPECT_EQ(body.rfind("Kept#7#", 0), 0u) << path << ": the kept list";
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_LT(slowest, 1.5) << "seconds for the slowest read or health check";
  EXPECT_TRUE(saidDown) << "/healthz reports the stuck store";
  for (pid_t pid : frozen) kill(pid, SIGCONT);
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    back = r.status("/healthz") == 200;
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(back) << "healthy again once it thaws";
}

TEST(Operations, ALockedSqliteFailsUploadsFastWhileListsAnswer) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("reefbite-ops-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string db = (dir / "scores.db").string();
  {
    // The enclosing block ends the server, and with it its use of the database file, before the
    // folder is removed.
    Running r = startOn(db);
    ASSERT_EQ(r.status(uploadTarget("Ann", 3)), 200);
    EXPECT_EQ(r.body(kAll).rfind("Ann#3#", 0), 0u);
    sqlite3* outside = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &outside), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for its first statement.
    ASSERT_EQ(sqlite3_exec(outside, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto begin = std::chrono::steady_clock::now();
    // Asked through the client directly because status() would drop the Retry-After header.
    const auto res = r.client->Get(uploadTarget("Bob", 4));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(350));  // past the cache lifetime
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.body(kAll).rfind("Ann#3#", 0), 0u);
    // A locked file does not count as a store that is down, unlike the stopped PostgreSQL above.
    EXPECT_EQ(r.status("/healthz"), 200);
    sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(outside);
    EXPECT_EQ(r.status(uploadTarget("Bob", 4)), 200);
  }
  fs::remove_all(dir);
}

// Uploads queue for the one writing connection: while the file is locked from outside, each
// must still give up within its own wait, not one wait per upload ahead of it, or every
// event thread (and the list reads it serves) is held for seconds.
TEST(Operations, UploadsAtOnceOnALockedSqliteEachFailFast) {
  const fs::path dir = fs::temp_directory_path() / ("reefbite-ops-lock-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string db = (dir / "scores.db").string();
  {
    constexpr int kUploads = 8;
    // One thread more than there are uploads, so they can all be in progress together and queue at
    // the store, not for a thread.
    Running r = startOn(db, 300, kUploads + 1);
    ASSERT_EQ(r.status(uploadTarget("Ann", 3)), 200);
    sqlite3* outside = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &outside), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outside, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::vector<std::thread> uploaders;
    // Sized before the threads start and never resized; each thread writes only its own element,
    // so no lock is needed and join makes the results visible.
    std::vector<int> statuses(kUploads, 0);
    std::vector<double> seconds(kUploads, 0);
    for (int i = 0; i < kUploads; ++i) {
      // i is captured by value, since the loop changes it while the threads run.
      uploaders.emplace_back([&, i] {
        httplib::Client client("127.0.0.1", r.server->port());
        client.set_url_encode(false);
        client.set_read_timeout(10);
        const auto begin = std::chrono::steady_clock::now();
        const auto res = client.Get(uploadTarget("U" + std::to_string(i), 5));
        seconds[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        statuses[i] = res ? res->status : -1;
      });
    }
    // Joined before the rollback, so the file stays locked until the last reply is in; released
    // earlier, a late upload could succeed.
    for (auto& t : uploaders) t.join();
    sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(outside);
    for (int i = 0; i < kUploads; ++i) {
      EXPECT_EQ(statuses[i], 503) << "upload " << i;
      // If the waits added up, even 0.2 s each would make the eighth upload take 1.6 s.
      EXPECT_LT(seconds[i], 0.8) << "upload " << i << " held its thread";
    }
  }
  fs::remove_all(dir);
}

TEST(Operations, MetricsCountRequestsLatencyAndRefusals) {
  Running r = startOn(":memory:");
  // The first read queries the store and the next two find the kept list, which gives the 1 query
  // and 2 cache hits expected below. No list is read after the upload, so neither count moves
  // again.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(r.status(kAll), 200);
  // Unknown paths are counted together under "other", not under the path the client sent.
  ASSERT_EQ(r.status("/no/such"), 404);
  ASSERT_EQ(r.status(uploadTarget("Ann", 1)), 200);
  // A request is counted once its reply is out, which the client may see a moment before.
  std::string text;
  for (int i = 0; i < 50 && text.find("sendscore.php\",status=\"200\"} 1") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto res = r.client->Get("/metrics");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    text = res->body;
  }
  // Entries that end in a space check only that the metric is there, as its value differs from run
  // to run.
  for (const char* expected : {"reefbite_requests_total{path=\"/api/brinovo/getscore.php\",status=\"200\"} 3",
                               "reefbite_requests_total{path=\"other\",status=\"404\"} 1",
                               "reefbite_requests_total{path=\"/api/brinovo/sendscore.php\",status=\"200\"} 1",
                               "reefbite_request_seconds_bucket{le=\"+Inf\"} ", "reefbite_open_connections ",
                               "reefbite_refused_total{limit=\"per_address\"} 0", "reefbite_list_queries_total 1",
                               "reefbite_list_cache_hits_total 2", "reefbite_uploads_stored_total 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(r.body("/healthz"), "ok\n");
}

}  // namespace
