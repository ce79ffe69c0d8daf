// SPDX-License-Identifier: GPL-3.0-or-later
// reefbite-soak: the game itself, headless, with a player of its own on the frame loop. The
// autopilot plays the levels in order; this player works the menus and popups around them
// the way a person would (taps on the buttons), mixes in random taps and key presses during
// play, and keeps a record of resident memory at the start of every level.
//
//   reefbite-soak --headless --docs DIR --autoplay [--soak-levels N] [--soak-replays N]
//                 [--soak-report FILE]
//
// Every level gets one detour, chosen by its number: pause and resume, pause and options,
// pause and leave-no, replay from the pause, leave the level for the menu and continue, leave
// at the completion popup and continue; one level in eleven is played to a game over (the
// autopilot is told that threats are food, with one life left) and started again from the
// menu. With --soak-levels N the process quits after N levels won; started again on the same
// documents folder it continues the saved game from the menu. --soak-replays N replays each
// level N times from its completion popup (resident memory of every play in the record), to
// see memory over the same level again and again. Exit code 1 when the player got
// stuck (the same state for ten minutes of game time), 0 otherwise.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/engine.h"
#include "engine/display/group.h"
#include "engine/driver/app.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/startup/startup.h"
#include "game/autopilot/autopilot.h"
#include "game/play/level_data.h"
#include "game/scenes/popup.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REEFBITE_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define REEFBITE_SOAK_ASAN 1
#endif
#ifndef REEFBITE_SOAK_ASAN
#define REEFBITE_SOAK_ASAN 0
#endif
#if REEFBITE_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#ifndef REEFBITE_RESOURCE_DIR
#define REEFBITE_RESOURCE_DIR ""
#endif

namespace {

using engine::rt;
using nlohmann::json;

long residentKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory of what the game holds, not of what the allocator keeps at hand: freed
// memory (and, under the address sanitizer, its quarantine) goes back to the system first,
// so that the figures of one level and the next compare like with like. The figures the
// memory bound is checked on.
long settledResidentKb() {
#if REEFBITE_SOAK_ASAN
  __sanitizer_purge_allocator();
#else
  ::malloc_trim(0);
#endif
  return residentKb();
}

long peakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::shared_ptr<engine::DisplayObject> findNamed(const std::shared_ptr<engine::DisplayObject>& o,
                                                 const std::string& name) {
  if (!o) return nullptr;
  if (o->name == name && o->isVisible) return o;
  if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
    for (int i = 0; i < g->numChildren(); ++i)
      if (auto f = findNamed(g->child(i), name)) return f;
  return nullptr;
}

class SoakPlayer : public engine::System {
 public:
  SoakPlayer(int levelsToWin, int replaysPerLevel, std::string reportFile, unsigned seed)
      : levelsToWin_(levelsToWin), replaysPerLevel_(replaysPerLevel), reportFile_(std::move(reportFile)), rng_(seed) {}

  bool failed() const { return failed_; }

  void afterTick() override {
    const double now = rt().clock().now();
    if (pendingRelease_ && now >= releaseAt_) {
      rt().input().touch(engine::TouchPhase::Ended, releaseX_, releaseY_, kTouchId);
      pendingRelease_ = false;
    }
    if (pendingKeyUp_ && now >= keyUpAt_) {
      rt().input().key(engine::KeyPhase::Up, keyName_);
      pendingKeyUp_ = false;
    }
    const std::string state = describe();
    if (state != lastState_) {
      lastState_ = state;
      stateSince_ = now;
    }
    if (now - stateSince_ > 600000) {
      fail("no progress for ten minutes in state " + state);
      return;
    }
    if (now < busyUntil_ || pendingRelease_ || rt().scenes().isTransitioning()) return;

    if (auto p = game::currentPopup(); p && !rt().scenes().overlayId().empty()) {
      if (p->isShown() && now - stateSince_ > 700) popup(*p);
      return;
    }
    const std::string scene = rt().scenes().currentId();
    if (scene == "scripts.level") {
      level(now);
    } else if (scene == "scripts.menu") {
      if (now - stateSince_ > 1500) {
        if (finished_) {
          summary();
          rt().requestExit();
          return;
        }
        tap(500, 300, 1500);  // "tap to start"
      }
    } else if (scene == "scripts.map") {
      // The map goes on by itself after its blinking; when it waits for a choice, the level to
      // play is the highest open one.
      // play (the highest open level), or its dot when there is one.
      if (now - stateSince_ > 6000) {
        auto view = rt().scenes().current() ? rt().scenes().current()->view() : nullptr;
        auto dot = findNamed(view, "dot" + std::to_string(game::progress().level));
        if (dot && now - stateSince_ < 20000) {
          auto b = dot->contentBounds();
          tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 3000);
        } else {
          tap(750, 430, 3000);  // the map's play button
        }
      }
    } else if (scene == "scripts.credit") {
      if (now - stateSince_ > 3000) {
        key("back", 2000);
      }
    } else if (scene == "scripts.setupkey") {
      if (now - stateSince_ > 2000) fail("the key setup opened; the soak starts with isGamepad false");
    }
  }

 private:
  static constexpr int kTouchId = 77;

  std::string describe() const {
    auto p = game::currentPopup();
    std::string s = rt().scenes().currentId() + "|" + rt().scenes().overlayId();
    if (p && !rt().scenes().overlayId().empty()) s += ":" + p->kind;
    s += "|" + std::to_string(game::progress().level) + (game::levelRun().isPlaygame ? "|play" : "|still");
    return s;
  }

  void fail(const std::string& why) {
    engine::log("soak: FAILED: " + why);
    failed_ = true;
    summary();
    rt().requestExit();
  }

  void tap(double x, double y, double busyMs = 400) {
    rt().input().touch(engine::TouchPhase::Began, x, y, kTouchId);
    pendingRelease_ = true;
    releaseX_ = x;
    releaseY_ = y;
    releaseAt_ = rt().clock().now() + 1;
    busyUntil_ = rt().clock().now() + busyMs;
  }

  void key(const std::string& name, double busyMs = 300) {
    rt().input().key(engine::KeyPhase::Down, name);
    pendingKeyUp_ = true;
    keyName_ = name;
    keyUpAt_ = rt().clock().now() + 1;
    busyUntil_ = rt().clock().now() + busyMs;
  }

  bool press(game::PopupScene& p, const std::string& button) {
    auto it = p.buttons.find(button);
    if (it == p.buttons.end() || !it->second->isEnabled()) return false;
    auto b = it->second->contentBounds();
    engine::log("soak: " + p.kind + " -> " + button);
    tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2, 900);
    return true;
  }

  // What this level does besides being played, by its number.
  enum class Detour { Resume, Options, LeaveNo, Replay, LeaveAndContinue, LeaveAtComplete, GameOver };
  Detour detourFor(int level) const {
    if (level % 11 == 5) return Detour::GameOver;
    switch (level % 6) {
      case 1: return Detour::Resume;
      case 2: return Detour::Options;
      case 3: return Detour::LeaveNo;
      case 4: return Detour::Replay;
      case 5: return Detour::LeaveAndContinue;
      default: return Detour::LeaveAtComplete;
    }
  }

  void popup(game::PopupScene& p) {
    const Detour d = detourFor(game::progress().level);
    const bool detourDue = !detourDone_.count(game::progress().level);
    const std::string& k = p.kind;
    if (k == "pause") {
      if (detourDue && d == Detour::Options && !optionsSeen_) {
        optionsSeen_ = true;
        press(p, "option");
      } else if (detourDue && d == Detour::Replay) {
        detourDone_.insert(game::progress().level);
        note("replay");
        press(p, "reset");
      } else if (detourDue && (d == Detour::LeaveNo || d == Detour::LeaveAndContinue)) {
        press(p, "home");
      } else {
        if (detourDue && (d == Detour::Resume || d == Detour::Options)) {
          detourDone_.insert(game::progress().level);
          note(d == Detour::Resume ? "pause-resume" : "pause-options");
        }
        press(p, "close");
      }
    } else if (k == "option") {
      press(p, "closeoption");
    } else if (k == "exit") {
      if (detourDue && (d == Detour::LeaveAndContinue || d == Detour::LeaveAtComplete)) {
        detourDone_.insert(game::progress().level);
        note(d == Detour::LeaveAndContinue ? "leave-mid-level" : "leave-at-complete");
        press(p, "yesexit");
      } else {
        if (detourDue && d == Detour::LeaveNo) {
          detourDone_.insert(game::progress().level);
          note("leave-no");
        }
        press(p, "noexit");
      }
    } else if (k == "complete") {
      if (replays_[game::progress().level] < replaysPerLevel_) {
        ++replays_[game::progress().level];
        note("replay-after-win");
        press(p, "reset");
        return;
      }
      if (wonThisProcess_ >= levelsToWin_ + replaysPerLevel_ * levelsToWin_ && levelsToWin_ > 0) {
        note("restart");
        summary();
        rt().requestExit();
        busyUntil_ = 1e18;
        return;
      }
      if (detourDue && d == Detour::LeaveAtComplete) {
        press(p, "home");
      } else {
        press(p, "next");
      }
    } else if (k == "gameover") {
      note("game-over");
      press(p, "noupload");
    } else if (k == "win") {
      note("last level won");
      finished_ = true;
      press(p, "noupload");
    } else if (k == "playgame") {
      press(p, "continue");
    } else if (k == "quit") {
      press(p, "noexit");
    } else {
      // anything else (a name entry, a reset question): leave it as a player would
      if (!press(p, "cancel") && !press(p, "noresetdata")) key("back", 900);
    }
  }

  void level(double now) {
    if (!game::levelRun().isPlaygame) {
      wasPlaying_ = false;
      if (game::levelRun().isWin && !countedWin_) {
        countedWin_ = true;
        ++wonThisProcess_;
        ++won_;
        suicidal_ = false;
        note("won");
      }
      return;
    }
    if (!wasPlaying_) {
      wasPlaying_ = true;
      countedWin_ = false;
      playStart_ = now;
      suicidal_ = false;
      if (game::progress().level != currentLevel_)
        startLevel(game::progress().level);
      else if (!levels_.empty())
        levels_.back()["replayRssKb"].push_back(settledResidentKb());
      if (detourFor(game::progress().level) == Detour::GameOver && !detourDone_.count(game::progress().level)) {
        detourDone_.insert(game::progress().level);
        game::setLives(1);
        suicidal_ = true;
        note("going for a game over");
      }
      nextNoise_ = now + std::uniform_int_distribution<int>(2000, 6000)(rng_);
    }
    // the detours that start with a pause, once into the level
    const Detour d = detourFor(game::progress().level);
    if (!detourDone_.count(game::progress().level) && d != Detour::LeaveAtComplete && d != Detour::GameOver &&
        now - playStart_ > 8000) {
      key("back", 1500);
      return;
    }
    if (now >= nextNoise_) {
      noise();
      nextNoise_ = now + std::uniform_int_distribution<int>(1500, 7000)(rng_);
    }
  }

  // A random tap somewhere on the canvas or a random key press: a distracted player.
  void noise() {
    static const char* keys[] = {"left", "right", "up", "down", "center", "a", "space", "buttonA", "buttonX"};
    if (std::uniform_int_distribution<int>(0, 1)(rng_) == 0) {
      tap(std::uniform_int_distribution<int>(0, 799)(rng_), std::uniform_int_distribution<int>(0, 479)(rng_), 100);
    } else {
      key(keys[std::uniform_int_distribution<int>(0, 8)(rng_)], 100);
    }
    ++noise_;
  }

  void startLevel(int level) {
    currentLevel_ = level;
    optionsSeen_ = false;
    const long rss = settledResidentKb();
    levels_.push_back({{"level", level},
                       {"time", rt().clock().now()},
                       {"rssKb", rss},
                       {"events", json::array()},
                       {"replayRssKb", json::array()}});
    engine::log("soak: level " + std::to_string(level) + ", resident " + std::to_string(rss) + " kB");
    writeReport();
  }

  void note(const std::string& what) {
    engine::log("soak: " + what + " (level " + std::to_string(game::progress().level) + ")");
    if (!levels_.empty()) levels_.back()["events"].push_back(what);
    writeReport();
  }

  void summary() { writeReport(); }

  void writeReport() {
    if (reportFile_.empty()) return;
    json j = {{"levels", levels_},     {"won", won_},       {"noise", noise_},       {"peakKb", peakKb()},
              {"rssKb", residentKb()}, {"failed", failed_}, {"finished", finished_}, {"time", rt().clock().now()}};
    std::ofstream(reportFile_ + ".tmp") << j.dump(1);
    std::rename((reportFile_ + ".tmp").c_str(), reportFile_.c_str());
  }

 public:
  bool suicidal_ = false;

 private:
  int levelsToWin_;
  int replaysPerLevel_;
  std::map<int, int> replays_;
  std::string reportFile_;
  std::mt19937 rng_;
  bool failed_ = false, finished_ = false;
  bool pendingRelease_ = false, pendingKeyUp_ = false;
  double releaseAt_ = 0, releaseX_ = 0, releaseY_ = 0, keyUpAt_ = 0, busyUntil_ = 0;
  std::string keyName_;
  std::string lastState_;
  double stateSince_ = 0, playStart_ = 0, nextNoise_ = 0;
  bool wasPlaying_ = false, countedWin_ = false, optionsSeen_ = false;
  int currentLevel_ = 0, wonThisProcess_ = 0, won_ = 0, noise_ = 0;
  std::set<int> detourDone_;
  json levels_ = json::array();
};

std::shared_ptr<SoakPlayer>& player() {
  static std::shared_ptr<SoakPlayer> p;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  engine::AppConfig cfg = game::startup::appConfig(REEFBITE_RESOURCE_DIR);
  cfg.flags.push_back({.name = "soak-levels",
                       .help = "quit after N levels won (0: play to the end)",
                       .settingsKey = "soak-levels",
                       .takesValue = true,
                       .valueName = "N"});
  cfg.flags.push_back({.name = "soak-report",
                       .help = "write the soak's record (JSON) here",
                       .settingsKey = "soak-report",
                       .takesValue = true,
                       .valueName = "FILE"});
  cfg.flags.push_back({.name = "soak-replays",
                       .help = "replay every level N times after winning it",
                       .settingsKey = "soak-replays",
                       .takesValue = true,
                       .valueName = "N"});
  auto start = cfg.onStart;
  cfg.onStart = [start] {
    if (start) start();
    const int levels = std::atoi(rt().settings().getOr("soak-levels", "0").c_str());
    const unsigned seed = static_cast<unsigned>(std::atoi(rt().settings().getOr("seed", "1").c_str()));
    const int replays = std::atoi(rt().settings().getOr("soak-replays", "0").c_str());
    player() = std::make_shared<SoakPlayer>(levels, replays, rt().settings().getOr("soak-report", ""), seed);
    rt().addSystem(player());
    // On the game-over level the bot is told every threat is food.
    game::autopilot::addProbe([](game::autopilot::World& w) {
      if (!player() || !player()->suicidal_) return;
      for (auto& t : w.things)
        if (t.kind == game::autopilot::Thing::Kind::Threat) {
          t.kind = game::autopilot::Thing::Kind::Prey;
          t.value = 1000;
        }
    });
  };
  int code = engine::runApp(argc, argv, cfg);
  const bool failed = player() && player()->failed();
  player().reset();
  return code != 0 ? code : failed ? 1 : 0;
}
