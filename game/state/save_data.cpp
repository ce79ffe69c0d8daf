// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/save_data.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"
#include "game/state/game_config.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/run_record.h"

namespace game {

namespace {

engine::Files* g_files = nullptr;

engine::Files& files() { return g_files ? *g_files : engine::rt().files(); }

constexpr const char* kBadSuffix = ".bad";
constexpr int kMaxLives = 99;

int levelCount() { return kLevelCount; }

// A finite JSON number, or nullopt.
std::optional<double> number(const nlohmann::json& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// The whole part of a number, clamped before it is converted so that 1e300 stays defined.
int clampedInt(double d, int lo, int hi) {
  d = std::floor(d);
  if (d < lo) return lo;
  if (d > hi) return hi;
  return static_cast<int>(d);
}

bool knownSpeed(int speed) {
  const auto& speeds = config().arrSpeed;
  return std::find(speeds.begin(), speeds.end(), speed) != speeds.end();
}

// One stored value made usable; `fallback` is the default record's value for the key.
// Keys the game does not know are kept as they are.
nlohmann::json usable(const std::string& key, const nlohmann::json& v, const nlohmann::json& fallback) {
  if (key == "language") {
    if (v.is_string() && (v == "en" || v == "vn")) return v;
    return fallback;
  }
  if (key == "isGamepad") return v.is_boolean() ? v : fallback;
  if (key == "volumeMusic" || key == "volumeSound") {
    auto d = number(v);
    return d ? nlohmann::json(std::clamp(*d, 0.0, 1.0)) : fallback;
  }
  if (key == "moveSpeed") {
    auto d = number(v);
    if (d && *d == std::floor(*d) && std::fabs(*d) < 1e6 && knownSpeed(static_cast<int>(*d))) {
      return static_cast<int>(*d);
    }
    return fallback;
  }
  if (key == "levelOpen") {
    auto d = number(v);
    return d ? nlohmann::json(clampedInt(*d, 1, levelCount())) : fallback;
  }
  if (key == "levelCurrent") {
    // Only a level that can be continued from; anything else means no game in progress.
    auto d = number(v);
    if (d && *d >= 0 && *d < levelCount()) return clampedInt(*d, 0, levelCount() - 1);
    return 0;
  }
  if (key == "totalScore") {
    auto d = number(v);
    return d && *d >= 0 ? nlohmann::json(clampedInt(*d, 0, 2000000000)) : fallback;
  }
  if (key == "lifeFish") {
    auto d = number(v);
    return d && *d >= 0 ? nlohmann::json(clampedInt(*d, 0, kMaxLives)) : fallback;
  }
  return v;
}

enum class ReadState { Missing, Bad, Good };

struct FileRead {
  ReadState state = ReadState::Missing;
  std::string raw;      // the bytes, when there were any
  bool unread = false;  // there is a file, but it could not be read
  nlohmann::json data;  // the object, made usable, when Good
};

FileRead readFile() {
  FileRead r;
  const std::string& name = config().filename;
  engine::Files& f = files();
  auto text = f.read(name);
  if (!text) {
    if (f.exists(name)) {
      r.state = ReadState::Bad;
      r.unread = true;
      engine::log(name + " cannot be read");
    } else {
      engine::log(name + " file not found");
    }
    return r;
  }
  r.raw = *text;
  auto doc = engine::parseJson(*text);
  if (doc.is_discarded() || !doc.is_object()) {
    r.state = ReadState::Bad;
    engine::log(name + " does not decode; the settings keep their defaults");
    return r;
  }
  // A key the file lacks comes from the default record, so the next save writes it: an
  // older or hand-made file must not make a setting or the progress impossible to keep.
  const nlohmann::json defaults = defaultRecord();
  r.data = defaults;
  for (auto& [key, value] : doc.items()) {
    auto d = defaults.find(key);
    r.data[key] = usable(key, value, d == defaults.end() ? value : *d);
  }
  r.state = ReadState::Good;
  return r;
}

// A file that does not decode is about to be replaced: keep what it held.
void keepBadCopy(const FileRead& r) {
  if (r.state != ReadState::Bad) return;
  const std::string bad = config().filename + kBadSuffix;
  bool kept = false;
  if (r.unread) {
    kept = files().keepAs(config().filename, bad);  // too large or unreadable: put aside whole
  } else if (r.raw.empty()) {
    return;  // an empty file: nothing to keep
  } else {
    kept = files().write(bad, r.raw);
  }
  if (kept) {
    engine::log(config().filename + " kept as " + bad);
  } else {
    engine::log(config().filename + " could not be kept as " + bad);
  }
}

// What the known fields may take at most once written, with room to spare: the keys the game
// does not know get the rest of what the reader accepts.
constexpr std::size_t kKnownFieldsRoom = 4096;

// Keys the game does not know are kept only while the whole record still reads back: they
// may be written longer than they were read (1e2 comes back as 100.0), and a record past the
// reader's cap would lose the progress at the next start. Past the budget they are dropped,
// in key order, and the log says how many.
void fitToReadCap(nlohmann::json& record) {
  const nlohmann::json defaults = defaultRecord();
  const std::size_t budget = engine::Files::kMaxDocumentBytes - kKnownFieldsRoom;
  std::size_t used = 0;
  std::vector<std::string> dropped;
  for (auto& [key, value] : record.items()) {
    if (defaults.contains(key)) continue;
    // "key":value, as dump writes it (the key escaped as a string)
    const std::size_t cost = nlohmann::json(key).dump().size() + value.dump().size() + 2;
    if (used + cost <= budget) {
      used += cost;
    } else {
      dropped.push_back(key);
    }
  }
  for (const auto& key : dropped) record.erase(key);
  if (!dropped.empty())
    engine::log(config().filename + ": " + std::to_string(dropped.size()) +
                " keys the game does not use dropped, to keep the file within what it reads");
}

bool writeRecord(const nlohmann::json& record) {
  const bool ok = files().write(config().filename, record.dump());
  if (!ok) engine::log(config().filename + " could not be written");
  return ok;
}

SavedData toSaved(const nlohmann::json& data) {
  SavedData s;
  const nlohmann::json d = defaultRecord();
  auto pick = [&](const char* key) -> const nlohmann::json& {
    auto it = data.find(key);
    return it != data.end() ? *it : d.at(key);
  };
  s.language = pick("language").get<std::string>();
  s.levelOpen = pick("levelOpen").get<int>();
  s.levelCurrent = pick("levelCurrent").get<int>();
  s.totalScore = pick("totalScore").get<int>();
  s.lifeFish = pick("lifeFish").get<int>();
  s.moveSpeed = pick("moveSpeed").get<int>();
  s.volumeMusic = pick("volumeMusic").get<double>();
  s.volumeSound = pick("volumeSound").get<double>();
  s.isGamepad = pick("isGamepad").get<bool>();
  return s;
}

}  // namespace

void setSaveFiles(engine::Files* f) { g_files = f; }

namespace {
bool g_saveNoticeGiven = false;
}

bool takeSaveNotice() {
  if (g_saveNoticeGiven || !files().saveFailed()) return false;
  g_saveNoticeGiven = true;
  return true;
}

void resetSaveNotice() { g_saveNoticeGiven = false; }

nlohmann::json defaultRecord() {
  // Taken through the same rules, so a default never carries a value the reader refuses.
  const bool langOk = options().language == "en" || options().language == "vn";
  return {
      {"language", langOk ? options().language : std::string("en")},
      {"levelOpen", std::clamp(progress().level, 1, std::max(1, levelCount()))},
      {"levelCurrent", 0},
      {"totalScore", config().totalscoreDefault},
      {"lifeFish", config().lifeFishDefault},
      {"moveSpeed", knownSpeed(options().moveSpeed) ? options().moveSpeed : 9},
      {"volumeMusic", std::isfinite(options().volumeMusic) ? std::clamp(options().volumeMusic, 0.0, 1.0) : 0.5},
      {"volumeSound", std::isfinite(options().volumeSound) ? std::clamp(options().volumeSound, 0.0, 1.0) : 1.0},
      {"isGamepad", options().isGamepad},
  };
}

bool saveData(const nlohmann::json& partial) {
  FileRead r = readFile();
  // A file that cannot be used is set aside, and the save starts from the default record:
  // what the player just did still goes into it.
  if (r.state != ReadState::Good) {
    keepBadCopy(r);
    r.data = defaultRecord();
  }
  // r.data is already usable, so a partial value that is not falls back to the file's.
  nlohmann::json record = r.data;
  if (partial.is_object()) {
    for (auto& [key, value] : r.data.items()) {
      auto p = partial.find(key);
      if (p != partial.end()) record[key] = usable(key, *p, value);
    }
  }
  fitToReadCap(record);
  return writeRecord(record);
}

std::optional<SavedData> readSaveData() {
  FileRead r = readFile();
  if (r.state != ReadState::Good) return std::nullopt;
  return toSaved(r.data);
}

LoadResult loadSaveDataAtStart() {
  const std::string& name = config().filename;
  if (!files().exists(name)) {
    if (writeRecord(defaultRecord())) {
      engine::log("Luu thanh cong");
      return LoadResult::Created;
    }
    engine::log("Khong luu duoc du lieu");
    return LoadResult::CreateFailed;
  }
  auto saved = readSaveData();
  if (!saved) return LoadResult::Unreadable;
  setLanguage(saved->language);
  setMoveSpeed(saved->moveSpeed);
  setLevel(saved->levelOpen);
  setVolumeMusic(saved->volumeMusic);
  setVolumeSound(saved->volumeSound);
  setGamepad(saved->isGamepad);
  return LoadResult::Loaded;
}

bool saveLevelWon(int level) {
  if (level >= levelCount()) return saveNoGameInProgress();
  nlohmann::json partial = {
      {"levelCurrent", level}, {"totalScore", progress().totalscore}, {"lifeFish", progress().lifeFish}};
  // No record to read: the save starts from the default one, whose levelOpen is compared.
  auto saved = readSaveData();
  const int open = saved ? saved->levelOpen : defaultRecord()["levelOpen"].get<int>();
  if (open < level + 1) partial["levelOpen"] = level + 1;
  return saveData(partial);
}

bool saveNoGameInProgress() {
  return saveData(
      {{"levelCurrent", 0}, {"totalScore", config().totalscoreDefault}, {"lifeFish", config().lifeFishDefault}});
}

bool continueSavedGame() {
  auto saved = readSaveData();
  if (!saved || saved->levelCurrent == 0 || saved->levelCurrent >= levelCount()) return false;
  setLevel(saved->levelCurrent);
  setTotalScore(saved->totalScore);
  setLives(saved->lifeFish);
  return true;
}

bool startNewGameFromSave() {
  auto saved = readSaveData();
  if (!saved) return false;
  setLevel(saved->levelOpen);
  return true;
}

bool resetSaveData() {
  const std::string& name = config().filename;
  if (files().exists(name) && !files().remove(name)) {
    engine::log(name + " could not be deleted");
    return false;
  }
  setLevel(1);
  setUsername(std::nullopt);
  return writeRecord(defaultRecord());
}

std::optional<std::string> readRunRecordFile() {
  if (!files().exists(runRecord::kFileName)) return std::nullopt;
  return files().read(runRecord::kFileName);
}

bool writeRunRecordFile(const std::string& bytes) {
  const bool ok = files().write(runRecord::kFileName, bytes);
  if (!ok) engine::log(std::string("run record: could not write ") + runRecord::kFileName);
  return ok;
}

std::optional<std::string> readDailyRecordFile() {
  if (!files().exists(runRecord::kDailyFileName)) return std::nullopt;
  return files().read(runRecord::kDailyFileName);
}

bool writeDailyRecordFile(const std::string& bytes) {
  const bool ok = files().write(runRecord::kDailyFileName, bytes);
  if (!ok) engine::log(std::string("run record: could not write ") + runRecord::kDailyFileName);
  return ok;
}

std::optional<std::string> readDailyLogFile() {
  if (!files().exists(kDailyLogFile)) return std::nullopt;
  return files().read(kDailyLogFile);
}

bool writeDailyLogFile(const std::string& text) {
  const bool ok = files().write(kDailyLogFile, text);
  if (!ok) engine::log(std::string("daily: could not write ") + kDailyLogFile);
  return ok;
}

std::optional<std::string> readDocument(const std::string& name) {
  if (!files().exists(name)) return std::nullopt;
  return files().read(name);
}

bool writeDocument(const std::string& name, const std::string& bytes) { return files().write(name, bytes); }

bool removeDocument(const std::string& name) { return files().remove(name); }

}  // namespace game
