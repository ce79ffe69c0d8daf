// SPDX-License-Identifier: GPL-3.0-or-later
// Both stores, each for real: SQLite on a file and PostgreSQL on a server the test starts.
// Ordering, periods, literal text and the schema for both; checkpoints, locks and a server
// that goes away for the one each concerns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <thread>

#include "server/lib/log.h"
#include "temp_postgres.h"
#include "server/lib/score_store.h"

using namespace reefbite::server;
namespace fs = std::filesystem;

namespace {

// Each test gets a private folder and a path in it, opens a store through open(), and judges it by
// what the store's calls return or by what lies on disk. BothStores swaps the path for a
// PostgreSQL one before the test body runs, so the shared cases need no branches of their own.
// Tests on the plain fixture rely on one engine's behaviour: SQLite's log file and write lock, or
// a PostgreSQL server stopped and started under an open store. Stores must be closed before
// TearDown deletes the folder, which the local owners see to.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogQuiet(true);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test's name holds a slash, as in "TextIsStoredByteForByte/sqlite". Left in,
    // it would nest a folder, and TearDown would remove just the inner one.
    for (char& c : name) c = c == '/' ? '_' : c;
    dir = fs::temp_directory_path() / ("reefbite-store-test-" + std::to_string(getpid()) + "-" + name);
    fs::create_directories(dir);
    path = (dir / "scores.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // Opens another store on the same path at each call, so a test can hold two at once or reopen
  // after closing. A failure is recorded but does not stop the test, since gtest's fatal
  // assertions need a void function; callers check the pointer before using it.
  std::unique_ptr<ScoreStore> open() {
    std::string error;
    auto store = ScoreStore::open(path, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  fs::path dir;
  std::string path;
};

// The same cases for either store: the parameter says which.
class BothStores : public StoreTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The parameter is a C string, so it is wrapped in std::string to compare text and not
    // pointers. The base SetUp has to run first, because it assigns path and would overwrite the
    // database chosen here.
    if (std::string(GetParam()) == "postgresql") {
      auto* pg = reefbite::test::TempPostgres::shared();
      ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
      path = pg->createDatabase();
      ASSERT_FALSE(path.empty()) << reefbite::test::TempPostgres::why();
    }
  }
};

// The generator ends test names in "/sqlite" or "/postgresql" where gtest would otherwise put an
// index.
INSTANTIATE_TEST_SUITE_P(Stores, BothStores, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(BothStores, BestFirstTiesByArrivalWithinThePeriod) {
  auto store = open();
  ASSERT_TRUE(store);
  const ScoreEntry rows[] = {{"old", 999, "d", "1x1", 100},
                             {"a", 10, "d", "1x1", 200},
                             {"b", 30, "d", "1x1", 201},
                             {"c", 10, "d", "1x1", 202},
                             {"d", 20, "d", "1x1", 300}};
  for (const auto& row : rows) ASSERT_TRUE(store->insert(row));
  const auto names = [](const std::vector<ScoreEntry>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.name);
    return out;
  };
  // The period's start is inclusive: "a" at 200 stays and "old" at 100 drops out despite its 999.
  // "a" and "c" tie on 10, and "a" was inserted first.
  EXPECT_EQ(names(*store->best(200, 50)), (std::vector<std::string>{"b", "d", "a", "c"}));
  // The limit applies after sorting, so the three best remain, not the first three inserted.
  EXPECT_EQ(names(*store->best(0, 3)), (std::vector<std::string>{"old", "b", "d"}));
  // A period without scores gives an empty list, which is distinct from the null result of a
  // failed read.
  EXPECT_TRUE(store->best(301, 50)->empty());
  EXPECT_EQ(store->count(), 5);
}

TEST_P(BothStores, TextIsStoredByteForByte) {
  const std::string tricky = "x'); DROP TABLE scores;-- \"%_\\ \xC3\xA1";
  {
    // The inner scope closes this store before the next one opens, so the text read back comes
    // from storage and not from the writer's memory.
    auto store = open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->insert({tricky, 1, tricky, "1x1", 5}));
  }
  auto store = open();
  ASSERT_TRUE(store);
  const auto rows = store->best(0, 50);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].name, tricky);
  EXPECT_EQ((*rows)[0].deviceName, tricky);
  EXPECT_EQ((*rows)[0].createdAt, 5);
}

TEST_F(StoreTest, LogIsFoldedBackOnItsOwnThreadAndRemovedOnClose) {
  // Reads the raw file, because a query through SQLite would also see rows that are still only in
  // the log.
  const auto mainFileHolds = [&](const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
  };
  auto store = open();
  ASSERT_TRUE(store);
  // Far fewer pages than SQLite's own automatic checkpoint would wait for.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(store->insert({"marker" + std::to_string(i), i, "d", "1x1", i}));
  ASSERT_TRUE(fs::exists(path + "-wal"));
  bool folded = false;
  // Polls for up to 300 x 10 ms, about three seconds. The last row's marker is sought because
  // finding an early one would not show that the later pages had arrived.
  for (int i = 0; i < 300 && !folded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    folded = mainFileHolds("marker19");
  }
  EXPECT_TRUE(folded) << "the database file never received the logged pages";
  store.reset();
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_EQ(*open()->count(), 20);
}

TEST_P(BothStores, SchemaIsVersionedAndASecondOpenLeavesItAlone) {
  auto first = open();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->schemaVersion(), kSchemaVersion);
  ASSERT_TRUE(first->insert({"kept", 5, "d", "1x1", 1}));
  auto second = open();  // another server process starting on the same store
  ASSERT_TRUE(second);
  EXPECT_EQ(second->schemaVersion(), kSchemaVersion);
  // The row written through the first store, still open here, shows that the second open did not
  // recreate the table.
  EXPECT_EQ(second->count(), 1);
  EXPECT_TRUE(second->healthy());
}

// A store made by a server from before the day's boards (schema 1) gains them when opened,
// keeping its scores.
TEST_P(BothStores, AVersionOneStoreGainsTheDaysBoards) {
  const char* v1 =
      "CREATE TABLE schema_version (version INTEGER NOT NULL);"
      "CREATE TABLE scores (id BIGINT PRIMARY KEY, name TEXT NOT NULL, score BIGINT NOT NULL,"
      " device_name TEXT NOT NULL, resolution TEXT NOT NULL, created_at BIGINT NOT NULL);"
      "INSERT INTO schema_version (version) VALUES (1);"
      "INSERT INTO scores VALUES (1, 'old', 77, 'd', '1x1', 5);";
  if (std::string(GetParam()) == "postgresql") {
    PGconn* conn = PQconnectdb(path.c_str());
    PGresult* r = PQexec(conn, v1);
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  auto store = open();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->schemaVersion(), kSchemaVersion);
  EXPECT_EQ(store->count(), 1);
  std::int64_t id = 0;
  EXPECT_TRUE(store->insertDaily("2026-12-04", {"ana", 10, "d", "1x1", 6}, std::string(64, 'a'), &id));
  EXPECT_GT(id, 0);
  EXPECT_EQ(store->dailyDigest(id), std::string(64, 'a'));
  EXPECT_EQ(store->best(0, 10)->size(), 1u) << "a day's run is on no other list";
}

// A day's board: each player's best (a player is a name and a device), best first, ties in
// arrival order; other days' runs apart; removed runs gone, their digests with them.
TEST_P(BothStores, TheDaysBoardShowsEachPlayersBestRun) {
  auto store = open();
  ASSERT_TRUE(store);
  struct Run {
    const char* day;
    const char* name;
    std::int64_t score;
    const char* device;
  };
  const Run runs[] = {
      {"2026-12-04", "ana", 50, "pc"},  // 1: beaten by her own 80
      {"2026-12-04", "bo", 80, "pc"},   // 2
      {"2026-12-04", "ana", 80, "pc"},  // 3: ties bo, after him
      {"2026-12-04", "ana", 80, "pc"},  // 4: the same again: her first 80 counts
      {"2026-12-04", "ana", 30, "tv"},  // 5: another device, another player
      {"2026-12-05", "cy", 999, "pc"},  // 6: another day
      {"2026-12-04", "dee", 90, "pc"},  // 7: removed below
  };
  std::vector<std::int64_t> ids;
  for (const auto& r : runs) {
    std::int64_t id = 0;
    // Each its own play: the store lists one run per digest.
    const std::string digest = std::string(63, 'b') + static_cast<char>('0' + ids.size());
    ASSERT_TRUE(store->insertDaily(r.day, {r.name, r.score, r.device, "1x1", 1}, digest, &id));
    ids.push_back(id);
  }
  ASSERT_TRUE(store->removeDaily(ids[6]));
  EXPECT_EQ(store->dailyDigest(ids[6]), "");
  const auto board = store->bestDaily("2026-12-04", 50);
  ASSERT_TRUE(board);
  std::vector<std::pair<std::string, std::int64_t>> got;
  for (const auto& e : *board) got.emplace_back(e.name + "/" + e.deviceName, e.id);
  const std::vector<std::pair<std::string, std::int64_t>> want = {
      {"bo/pc", ids[1]}, {"ana/pc", ids[2]}, {"ana/tv", ids[4]}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(store->bestDaily("2026-12-05", 50)->size(), 1u);
  EXPECT_EQ(store->bestDaily("2026-12-04", 2)->size(), 2u);
  EXPECT_TRUE(store->bestDaily("2026-12-06", 50)->empty());
}

TEST_P(BothStores, ConcurrentWritersAndReadersLoseNothing) {
  auto store = open();
  ASSERT_TRUE(store);
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Scores are unique per thread and step; the highest is 3 * 1000 + 49 = 3049, checked
        // below. Failures go to an atomic counter because four threads report them.
        if (!store->insert({"w" + std::to_string(t), t * 1000 + i, "d", "1x1", i})) ++failed;
        if (!store->best(0, 50)) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(store->count(), 200);
  EXPECT_EQ((*store->best(0, 1))[0].score, 3049);
  // Paging through everything in stored order, as --export does.
  std::int64_t after = 0;
  std::size_t seen = 0;
  // The cursor is the last key seen, and a page starts strictly after it. 200 rows in pages of 64
  // come as 64, 64, 64 and 8, then an empty page ends the loop.
  for (;;) {
    const auto page = store->page(after, 64);
    ASSERT_TRUE(page);
    if (page->empty()) break;
    EXPECT_GT(page->front().first, after);
    after = page->back().first;
    seen += page->size();
  }
  EXPECT_EQ(seen, 200u);
}

TEST_F(StoreTest, AnUnopenableStoreIsAnError) {
  std::string error;
  EXPECT_FALSE(ScoreStore::open((dir / "missing" / "scores.db").string(), &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  // A host that begins with a slash is a socket directory to libpq, so this fails without any
  // network. The error was cleared first so that the earlier message cannot satisfy the check.
  EXPECT_FALSE(ScoreStore::open("postgresql:///nodb?host=/nonexistent&connect_timeout=1", &error));
  EXPECT_NE(error.find("PostgreSQL"), std::string::npos) << error;
}

TEST_F(StoreTest, AnOutsideWriteLockFailsWritesFastAndNeverBlocksReads) {
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->insert({"before", 1, "d", "1x1", 1}));
  // Another program (a sqlite3 shell, say) takes the write lock and keeps it.
  sqlite3* outside = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &outside), SQLITE_OK);
  // In WAL mode this lock shuts out other writers but leaves readers alone, which the reads below
  // depend on.
  ASSERT_EQ(sqlite3_exec(outside, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(store->insert({"blocked", 2, "d", "1x1", 2}));
  EXPECT_EQ(ScoreStore::lastFailure(), StoreFailure::unavailable);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2)) << "fails fast";
  const auto read = store->best(0, 50);
  ASSERT_TRUE(read) << "reads go on while the lock is held";
  EXPECT_EQ(read->size(), 1u);
  EXPECT_TRUE(store->healthy());
  sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(outside);
  EXPECT_TRUE(store->insert({"after", 3, "d", "1x1", 3}));
}

TEST_F(StoreTest, TheLogStaysBoundedUnderSustainedUploads) {
  auto store = open();
  ASSERT_TRUE(store);
  // Several hundred MB of log if nothing reset it (each upload rewrites index pages too).
  const std::string pad(400, 'p');
  std::uintmax_t largest = 0;
  for (int i = 0; i < 40000; ++i) {
    ASSERT_TRUE(store->insert({"n" + std::to_string(i), i, pad, "1x1", i}));
    if (i % 2000 == 0) {
      std::error_code ec;
      // With an error code, file_size returns the largest possible value on failure, so a missing
      // log fails the bound instead of passing unnoticed.
      largest = std::max(largest, fs::file_size(path + "-wal", ec));
    }
  }
  EXPECT_LT(largest, 80u << 20) << "bytes of log at most";
  EXPECT_EQ(store->count(), 40000);
}

TEST_F(StoreTest, APostgresThatGoesAwayFailsFastAndIsUsedAgainWhenBack) {
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  path = pg->createDatabase();
  auto store = open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->insert({"before", 1, "d", "1x1", 1}));
  ASSERT_TRUE(pg->stop());
  const auto begin = std::chrono::steady_clock::now();
  // All five inserts and the health check share the three-second limit, so one slow timeout per
  // call would break it.
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(store->insert({"lost", 2, "d", "1x1", 2}));
    EXPECT_EQ(ScoreStore::lastFailure(), StoreFailure::unavailable);
  }
  EXPECT_FALSE(store->healthy());
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3)) << "fails fast";
  ASSERT_TRUE(pg->start());
  bool back = false;
  for (int i = 0; i < 40 && !back; ++i) {
    // The loop stops at the first success, so "after" is stored once. The count of 2 below also
    // shows that no "lost" row was kept and written later.
    back = store->insert({"after", 3, "d", "1x1", 3});
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(back) << "the store reconnects by itself";
  EXPECT_TRUE(store->healthy());
  EXPECT_EQ(store->count(), 2);

  // A restart while the pool sits idle: the first read after it meets a dead connection and
  // goes on with a fresh one instead of failing.
  ASSERT_TRUE(pg->stop());
  ASSERT_TRUE(pg->start());
  const auto rows = store->best(0, 50);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 2u);
}

}  // namespace

namespace {

// The database's notices reach the server's own log, one line each with its time stamp.
TEST(PostgresLog, NoticesGoThroughTheServersLogOnOneLine) {
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const std::string url = pg->createDatabase();
  std::string error;
  ASSERT_TRUE(ScoreStore::open(url, &error)) << error;
  setLogQuiet(false);
  ::testing::internal::CaptureStderr();
  auto again = ScoreStore::open(url, &error);  // "already exists, skipping" notices
  flushLimitedLog();
  const std::string log = ::testing::internal::GetCapturedStderr();
  setLogQuiet(true);
  ASSERT_TRUE(again) << error;
  const auto at = log.find("database: NOTICE:");
  ASSERT_NE(at, std::string::npos) << log;
  const auto lineStart = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
  EXPECT_EQ(log.substr(lineStart, 2), "20") << "a time stamp first: " << log;
  const std::string line = log.substr(at, log.find('\n', at) - at);
  EXPECT_NE(line.find("skipping"), std::string::npos) << "the whole notice on its line: " << line;
}

}  // namespace

// A verified run is stored once by its inputs' digest, on either board: the same digest
// again stores nothing and names the row listed first, even after that row is removed.
TEST_P(BothStores, AVerifiedRunIsStoredOncePerDigest) {
  auto store = open();
  ASSERT_TRUE(store);
  const std::string a(64, 'a'), b(64, 'b');
  std::int64_t first = 0, again = 0, daily = 0, dailyAgain = 0;
  bool fresh = false;
  ASSERT_TRUE(store->insertVerified("", {"ana", 10, "d", "1x1", 1}, a, &first, &fresh));
  EXPECT_TRUE(fresh);
  ASSERT_TRUE(store->insertVerified("", {"ana", 10, "d", "1x1", 2}, a, &again, &fresh));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(again, first);
  ASSERT_TRUE(store->insertVerified("2026-12-04", {"bo", 5, "d", "1x1", 3}, b, &daily, &fresh));
  EXPECT_TRUE(fresh);
  ASSERT_TRUE(store->insertVerified("2026-12-04", {"bo", 5, "d", "1x1", 4}, b, &dailyAgain, &fresh));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(dailyAgain, daily);
  EXPECT_EQ(store->count(), 1);
  EXPECT_EQ(store->bestDaily("2026-12-04", 50)->size(), 1u);
  ASSERT_TRUE(store->remove(first));
  ASSERT_TRUE(store->insertVerified("", {"ana", 10, "d", "1x1", 5}, a, &again, &fresh));
  EXPECT_FALSE(fresh) << "a removed play does not come back";
  EXPECT_EQ(store->count(), 0);
}
