// The SQLite store on a real file: ordering, periods, literal text, checkpoints.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "server/lib/log.h"
#include "server/lib/score_store.h"

using namespace reefbite::server;
namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogQuiet(true);
    dir = fs::temp_directory_path() / ("reefbite-store-test-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    path = (dir / "scores.db").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  std::unique_ptr<ScoreStore> open() {
    std::string error;
    auto store = ScoreStore::open(path, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  fs::path dir;
  std::string path;
};

TEST_F(StoreTest, BestFirstTiesByArrivalWithinThePeriod) {
  auto store = open();
  ASSERT_TRUE(store);
  const ScoreEntry rows[] = {{"old", 999, "d", "1x1", 100}, {"a", 10, "d", "1x1", 200}, {"b", 30, "d", "1x1", 201},
                             {"c", 10, "d", "1x1", 202},    {"d", 20, "d", "1x1", 300}};
  for (const auto& row : rows) ASSERT_TRUE(store->insert(row));
  const auto names = [](const std::vector<ScoreEntry>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.name);
    return out;
  };
  EXPECT_EQ(names(*store->best(200, 50)), (std::vector<std::string>{"b", "d", "a", "c"}));
  EXPECT_EQ(names(*store->best(0, 3)), (std::vector<std::string>{"old", "b", "d"}));
  EXPECT_TRUE(store->best(301, 50)->empty());
  EXPECT_EQ(store->count(), 5);
}

TEST_F(StoreTest, TextIsStoredByteForByte) {
  const std::string tricky = "x'); DROP TABLE scores;-- \"%_\\ \xC3\xA1";
  {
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
  for (int i = 0; i < 300 && !folded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    folded = mainFileHolds("marker19");
  }
  EXPECT_TRUE(folded) << "the database file never received the logged pages";
  store.reset();
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_EQ(*open()->count(), 20);
}

TEST_F(StoreTest, AnUnopenableFileIsAnError) {
  std::string error;
  EXPECT_FALSE(ScoreStore::open((dir / "missing" / "scores.db").string(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
