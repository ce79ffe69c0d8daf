#pragma once
// The one shared-state record of the game, `global`, and the values published beside it at
// start-up. Every module reads and writes the fields directly.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"

namespace engine {
class Sound;
}

namespace game {

namespace libBmf {
class Font;  // a loaded bitmap font (game/support/libBmf)
}

// ---------------------------------------------------------------------------------------
// Published values

inline constexpr const char* version = "1.0.0";
inline constexpr int _W = 800;  // logical screen
inline constexpr int _H = 480;
// Levels of the game: the level table holds exactly this many (data.txt is clamped to it).
inline constexpr int kLevelCount = 44;
// Stretch compensation: 1 on a 5:3 screen; set at start-up by publishScale.
inline double _dxScale = 1;
inline double _dyScale = 1;

namespace libFunction {
// The stretch-compensation factors for a window of this size showing the 800 x 480 canvas
// stretched on each axis: with sx, sy the canvas units per window pixel and m the larger,
// (sx / m, sy / m). The axis stretched less keeps 1. A window with no area gives (1, 1).
std::pair<double, double> getScale(double windowWidth, double windowHeight);
}  // namespace libFunction

// Sets _dxScale and _dyScale for this window size.
void publishScale(double windowWidth, double windowHeight);

// ---------------------------------------------------------------------------------------
// Handle lists: `timer` and `tween` of global

// Handles kept in a list (most of them, appended at the end) or under a name ("songdanh",
// "botnuoc", ...). Pausing, resuming and cancelling act on both kinds at once. Handles may
// be null; they are skipped.
template <class Handle>
class HandleList {
 public:
  using Ptr = std::shared_ptr<Handle>;

  // Appends at the end; returns its 1-based position. Handles that have finished are
  // dropped first so that a long level does not pile up dead entries.
  int add(Ptr h) {
    if constexpr (requires(const Handle& x) { x.isActive(); }) {
      std::erase_if(list_, [](const Ptr& p) { return !p || !p->isActive(); });
    }
    list_.push_back(std::move(h));
    return static_cast<int>(list_.size());
  }

  // Keeps h under the name. A handle already there is cancelled: once its name is taken it
  // could no longer be reached, and an endless timer would run on for good.
  void set(const std::string& name, Ptr h) {
    auto it = named_.find(name);
    if (it != named_.end()) {
      if (it->second && it->second != h) it->second->cancel();
      if (h) {
        it->second = std::move(h);
      } else {
        named_.erase(it);
      }
    } else if (h) {
      named_.emplace(name, std::move(h));
    }
  }

  Ptr get(const std::string& name) const {
    auto it = named_.find(name);
    return it == named_.end() ? nullptr : it->second;
  }
  Ptr at(int position) const {  // 1-based
    if (position < 1 || position > static_cast<int>(list_.size())) return nullptr;
    return list_[static_cast<size_t>(position - 1)];
  }
  bool has(const std::string& name) const { return named_.count(name) != 0; }

  // Cancels and forgets the named handle.
  void remove(const std::string& name) {
    auto it = named_.find(name);
    if (it == named_.end()) return;
    if (it->second) it->second->cancel();
    named_.erase(it);
  }

  // Pause and resume skip handles that have already finished.
  void pauseAll() {
    forEach([](Handle& h) {
      if (alive(h)) h.pause();
    });
  }
  void resumeAll() {
    forEach([](Handle& h) {
      if (alive(h)) h.resume();
    });
  }
  // Cancels every handle and leaves the list empty.
  void cancelAll() {
    auto list = std::move(list_);
    auto named = std::move(named_);
    list_.clear();
    named_.clear();
    for (auto& p : list)
      if (p) p->cancel();
    for (auto& [name, p] : named)
      if (p) p->cancel();
  }

  size_t size() const { return list_.size(); }  // list entries
  bool empty() const { return list_.empty() && named_.empty(); }
  const std::vector<Ptr>& list() const { return list_; }
  const std::map<std::string, Ptr>& named() const { return named_; }

 private:
  static bool alive(const Handle& h) {
    if constexpr (requires { h.isActive(); }) {
      return h.isActive();
    } else {
      return true;
    }
  }
  template <class Fn>
  void forEach(Fn fn) {
    // Copies: a handle's pause may run code that adds to the list.
    auto list = list_;
    auto named = named_;
    for (auto& p : list)
      if (p) fn(*p);
    for (auto& [name, p] : named)
      if (p) fn(*p);
  }

  std::vector<Ptr> list_;
  std::map<std::string, Ptr> named_;
};

using TimerList = HandleList<engine::Timer>;
using TweenList = HandleList<engine::Tween>;

// ---------------------------------------------------------------------------------------
// Records kept in global

// One logical button of the key map (the default list, the live map and key_setup.sys).
struct KeyRecord {
  std::string name;                    // "left", "right", "up", "down", "select", "back"
  std::optional<std::string> keyName;  // platform key name of the assigned key
  std::optional<int> keyCode;          // native code: stored, never matched
  bool isNotController = false;        // made up on the fly for a key outside the map
};

// Stars eaten in this level run: the first (only) entry of eatSanvat.
struct EatSanvat {
  std::optional<int> star;
};

// Eaten fish of this level run: size level -> fish type -> count (ascending keys).
using EatFishTable = std::map<int, std::map<int, int>>;

struct BmfFonts {
  std::shared_ptr<libBmf::Font> arial;       // "bitfont/arial"
  std::shared_ptr<libBmf::Font> uvn_dalat;   // "bitfont/uvn_dalat"
  std::shared_ptr<libBmf::Font> uvn_dalat2;  // "bitfont/uvn_dalat2"
};

inline constexpr const char* kBmfArial = "bitfont/arial";
inline constexpr const char* kBmfUvnDalat = "bitfont/uvn_dalat";
inline constexpr const char* kBmfUvnDalat2 = "bitfont/uvn_dalat2";

// The score server's upload path, appended to its base address to make `url`.
inline constexpr const char* kSendScorePath = "/api/brinovo/sendscore.php";

struct Global {
  // Containers
  TimerList timer;
  TweenList tween;
  std::map<std::string, std::shared_ptr<engine::Sound>> audio;  // loaded sounds by name
  BmfFonts bmf;

  // Paths, names and lists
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
  std::vector<std::string> list_audio_ingame = {"eat1",    "eat2",     "eat3",  "eatstar", "eat1Up",
                                                "complete", "gameover", "sorry", "warning", "botno",
                                                "angel",   "no",       "tangtruong"};
  std::vector<std::string> list_soundtrack_ingame = {"nhacnen1", "nhacnen2", "nhacnen3", "nhacnen4",
                                                     "nhacnenthuthach"};
  std::vector<KeyRecord> key_controller = {
      {"left", "left", {}, false}, {"right", "right", {}, false},   {"up", "up", {}, false},
      {"down", "down", {}, false}, {"select", "center", {}, false}, {"back", "back", {}, false}};
  std::vector<int> arrSpeed = {6, 9, 12};

  // Settings (kept in data.txt)
  std::string language = "en";
  int moveSpeed = 9;
  double volumeMusic = 0.5;
  double volumeSound = 1;
  bool isGamepad = true;
  std::optional<std::string> username;  // memory only

  // Game progress
  int levelDefault = 1;
  int levelCurrent = 0;
  int lifeFishDefault = 3;
  int totalscoreDefault = 0;
  int level = 1;
  int lifeFish = 3;
  int totalscore = 0;

  // Level-run state
  double muctieu = 0;
  int scorecurrent = 0;
  int dieFish = 0;
  int upFish = 0;
  std::optional<EatFishTable> eatFish;
  std::vector<EatSanvat> eatSanvat = {EatSanvat{}};
  bool isWin = false;
  bool isGameOver = false;
  bool isViaScene = false;
  bool isPlaygame = false;

  // Screen flags
  bool isPause = false;
  bool isShowing = false;
  std::optional<std::string> popupName;
  bool isBack = false;
  bool isExit = false;
  bool isShowScene = false;
  std::optional<std::string> nameFile;

  // Layout constants
  int khoangtrongX = 200;
  int khoangtrongY = 100;

  // What the level scene clears each time it is built.
  void resetLevelRun();
};

// The record, created on first use and never replaced.
Global& global();

// Cancels every timer and tween held in global and puts every field back to its initial
// value (tests, and a clean start-up). The record stays the same object.
void resetGlobal();

// url = the score server's base address (a trailing "/" dropped) + kSendScorePath.
void setScoreServerBase(const std::string& base);

// Every field of global for the state dump; handles and fonts show as counts and names.
nlohmann::json dumpGlobal();

}  // namespace game
