// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the save code against a real data.txt in a folder made for each test, and compares the
// file, the state in memory and the log with what is expected. Tests plant a file as raw text,
// call the game's load and save functions, then read the file back without the game's help. The
// game's state, its files pointer and the log sink are shared by the whole process, so the fixture
// sets them up and takes them down around every test. The last but one test does without the
// fixture, because it needs a folder that cannot exist.
class SaveDataTest : public ::testing::Test {
 protected:
  // Leftovers of an earlier run are removed before the folder is handed to the file layer, so a
  // test that expects no save file finds none.
  void SetUp() override {
    game::resetGlobal();
    dir_ = fs::path(REEFBITE_BINARY_DIR) / "test_saveData_docs" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    ASSERT_TRUE(files_.setDocumentsDir(dir_.string()));
    game::setSaveFiles(&files_);
    engine::setLogSink([this](const std::string& line) { log_.push_back(line); });
  }
  // The sink and the files pointer both lead to members of this fixture, so they are unhooked
  // here, before those members are destroyed.
  void TearDown() override {
    engine::setLogSink(nullptr);
    game::setSaveFiles(nullptr);
    game::resetGlobal();
    fs::remove_all(dir_);
  }
  // Replaces the file's content with exactly these bytes. The temporary stream closes at the end
  // of the statement, so the game can read the file straight away.
  void put(const std::string& text, const std::string& name = "data.txt") {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // A file that does not exist reads as an empty string, so a comparison with expected text fails
  // instead of throwing.
  std::string raw(const std::string& name = "data.txt") {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Throws on text that is not JSON, which fails the test: after a save the file must parse.
  json file() { return json::parse(raw()); }
  // Looks for a part of a line in what was logged since the test began, or since the log was last
  // cleared.
  bool logged(const std::string& part) const {
    for (const auto& l : log_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  fs::path dir_;
  engine::Files files_;
  std::vector<std::string> log_;
};

// The nine keys of a complete record with their defaults. Tests use it both as the expected result
// and as a sound base in which to change one value. A levelCurrent of 0 stands for no game in
// progress.
const json kFull = {{"language", "en"}, {"levelOpen", 1},     {"levelCurrent", 0},  {"totalScore", 0},  {"lifeFish", 3},
                    {"moveSpeed", 9},   {"volumeMusic", 0.5}, {"volumeSound", 1.0}, {"isGamepad", true}};

}  // namespace

TEST_F(SaveDataTest, FirstStartWritesTheDefaultRecord) {
  EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Created);
  EXPECT_TRUE(logged("Luu thanh cong"));
  EXPECT_EQ(file(), kFull);
  // a second start reads it back
  EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Loaded);
}

// Three partial saves in a row, each of which must keep what the earlier ones wrote. Memory is
// reset before loading, so the values checked can only have come from the file.
TEST_F(SaveDataTest, SettingsRoundTrip) {
  ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Created);
  EXPECT_TRUE(game::saveData({{"language", "vn"}, {"volumeMusic", 0.25}, {"moveSpeed", 12}}));
  EXPECT_TRUE(game::saveData({{"isGamepad", false}}));
  EXPECT_TRUE(game::saveData({{"levelOpen", 9}}));
  game::resetGlobal();
  ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Loaded);
  EXPECT_EQ(game::options().language, "vn");
  EXPECT_EQ(game::options().volumeMusic, 0.25);
  EXPECT_EQ(game::options().volumeSound, 1);
  EXPECT_EQ(game::options().moveSpeed, 12);
  EXPECT_FALSE(game::options().isGamepad);
  EXPECT_EQ(game::progress().level, 9);
  EXPECT_EQ(game::progress().totalscore, 0);  // the game in progress is not loaded here
}

TEST_F(SaveDataTest, MissingKeysAreFilledAndUnknownOnesKeptButNeverAdded) {
  put(R"({"language": "vn", "levelOpen": 4, "note": {"kept": [1]}})");
  // Three kinds of key meet here: known ones are updated or filled in, the unknown one already in
  // the file stays, and the unknown one in the partial is not written.
  EXPECT_TRUE(game::saveData({{"levelOpen", 6}, {"moveSpeed", 12}, {"other", 1}}));
  json expect = kFull;
  expect["language"] = "vn";
  expect["levelOpen"] = 6;
  expect["moveSpeed"] = 12;
  expect["note"] = {{"kept", {1}}};
  EXPECT_EQ(file(), expect);
  // an empty record takes every change
  put("{}");
  EXPECT_TRUE(game::saveData({{"isGamepad", false}}));
  expect = kFull;
  expect["isGamepad"] = false;
  EXPECT_EQ(file(), expect);
  // a non-object partial changes nothing
  EXPECT_TRUE(game::saveData(json::array({1, 2})));
  EXPECT_EQ(file(), expect);
}

TEST_F(SaveDataTest, UndecodableFileKeepsDefaultsAndIsKeptAside) {
  // nesting past the limit is refused before it is built: a value that deep would exhaust
  // the stack of every recursive copy and dump
  const std::string deep = "{\"levelOpen\":7,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // a file grown past what the game ever writes is not read at all, however well formed
  const std::string huge = "{\"levelOpen\":7,\"x\":\"" + std::string(engine::Files::kMaxDocumentBytes, 'a') + "\"}";
  // Valid JSON is not enough: an array, a string or a number is refused like broken text, because
  // a record must be an object.
  const std::string cases[] = {"not json", "[1, 2, 3]", "\"text\"", "42", "{\"levelOpen\": 7, \"langu", deep, huge};
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.substr(0, 40));
    game::resetGlobal();
    // The copy from the case before is removed, so the check at the end proves that this case set
    // its own file aside.
    fs::remove(dir_ / "data.txt.bad");
    put(bad);
    EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Unreadable);
    EXPECT_EQ(raw(), bad) << "not rewritten while loading";
    EXPECT_EQ(game::progress().level, 1);
    EXPECT_FALSE(game::readSaveData().has_value());
    EXPECT_FALSE(game::continueSavedGame());

    // The language is changed in memory and the level in the partial, and both must reach the new
    // file. The 7 that some of the bad files hold is not salvaged.
    game::setLanguage("vn");
    EXPECT_TRUE(game::saveData({{"levelOpen", 30}, {"other", 1}}));  // merged into the default record
    json expect = kFull;
    expect["language"] = "vn";
    expect["levelOpen"] = 30;
    EXPECT_EQ(file(), expect);
    // The unreadable file is kept byte for byte under the second name before the new record takes
    // its place.
    EXPECT_EQ(raw("data.txt.bad"), bad);
  }
  // an empty file decodes to nothing either; there is nothing to keep
  put("");
  EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Unreadable);
  EXPECT_TRUE(game::saveData());
  // The number of keys is compared and not the content, since the language set in the last case is
  // still in force.
  EXPECT_EQ(file().size(), kFull.size());
}

// Unknown keys written back in a longer form (1e2 becomes 100.0) must not carry the record
// past what the reader takes: past a budget they are dropped, the progress stays readable.
TEST_F(SaveDataTest, UnknownKeysNeverGrowTheRecordPastTheReadCap) {
  const std::size_t cap = engine::Files::kMaxDocumentBytes;
  auto record = [](std::size_t bytes, const std::string& value) {
    std::string text = R"({"isGamepad":false,"levelOpen":12)";
    // An entry is at most 16 bytes here, so stopping 40 short leaves room for it and the closing
    // brace, and the text never passes the size asked for. Counting from 1000000 gives the keys
    // one width, so the values alone decide how much the record grows: 1e2 has 3 characters, 100.0
    // has 5.
    for (int i = 0; text.size() + 40 < bytes; ++i) text += ",\"k" + std::to_string(1000000 + i) + "\":" + value;
    return text + "}";
  };
  struct Case {
    std::string text;
    bool keepsAll;
  } cases[] = {
      {record(cap - 100, "1e2"), false},   // grows by a seventh when written back
      {record(cap - 100, "1e15"), false},  // grows four-fold
      {record(cap / 2, "1e2"), true},      // fits even written longer
      {record(cap - 8000, "100"), true},   // written as read, within the budget
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " bytes, " + c.text.substr(c.text.size() - 12));
    // Emptied for each case, so that a message about dropped keys belongs to this save and not to
    // an earlier one.
    log_.clear();
    put(c.text);
    ASSERT_LE(c.text.size(), cap);
    ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Loaded);
    game::setTotalScore(140);
    ASSERT_TRUE(game::saveLevelWon(1));
    EXPECT_LE(raw().size(), cap);
    auto saved = game::readSaveData();
    ASSERT_TRUE(saved.has_value()) << raw().size() << " bytes written";
    // Winning level 1 would open level 2, but the file already has 12 open and that must stand.
    EXPECT_EQ(saved->levelOpen, 12);
    EXPECT_EQ(saved->levelCurrent, 1);
    EXPECT_EQ(saved->totalScore, 140);
    EXPECT_FALSE(saved->isGamepad);
    const json before = json::parse(c.text), after = file();
    // The planted text has two of the nine known keys, so a save that drops nothing adds exactly
    // seven.
    EXPECT_EQ(after.size() == before.size() + 7, c.keepsAll) << after.size() << " keys of " << before.size();
    EXPECT_EQ(logged("dropped"), !c.keepsAll);
    // what stays keeps its value, and a second save changes nothing more
    for (auto& [key, value] : after.items()) {
      // Numbers compare by value, so 1e2 as planted equals the 100.0 written back. Keys that were
      // dropped do not come up, as the loop goes over what remains.
      if (before.contains(key) && key != "levelCurrent") {
        EXPECT_EQ(before[key], value) << key;
      }
    }
    ASSERT_TRUE(game::saveData({{"volumeMusic", 0.25}}));
    json again = file();
    // Puts the one intended change back, so the rest can be compared whole: a record that has been
    // trimmed once must not lose more on the next save.
    again["volumeMusic"] = after["volumeMusic"];
    EXPECT_EQ(again, after);
  }
}

TEST_F(SaveDataTest, ValuesOutOfRangeAreClampedOrReplaced) {
  struct Case {
    const char* key;
    json stored;
    json used;
  };
  // A value of the wrong type falls back to the default, and a number out of range is mostly
  // brought to the nearest limit: level 999 becomes 44, and 7.9 is cut to 7. Some keys differ. A
  // speed must be one of those offered, so 7 gives 9. A levelCurrent of 44 gives 0, since nothing
  // follows the last level. A lifeFish of -1 gives the default 3, while 0 is a proper value and
  // stays.
  const Case cases[] = {
      {"levelOpen", "3", 1},        {"levelOpen", 0, 1},        {"levelOpen", -3, 1},
      {"levelOpen", 999, 44},       {"levelOpen", 1e300, 44},   {"levelOpen", 7.9, 7},
      {"levelOpen", nullptr, 1},    {"volumeMusic", 1.5, 1.0},  {"volumeMusic", -0.2, 0.0},
      {"volumeSound", "loud", 1.0}, {"moveSpeed", 7, 9},        {"moveSpeed", 12, 12},
      {"moveSpeed", 6.5, 9},        {"language", "fr", "en"},   {"language", 3, "en"},
      {"language", "vn", "vn"},     {"isGamepad", "yes", true}, {"isGamepad", false, false},
      {"levelCurrent", 44, 0},      {"levelCurrent", -1, 0},    {"levelCurrent", 3, 3},
      {"levelCurrent", "3", 0},     {"totalScore", -5, 0},      {"totalScore", 1e20, 2000000000},
      {"lifeFish", -1, 3},          {"lifeFish", 0, 0},         {"lifeFish", 1e9, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
    // Without the reset, a value taken up in an earlier case could reach the file in place of the
    // default.
    game::resetGlobal();
    json record = kFull;
    record[c.key] = c.stored;
    put(record.dump());
    auto saved = game::readSaveData();
    ASSERT_TRUE(saved.has_value());
    // Laid out as JSON so that the case's key can pick the field to compare.
    const json asRead = {
        {"language", saved->language},       {"levelOpen", saved->levelOpen},     {"levelCurrent", saved->levelCurrent},
        {"totalScore", saved->totalScore},   {"lifeFish", saved->lifeFish},       {"moveSpeed", saved->moveSpeed},
        {"volumeMusic", saved->volumeMusic}, {"volumeSound", saved->volumeSound}, {"isGamepad", saved->isGamepad}};
    EXPECT_EQ(asRead[c.key], c.used);
    // the next save writes the usable value
    EXPECT_TRUE(game::saveData());
    EXPECT_EQ(file()[c.key], c.used);
  }
}

TEST_F(SaveDataTest, WinsRaiseTheOpenLevelOnlyForward) {
  json record = kFull;
  record["levelOpen"] = 7;
  put(record.dump());
  game::setTotalScore(340);
  game::setLives(2);
  // Winning level 3 would open 4, below the 7 in the file, so the open level stays. The win at 7
  // further down opens 8.
  EXPECT_TRUE(game::saveLevelWon(3));
  json f = file();
  EXPECT_EQ(f["levelOpen"], 7);
  EXPECT_EQ(f["levelCurrent"], 3);
  EXPECT_EQ(f["totalScore"], 340);
  EXPECT_EQ(f["lifeFish"], 2);

  EXPECT_TRUE(game::saveLevelWon(7));
  EXPECT_EQ(file()["levelOpen"], 8);

  // continue picks up after the last level won
  game::setTotalScore(0);
  // Memory is given other values first, so that the score and lives checked after continuing must
  // have come from the file.
  game::setLives(3);
  EXPECT_TRUE(game::continueSavedGame());
  // The level taken up is the last one won, 7, and not the one that was opened by winning it.
  EXPECT_EQ(game::progress().level, 7);
  EXPECT_EQ(game::progress().totalscore, 340);
  EXPECT_EQ(game::progress().lifeFish, 2);

  // the last level ends the game in progress and leaves levelOpen alone
  EXPECT_TRUE(game::saveLevelWon(44));
  f = file();
  EXPECT_EQ(f["levelCurrent"], 0);
  EXPECT_EQ(f["totalScore"], 0);
  EXPECT_EQ(f["lifeFish"], 3);
  EXPECT_EQ(f["levelOpen"], 8);
  EXPECT_FALSE(game::continueSavedGame());

  // Puts a game in progress into the file again, so that the next call has something to clear.
  EXPECT_TRUE(game::saveLevelWon(5));
  EXPECT_TRUE(game::saveNoGameInProgress());
  EXPECT_EQ(file()["levelCurrent"], 0);
  // Level 2 in memory must give way: a new game starts at the highest open level in the file,
  // which is 8.
  game::setLevel(2);
  EXPECT_TRUE(game::startNewGameFromSave());
  EXPECT_EQ(game::progress().level, 8);
}

TEST_F(SaveDataTest, ResetKeepsSettingsAndDropsProgress) {
  json record = kFull;
  record["language"] = "vn";
  // The settings differ from their defaults, so a reset that put the defaults back would be
  // noticed.
  record["moveSpeed"] = 6;
  record["volumeSound"] = 0.3;
  record["levelOpen"] = 20;
  record["levelCurrent"] = 19;
  put(record.dump());
  ASSERT_EQ(game::loadSaveDataAtStart(), game::LoadResult::Loaded);
  // The name is held in memory and is not among the keys of the file, so the reset has to clear it
  // there as well.
  game::setUsername("Minh");
  EXPECT_TRUE(game::resetSaveData());
  const json f = file();
  EXPECT_EQ(f["language"], "vn");
  EXPECT_EQ(f["moveSpeed"], 6);
  EXPECT_EQ(f["volumeSound"], 0.3);
  EXPECT_EQ(f["levelOpen"], 1);
  EXPECT_EQ(f["levelCurrent"], 0);
  EXPECT_EQ(game::progress().level, 1);
  EXPECT_FALSE(game::options().username.has_value());
}

TEST(SaveDataNoFolder, AFolderThatCannotBeWrittenFailsQuietly) {
  game::resetGlobal();
  engine::Files files;
  // A path below a device file can never become a folder, so creating the save file must fail.
  files.setDocumentsDir("/dev/null/reefbite");
  game::setSaveFiles(&files);
  std::vector<std::string> lines;
  engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(game::loadSaveDataAtStart(), game::LoadResult::CreateFailed);
  EXPECT_FALSE(game::saveData({{"language", "vn"}}));
  // Unhooked before the test ends, because the sink and the files pointer refer to locals of this
  // function.
  engine::setLogSink(nullptr);
  game::setSaveFiles(nullptr);
  bool said = false;
  for (const auto& l : lines) said |= l.find("Khong luu duoc du lieu") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(SaveDataTest, AnUnusablePartialValueKeepsTheFilesValue) {
  json record = kFull;
  record["levelOpen"] = 12;
  record["volumeSound"] = 0.4;
  put(record.dump());
  // Memory now says 3 and the file 12, so the result shows which of them stands in for the
  // unusable value.
  game::setLevel(3);
  EXPECT_TRUE(game::saveData({{"levelOpen", "twelve"}, {"volumeSound", 7}, {"moveSpeed", 10}}));
  const json f = file();
  EXPECT_EQ(f["levelOpen"], 12);
  EXPECT_EQ(f["volumeSound"], 1.0);  // a number out of range is clamped
  // A speed of 10 is not among those offered and has no nearest limit to go to, so the file's 9
  // stays. The text given for levelOpen likewise leaves the file's 12 in place.
  EXPECT_EQ(f["moveSpeed"], 9);
}
