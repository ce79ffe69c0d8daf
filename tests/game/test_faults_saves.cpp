// SPDX-License-Identifier: GPL-3.0-or-later
// Saves when the disk says no: a documents folder that is (or turns) read-only, a full
// disk, and a process killed in the middle of saving. The game goes on and what was saved
// before stays whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "engine/core/log.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "test_faults_run.h"

namespace fs = std::filesystem;
using faults::slurp;
using nlohmann::json;

namespace {

class SaveFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    game::resetGlobal();
    dir_ = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" /
           (std::string("faults_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (fs::exists(dir_ / "disk")) ::umount2((dir_ / "disk").c_str(), MNT_DETACH);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::setLogSink([this](const std::string& l) { log_.push_back(l); });
  }
  void TearDown() override {
    engine::setLogSink(nullptr);
    game::setSaveFiles(nullptr);
    game::resetGlobal();
  }
  bool logged(const std::string& part) const {
    for (const auto& l : log_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Every file of a folder with its bytes.
  static std::map<std::string, std::string> snapshot(const fs::path& d) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(d))
      if (e.is_regular_file()) m[e.path().filename().string()] = slurp(e.path());
    return m;
  }
  // The files a player has after a while: progress, a key map, ad counters, a score cache.
  void seed(const fs::path& d) {
    ASSERT_TRUE(files_.setDocumentsDir(d.string()));
    game::setSaveFiles(&files_);
    ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Created);
    ASSERT_TRUE(game::saveData({{"levelOpen", 7}, {"language", "vn"}}));
    game::setTotalScore(1234);
    ASSERT_TRUE(game::saveLevelWon(6));
    ASSERT_TRUE(files_.write("key_setup.sys", R"({"left":"a","right":"d"})"));
    ASSERT_TRUE(files_.write("ads.sys", R"({"countStartAds":4})"));
    ASSERT_TRUE(files_.write("score1.sys", "ann~2026-01-01~900~Hanoi|"));
  }
  // Every writer of the progress, as the game calls them; none may succeed.
  void expectEverySaveRefused() {
    EXPECT_FALSE(game::saveData({{"levelOpen", 9}}));
    EXPECT_FALSE(game::saveData({{"volumeMusic", 0.1}}));
    EXPECT_FALSE(game::saveLevelWon(7));
    EXPECT_FALSE(game::saveNoGameInProgress());
    EXPECT_FALSE(files_.write("key_setup.sys", "{}"));
    EXPECT_FALSE(files_.write("ads.sys", "{}"));
  }
  void expectSeededProgress() {
    auto saved = game::readSaveData();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->levelOpen, 7);
    EXPECT_EQ(saved->levelCurrent, 6);
    EXPECT_EQ(saved->totalScore, 1234);
    EXPECT_EQ(saved->language, "vn");
  }

  fs::path dir_;
  engine::Files files_;
  std::vector<std::string> log_;
};

TEST_F(SaveFaults, FolderTurnedReadOnlyKeepsEveryFileWhole) {
  faults::SmallDisk disk(dir_ / "disk", 1 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  seed(dir_ / "disk");
  const auto before = snapshot(dir_ / "disk");
  ASSERT_TRUE(disk.setReadOnly(true));

  expectEverySaveRefused();
  // the reset cannot delete the file, so it changes nothing
  game::setLevel(7);
  EXPECT_FALSE(game::resetSaveData());
  EXPECT_EQ(game::progress().level, 7);

  EXPECT_EQ(snapshot(dir_ / "disk"), before);
  expectSeededProgress();
  EXPECT_TRUE(game::continueSavedGame());
  EXPECT_EQ(game::progress().level, 6);
  EXPECT_EQ(game::progress().totalscore, 1234);
}

TEST_F(SaveFaults, ReadOnlyFolderAtStartLoadsAndWritesNothing) {
  faults::SmallDisk disk(dir_ / "disk", 1 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  seed(dir_ / "disk");
  const auto before = snapshot(dir_ / "disk");
  ASSERT_TRUE(disk.setReadOnly(true));

  game::resetGlobal();
  engine::Files fresh;
  EXPECT_FALSE(fresh.setDocumentsDir((dir_ / "disk").string()));
  EXPECT_FALSE(fresh.canSave());
  game::setSaveFiles(&fresh);
  EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Loaded);
  EXPECT_EQ(game::progress().level, 7);
  EXPECT_EQ(game::options().language, "vn");
  EXPECT_FALSE(game::saveData({{"levelOpen", 9}}));
  EXPECT_FALSE(game::saveLevelWon(7));
  EXPECT_EQ(snapshot(dir_ / "disk"), before);
}

TEST_F(SaveFaults, EmptyReadOnlyFolderSaysItCouldNotSave) {
  faults::SmallDisk disk(dir_ / "disk", 1 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  ASSERT_TRUE(disk.setReadOnly(true));
  engine::Files ro;
  EXPECT_FALSE(ro.setDocumentsDir((dir_ / "disk").string()));
  game::setSaveFiles(&ro);
  EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::CreateFailed);
  EXPECT_TRUE(logged("Khong luu duoc du lieu"));
  EXPECT_TRUE(snapshot(dir_ / "disk").empty());
  // the settings of this run stay as they were
  EXPECT_EQ(game::progress().level, 1);
}

TEST_F(SaveFaults, FullDiskKeepsTheLastGoodSaveAndRecovers) {
  faults::SmallDisk disk(dir_ / "disk", 64 << 10);
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  seed(dir_ / "disk");
  const auto before = snapshot(dir_ / "disk");
  const fs::path filler = disk.fill();

  expectEverySaveRefused();
  auto after = snapshot(dir_ / "disk");
  after.erase("filler");
  EXPECT_EQ(after, before) << "a failed save left a changed, new or half-written file";
  expectSeededProgress();

  // room again: the next save goes through
  fs::remove(filler);
  EXPECT_TRUE(game::saveData({{"levelOpen", 9}}));
  ASSERT_TRUE(game::readSaveData().has_value());
  EXPECT_EQ(game::readSaveData()->levelOpen, 9);
}

// A child saves in a loop (each record bigger or smaller than the last, so a torn write would
// show) and is killed at a random moment; the file left behind always decodes.
TEST_F(SaveFaults, KilledWhileSavingLeavesAFileThatDecodes) {
  const fs::path docs = dir_ / "docs";
  ASSERT_TRUE(files_.setDocumentsDir(docs.string()));
  game::setSaveFiles(&files_);
  ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Created);
  std::mt19937 rng(11);
  constexpr int kRounds = 25;
  int decoded = 0;
  for (int round = 0; round < kRounds; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      engine::setLogSink([](const std::string&) {});
      for (int i = 0;; ++i) {
        game::setTotalScore((i % 2) ? 7 : 123456789);
        game::saveLevelWon(1 + i % 43);
        game::saveData({{"language", (i % 3) ? "en" : "vn"}, {"volumeMusic", (i % 10) / 10.0}});
      }
    }
    ::usleep(std::uniform_int_distribution<int>(500, 40000)(rng));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string text = slurp(docs / "data.txt");
    json j = json::parse(text, nullptr, false);
    EXPECT_TRUE(j.is_object()) << "round " << round << ": data.txt does not decode: " << text;
    auto saved = game::readSaveData();
    EXPECT_TRUE(saved.has_value()) << "round " << round;
    if (saved) ++decoded;
  }
  EXPECT_EQ(decoded, kRounds);
}

// The whole game on a read-only documents folder: it starts, says it could not save, plays a
// level to its win (a save that fails) and shows the completion popup all the same.
TEST_F(SaveFaults, GamePlaysOnAReadOnlyFolder) {
  if (!fs::exists(faults::gameBinary())) GTEST_SKIP() << "the game is not built";
  faults::SmallDisk disk(dir_ / "disk", 1 << 20);
  if (!disk.ok()) GTEST_SKIP() << disk.reason();
  seed(dir_ / "disk");
  const auto before = snapshot(dir_ / "disk");
  ASSERT_TRUE(disk.setReadOnly(true));

  auto r = faults::runGame(dir_ / "run", dir_ / "disk",
                           "until popup.kind complete 400000\n"
                           "expect saved.levelOpen 7\n"
                           "dump final.json\n"
                           "quit\n",
                           {"--level", "1", "--autoplay"}, 240);
  EXPECT_EQ(r.exitCode, 0) << r.log.substr(r.log.size() > 4000 ? r.log.size() - 4000 : 0);
  ASSERT_TRUE(r.dump.is_object()) << "no dump written";
  EXPECT_EQ(r.dump["popup"]["kind"], "complete");
  EXPECT_NE(r.log.find("not writable"), std::string::npos);
  EXPECT_EQ(snapshot(dir_ / "disk"), before);
}

// A documents folder that cannot keep anything (read-only, impossible to create, full): the
// menu says so once, in the player's language, in a box that holds the text on the canvas;
// the game plays on, and the menu seen again says nothing more.
TEST_F(SaveFaults, ThePlayerIsToldOnceThatProgressCannotBeSaved) {
  struct Case {
    const char* what;
    const char* language;
    const char* text;
  } cases[] = {
      {"read-only", "en", "Your progress cannot be saved"},
      {"read-only", "vn", "Không thể lưu tiến trình chơi của bạn"},
      {"cannot be created", "en", "Your progress cannot be saved"},
      {"full", "vn", "Không thể lưu tiến trình chơi của bạn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + c.language);
    const std::string tag = std::string(c.what).substr(0, 4) + "_" + c.language;
    const fs::path mount = dir_ / ("disk_" + tag);
    faults::SmallDisk disk(mount, 256 << 10);
    if (!disk.ok()) GTEST_SKIP() << disk.reason();
    fs::path docs = mount / "docs";
    fs::create_directories(docs);
    std::ofstream(docs / "data.txt") << R"({"isGamepad":false,"levelOpen":3,"language":")" << c.language << "\"}";
    if (std::string(c.what) == "read-only") {
      ASSERT_TRUE(disk.setReadOnly(true));
    }
    if (std::string(c.what) == "cannot be created") docs = docs / "data.txt" / "docs";
    if (std::string(c.what) == "full") disk.fill();

    // with no record to read, gamepad play is the default: key setup comes first
    const std::string toMenu = std::string(c.what) == "cannot be created"
                                   ? "until scene scripts.setupkey 30000\nwait 600\ntap 100 300\n"
                                     "until scene scripts.menu 3000\nwait 1000\n"
                                   : "until scene scripts.menu 30000\nwait 1000\n";
    auto r = faults::runGame(dir_ / ("run_" + tag), docs,
                             toMenu +
                                 "screenshot notice.png\ndump notice.json\n"
                                 "tap 630 420\nuntil scene scripts.leaderboard 5000\nwait 500\nback\n"
                                 "until scene scripts.menu 5000\nwait 1000\ndump final.json\nquit\n",
                             {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"}, 60);
    ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
    const json notice = json::parse(slurp(dir_ / ("run_" + tag) / "notice.json"), nullptr, false);
    ASSERT_TRUE(notice.is_object());
    EXPECT_EQ(notice["menu"]["saveNotice"], true);
    const auto& texts = notice["texts"];
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end()) << texts.dump();
    const json& box = notice["menu"]["saveNoticeBounds"]["box"];
    const json& text = notice["menu"]["saveNoticeBounds"]["text"];
    ASSERT_TRUE(box.is_array() && text.is_array()) << notice["menu"].dump();
    EXPECT_GE(box[0].get<double>(), 0);
    EXPECT_GE(box[1].get<double>(), 0);
    EXPECT_LE(box[2].get<double>(), 800);
    EXPECT_LE(text[0].get<double>(), text[2].get<double>() - 100) << "the text is drawn";
    for (int i : {0, 1}) EXPECT_LE(box[i].get<double>(), text[i].get<double>()) << i << ": " << box << text;
    for (int i : {2, 3}) EXPECT_GE(box[i].get<double>(), text[i].get<double>()) << i << ": " << box << text;
    // once: not again on the way back, and the menu works all the same
    EXPECT_EQ(r.dump["scene"], "scripts.menu");
    EXPECT_EQ(r.dump["menu"]["saveNotice"], false);
    EXPECT_EQ(faults::count(r.log, "told the player that progress cannot be saved"), 1);
  }

  // a folder that saves is not a reason to say anything
  fs::create_directories(dir_ / "fine");
  auto fine = faults::runGame(dir_ / "run_fine", dir_ / "fine",
                              "until scene scripts.setupkey 30000\nwait 600\ntap 100 300\n"
                              "until scene scripts.menu 3000\nwait 1000\ndump final.json\nquit\n",
                              {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"}, 60);
  ASSERT_EQ(fine.exitCode, 0) << faults::tail(fine.log);
  EXPECT_EQ(fine.dump["menu"]["saveNotice"], false);
}

// Documents a player could be handed, through the whole game. Each run ends in the menu with
// "dump final.json".
class HostileDocuments : public faults::GameRunTest<> {
 protected:
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(docs() / name, std::ios::binary) << text;
  }
  // Loading, then key setup left by touching play (gamepad play is the default), or the
  // menu straight away.
  faults::RunResult run(bool throughKeySetup) {
    const std::string script = throughKeySetup ? "until scene scripts.setupkey 30000\n"
                                                 "wait 600\n"
                                                 "tap 100 300\n"
                                                 "until scene scripts.menu 3000\n"
                                                 "wait 300\n"
                                                 "dump final.json\n"
                                                 "quit\n"
                                               : "until scene scripts.menu 30000\n"
                                                 "wait 300\n"
                                                 "dump final.json\n"
                                                 "quit\n";
    // Nobody listens on port 9: no server is waited for.
    return faults::runGame(work_ / "run", docs(), script,
                           {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"}, 120);
  }
  static json saved(const faults::RunResult& r) { return r.dump.is_object() ? r.dump["saved"] : json(); }
};

const std::string kDeep = std::string(100000, '[') + std::string(100000, ']');

// 100 000 brackets in every JSON file the game reads at start: each is refused before it is
// built, data.txt is set aside at the first save, and the next start is an ordinary one.
TEST_F(HostileDocuments, DeeplyNestedFilesAreSetAsideAndTheGameStartsAgain) {
  const std::string data = R"({"isGamepad":false,"levelOpen":5,"x":)" + kDeep + "}";
  put("data.txt", data);
  put("key_setup.sys", kDeep);
  put("ads.sys", R"({"countStartAds":3,"x":)" + kDeep + "}");
  fs::create_directories(work_ / "run" / "config" / "reefbite");
  std::ofstream(work_ / "run" / "config" / "reefbite" / "settings.json") << R"({"x":)" + kDeep + "}";

  auto r = run(true);
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  EXPECT_EQ(r.dump["scene"], "scripts.menu");
  EXPECT_EQ(r.dump["adsManager"]["countStartAds"], 1) << "unreadable counters start again";
  EXPECT_EQ(slurp(docs() / "data.txt.bad"), data);
  const json rec = json::parse(slurp(docs() / "data.txt"), nullptr, false);
  ASSERT_TRUE(rec.is_object());
  EXPECT_EQ(rec["isGamepad"], false);
  EXPECT_FALSE(rec.contains("x"));
  for (const char* line : {"settings.json is not a JSON object", "ads.sys is unreadable", "data.txt does not decode",
                           "key_setup.sys is not a key map"})
    EXPECT_NE(r.log.find(line), std::string::npos) << line;

  auto again = run(false);
  ASSERT_EQ(again.exitCode, 0) << faults::tail(again.log);
  EXPECT_EQ(saved(again), rec);
}

// A record that lacks keys, or has none, takes every later change: key setup left once is
// left for good, and every field is written from then on.
TEST_F(HostileDocuments, ARecordMissingKeysKeepsEveryLaterChange) {
  for (const std::string& stored : {std::string(R"({"levelOpen":10,"language":"vn","note":[1]})"), std::string("{}")}) {
    SCOPED_TRACE(stored);
    fs::remove_all(docs());
    fs::create_directories(docs());
    put("data.txt", stored);
    auto r = run(true);
    ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
    const json rec = saved(r);
    ASSERT_TRUE(rec.is_object()) << faults::tail(r.log);
    for (const char* key : {"language", "levelOpen", "levelCurrent", "totalScore", "lifeFish", "moveSpeed",
                            "volumeMusic", "volumeSound", "isGamepad"})
      EXPECT_TRUE(rec.contains(key)) << key << " in " << rec.dump();
    EXPECT_EQ(rec["isGamepad"], false);
    const json original = json::parse(stored);
    for (auto& [key, value] : original.items()) EXPECT_EQ(rec[key], value) << key;

    auto again = run(false);
    ASSERT_EQ(again.exitCode, 0) << "key setup came back: " << faults::tail(again.log);
  }
}

// Named pipes (and links to them, or to a device) where the game's files should be: start-up,
// the menu and the leaderboard's cache go on as if the files were missing.
TEST_F(HostileDocuments, PipesAndDevicesInPlaceOfFilesAreTakenAsMissing) {
  put("data.txt", R"({"isGamepad":false,"levelOpen":4})");
  for (const char* name : {"ads.sys", "key_setup.sys", "device.id", "score1.sys"})
    ASSERT_EQ(::mkfifo((docs() / name).c_str(), 0644), 0) << name;
  const fs::path config = work_ / "run" / "config" / "reefbite";
  fs::create_directories(config);
  fs::create_symlink("/dev/zero", config / "settings.json");
  auto r = faults::runGame(work_ / "run", docs(),
                           "until scene scripts.menu 30000\nwait 1500\ntap 630 420\n"
                           "until scene scripts.leaderboard 5000\nwait 2500\ndump final.json\nquit\n",
                           {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"}, 60);
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  EXPECT_EQ(r.dump["scene"], "scripts.leaderboard");
  EXPECT_EQ(r.dump["saved"]["levelOpen"], 4);
  EXPECT_NE(r.log.find("settings.json is not a regular file"), std::string::npos) << faults::tail(r.log);
  // the counters and the device id were written in place of their pipes
  EXPECT_TRUE(fs::is_regular_file(docs() / "ads.sys"));
  EXPECT_TRUE(fs::is_regular_file(docs() / "device.id"));

  // data.txt a link to a pipe, settings.json a pipe: a first start, through key setup
  fs::remove_all(docs());
  fs::create_directories(docs());
  ASSERT_EQ(::mkfifo((work_ / "pipe").c_str(), 0644), 0);
  fs::create_symlink(work_ / "pipe", docs() / "data.txt");
  fs::remove(config / "settings.json");
  ASSERT_EQ(::mkfifo((config / "settings.json").c_str(), 0644), 0);
  auto first = run(true);
  ASSERT_EQ(first.exitCode, 0) << faults::tail(first.log);
  EXPECT_EQ(first.dump["scene"], "scripts.menu");
  EXPECT_EQ(saved(first)["isGamepad"], false);
  EXPECT_TRUE(fs::is_regular_file(docs() / "data.txt"));
}

// The first level won after a data.txt that cannot be used (junk, too large to read, or one
// near the reader's cap whose unknown keys grow when written back): the record written
// carries the win, and the next start reads it.
TEST_F(HostileDocuments, TheFirstWinAfterAnUnusableOrNearCapRecordIsKept) {
  std::string nearCap = R"({"isGamepad":false,"levelOpen":12)";
  for (int i = 0; nearCap.size() < engine::Files::kMaxDocumentBytes - 200; ++i)
    nearCap += ",\"k" + std::to_string(100000 + i) + "\":1e2";
  nearCap += "}";
  struct Case {
    const char* what;
    std::string text;
    int levelOpen;
    bool setAside;
  } cases[] = {
      {"junk", "junk", 2, true},
      {"too large", "{\"levelOpen\":12,\"x\":\"" + std::string(engine::Files::kMaxDocumentBytes, 'a') + "\"}", 2, true},
      {"near the cap", nearCap, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(docs());
    fs::create_directories(docs());
    put("data.txt", c.text);
    auto won = faults::runGame(
        work_ / "run", docs(), "until popup.kind complete 400000\ndump final.json\nquit\n",
        {"--level", "1", "--autoplay", "--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"},
        240);
    ASSERT_EQ(won.exitCode, 0) << faults::tail(won.log);
    const json rec = saved(won);
    ASSERT_TRUE(rec.is_object()) << "the record written does not read back: " << faults::tail(won.log);
    EXPECT_EQ(rec["levelCurrent"], 1);
    EXPECT_EQ(rec["levelOpen"], c.levelOpen);
    EXPECT_EQ(rec["totalScore"], won.dump["global"]["totalscore"]);
    EXPECT_GT(rec["totalScore"].get<int>(), 0);
    EXPECT_LE(fs::file_size(docs() / "data.txt"), engine::Files::kMaxDocumentBytes);
    EXPECT_EQ(fs::exists(docs() / "data.txt.bad"), c.setAside);
    if (c.setAside) {
      EXPECT_EQ(slurp(docs() / "data.txt.bad"), c.text);
    }

    auto next = run(rec["isGamepad"] == true);
    ASSERT_EQ(next.exitCode, 0) << faults::tail(next.log);
    EXPECT_EQ(next.dump["global"]["level"], c.levelOpen);
    EXPECT_EQ(saved(next)["levelCurrent"], 1);
  }
}

// Counters at the end of the int range, and past it, stay at its end after a start.
TEST_F(HostileDocuments, AdCountersAtTheEndOfTheRangeDoNotWrap) {
  put("data.txt", R"({"isGamepad":false})");
  put("ads.sys", R"({"countStartAds":2147483647,"countStartShow":9223372036854775807})");
  auto r = run(false);
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  EXPECT_EQ(r.dump["adsManager"]["countStartAds"], 2147483647);
  EXPECT_EQ(json::parse(slurp(docs() / "ads.sys")),
            (json{{"countStartAds", 2147483647}, {"countStartShow", 2147483647}}));
}

}  // namespace
