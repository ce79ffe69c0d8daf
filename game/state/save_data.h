// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saved progress and settings: data.txt in the documents folder, one JSON object.
//
// Unusable content never stops the game. A file that is empty, not JSON, or JSON that is
// not an object does not decode as a whole: the settings stay at their defaults, and the
// first save keeps a copy of it as data.txt.bad before writing the default record with that
// save's values in it. In a file
// that decodes, each value that cannot be used is replaced field by field: a level outside
// 1..44 is clamped, volumes are clamped to 0..1, and a value of the wrong type, an unknown
// speed or language, a negative score or life count, or a level in progress that is not a
// level to continue from is replaced by its default; a key that is missing reads as its
// default. A file nesting arrays or objects deeper than engine::kMaxJsonDepth does not
// decode either.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Files;
}

namespace game {

// The file's record with every value usable.
struct SavedData {
  std::string language = "en";
  int levelOpen = 1;     // highest unlocked level
  int levelCurrent = 0;  // last level won in the game in progress; 0: none
  int totalScore = 0;    // of the game in progress after levelCurrent
  int lifeFish = 3;
  int moveSpeed = 9;
  double volumeMusic = 0.5;
  double volumeSound = 1;
  bool isGamepad = true;
};

// The record written when there is no file (or none that can be read): the current
// settings of global, levelOpen = level of global, and no game in progress.
nlohmann::json defaultRecord();

// Merges a partial record into data.txt: every key the file holds keeps its value unless
// the partial record gives one. A known key the file lacks is read as its default, so the
// save writes every field; keys the game does not know are kept as they are while the
// record stays within what the reader takes (past that they are dropped, logged), and the
// partial record adds none. When the file cannot be read the partial record is merged into
// the default record instead. True when written.
bool saveData(const nlohmann::json& partial = nlohmann::json::object());

// The file decoded and made usable, or nullopt when it is missing or does not decode.
std::optional<SavedData> readSaveData();

enum class LoadResult {
  Loaded,        // settings and levelOpen taken into global
  Created,       // no file: the default record was written ("Luu thanh cong")
  CreateFailed,  // no file, and it could not be written ("Khong luu duoc du lieu")
  Unreadable,    // the file does not decode: defaults kept, the file left as it is
};

// The loading scene's read: language, moveSpeed, level (from levelOpen), the volumes and
// isGamepad into global, or the default record written when there is no file.
LoadResult loadSaveDataAtStart();

// Level won (showWin). Below the last level: the game in progress becomes this level with
// the totals of global, and levelOpen rises to level + 1 when it is lower. The last level:
// no game in progress any more.
bool saveLevelWon(int level);

// Last life lost, or a new game chosen: no game in progress (levelCurrent 0, the default
// total and lives).
bool saveNoGameInProgress();

// The continue choice: when a game can be continued (levelCurrent not 0 and below the
// number of levels), level, totalscore and lifeFish of global come from the file; true then.
bool continueSavedGame();

// The new-game choice: level of global becomes levelOpen; false when there is no file to
// read.
bool startNewGameFromSave();

// The data reset: deletes data.txt; when that worked (or there was none), level of global
// goes back to 1, the player name is forgotten, and the default record is written, so the
// settings survive and the progress does not. False when the file could not be deleted.
bool resetSaveData();

// True the first time it is asked after saving has proved impossible (the documents folder
// cannot be written, or a write into it failed: read-only, missing, full), false after
// that and before: the player is told once a run. resetSaveNotice starts a run over.
bool takeSaveNotice();
void resetSaveNotice();

// The run record of the game (runRecord::kFileName), in the same folder and written the same
// crash-safe way as data.txt.
std::optional<std::string> readRunRecordFile();
bool writeRunRecordFile(const std::string& bytes);
// The record of the last run of the day's reef (runRecord::kDailyFileName), kept the same way.
std::optional<std::string> readDailyRecordFile();
bool writeDailyRecordFile(const std::string& bytes);
// The day's reef on this device (daily.json: the best of the day, the streak), kept the same way.
inline constexpr const char* kDailyLogFile = "daily.json";
std::optional<std::string> readDailyLogFile();
bool writeDailyLogFile(const std::string& text);
// Any other file of the documents folder, read, written and removed the same way (the queue
// of day's runs not yet sent: daily_unsent_N.bin).
std::optional<std::string> readDocument(const std::string& name);
bool writeDocument(const std::string& name, const std::string& bytes);
bool removeDocument(const std::string& name);

// The documents folder used for data.txt: the runtime's, unless a test gives its own.
void setSaveFiles(engine::Files* files);

}  // namespace game
