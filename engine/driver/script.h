// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headless driver's script: parsing (all lines first, so a bad line stops before the run)
// and running against the runtime.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/input/touch.h"

namespace engine {

struct ScriptCommand {
  enum class Kind { Wait, Until, Key, Back, Touch, Tap, Focus, Window, Text, Screenshot, Dump, Expect, Quit };
  Kind kind = Kind::Quit;
  int line = 0;
  double ms = 0;                              // wait, until's limit
  std::optional<KeyPhase> keyPhase;           // key: down or up; none for press (down, a tick, up)
  TouchPhase touchPhase = TouchPhase::Began;  // touch
  std::string name;                           // key name
  int code = 0;                               // key native code
  double x = 0, y = 0;                        // touch, tap
  int width = 0, height = 0;                  // window: its new size in pixels
  bool gained = false;                        // focus: gained or lost
  std::string path;                           // screenshot, dump
  std::string field, value;                   // until, expect; text: what is typed
};

struct ScriptError {
  int line = 0;
  std::string message;
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::optional<ScriptError> error;
};

// Blank lines and lines starting with '#' are skipped.
ParsedScript parseScript(const std::string& text);

// The dump field at a dotted path ("audio.1.sound": object keys, or array indices), or null.
nlohmann::json dumpField(const nlohmann::json& dump, const std::string& path);
// A field written compactly: strings bare, absent as null. Numbers compare by value.
std::string compactValue(const nlohmann::json& v);
bool valueMatches(const nlohmann::json& v, const std::string& expected);

class ScriptRunner {
 public:
  // Runs the commands; returns 0, or 1 when an expect or until failed. Stops early when the
  // app asks to exit.
  int run(const std::vector<ScriptCommand>& cmds);
  // One tick, keeping to real time while IO is in flight.
  void step();
  // The dump's field, built from just the provider the path starts with.
  nlohmann::json field(const std::string& path) const;
  bool failed() const { return failed_; }
  // The same run in slices, for a host that cannot block (the browser's frame callback):
  // goes on from where the last call stopped, for about budgetMs of real time, and returns
  // true once the script has ended. While IO is in flight it ticks no faster than real time
  // and hands control back between ticks, so replies can arrive.
  bool resume(const std::vector<ScriptCommand>& cmds, double budgetMs);

 private:
  bool exec(const ScriptCommand& c);  // false: quit
  void waitMs(double ms);
  bool failed_ = false;
  double realAnchor_ = -1;
  std::size_t pc_ = 0;    // resume(): the next command
  bool pending_ = false;  // resume(): a wait or until is under way
  double target_ = 0;     // its end in the script's time
  // The script's time: a tick's length a step, whatever the game's pace (paused, it still
  // passes, so a wait ends; at double speed a wait plays twice as many ticks).
  std::int64_t scriptTicks_ = 0;
  double scriptMs() const { return static_cast<double>(scriptTicks_) * kTickMs; }
};

// The engine's own dump fields: scene, overlay, texts, time, display, alert, url, lastKey.
void registerEngineDumpProviders();
// Every visible text (Text objects and overrides of textForDump), in drawing order.
std::vector<std::string> visibleTexts();

}  // namespace engine
