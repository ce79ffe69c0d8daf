// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the game is configured with: fixed values set before the first scene and never
// changed after, plus the score server's upload address (set once at start-up).
#include <optional>
#include <string>
#include <vector>

namespace game {

// The build's version (the CMake project's) and the game's web address (REEFBITE_HOMEPAGE,
// "" when the build names none).
extern const char* const version;
extern const char* const homepage;
// The logical screen every scene lays out on.
inline constexpr int kScreenW = 800;
inline constexpr int kScreenH = 480;
// Levels of the game: the level table holds exactly this many (data.txt is clamped to it).
inline constexpr int kLevelCount = 44;

inline constexpr const char* kBmfArial = "bitfont/arial";
inline constexpr const char* kBmfUvnDalat = "bitfont/uvn_dalat";
inline constexpr const char* kBmfUvnDalat2 = "bitfont/uvn_dalat2";

// The score server's upload path, appended to its base address to make `url`.
inline constexpr const char* kSendScorePath = "/api/brinovo/sendscore.php";

// One logical button of the key map (the default list, the live map and key_setup.sys).
struct KeyRecord {
  std::string name;                    // "left", "right", "up", "down", "select", "back"
  std::optional<std::string> keyName;  // platform key name of the assigned key
  std::optional<int> keyCode;          // native code: stored, never matched
  bool isNotController = false;        // made up on the fly for a key outside the map
};

struct GameConfig {
  struct {
    std::string image = "images/";
    std::string audio = "audio/";
  } path;
  struct {
    std::string script = "scripts.";
    std::string lib = "scripts.libraries.";
  } require;
  std::string filename = "data.txt";
  std::string url = kSendScorePath;  // the score server's base address goes in front at start-up
  std::string ext_audio = ".mp3";
  // The sounds the level loading scene loads, in order, and the level scene releases.
  std::vector<std::string> list_audio_ingame = {"eat1",     "eat2",     "eat3",      "eatstar", "eat1Up",
                                                "complete", "gameover", "sorry",     "warning", "botno",
                                                "angel",    "no",       "tangtruong"};
  std::vector<std::string> list_soundtrack_ingame = {"nhacnen1", "nhacnen2", "nhacnen3", "nhacnen4", "nhacnenthuthach"};
  // The default key list.
  std::vector<KeyRecord> key_controller = {{"left", "left", {}, false},     {"right", "right", {}, false},
                                           {"up", "up", {}, false},         {"down", "down", {}, false},
                                           {"select", "center", {}, false}, {"back", "back", {}, false}};
  std::vector<int> arrSpeed = {6, 9, 12};  // the three swim speeds of the options
  int levelDefault = 1;
  int lifeFishDefault = 3;
  int totalscoreDefault = 0;
  // Layout constants
  int khoangtrongX = 200;
  int khoangtrongY = 100;
};

// Read by anyone; written only here (game_config.cpp).
const GameConfig& config();

// url = the score server's base address (a trailing "/" dropped) + kSendScorePath.
void setScoreServerBase(const std::string& base);

// Puts the configuration back to its initial values (part of resetGlobal).
void resetConfig();

}  // namespace game
