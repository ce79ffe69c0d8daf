// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The app entry: flags, settings, the window or the headless canvas, the loop or the script.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/input/touch.h"

union SDL_Event;

namespace engine {

struct AppFlag {
  std::string name;                 // without dashes: "level" for --level
  std::string help;                 // one line for --help
  std::string settingsKey;          // where the value lands in rt().settings(); empty: same as name
  bool takesValue = false;          // --level N; false: a switch, stored as "true"
  std::string valueName = "VALUE";  // shown in --help
  // Says what is wrong with a value ("" when it can be used); a flag with a bad value stops
  // the start with that message and exit code 2.
  std::function<std::string(const std::string&)> check;
  // With takesValue: the value may be left out (--daily, --daily 2027-01-01, --daily=...);
  // the next argument is its value unless it is itself a flag. Left out, the value is "".
  bool valueOptional = false;
};

struct AppConfig {
  std::string name = "app";  // folders ($XDG_DATA_HOME/<name>), env prefix (<NAME>_KEY)
  std::string title;         // window title; empty: name
  std::string version = "0.0.0";
  std::vector<AppFlag> flags;                   // the game's own flags
  std::map<std::string, std::string> defaults;  // compiled-in settings
  std::string resourceDir;                      // compiled-in resource folder, tried after the ones beside the binary
  // Files the resource folder must hold (relative paths). When one is missing the app says
  // which and where it looked, and ends with kExitMissingResources before opening anything.
  std::vector<std::string> requiredResources;
  std::string windowIcon;               // resource image shown as the window's icon; empty: none
  bool backExitsWhenUnhandled = false;  // an unhandled "back" key ends the app
  std::function<void()> onStart;        // runs once everything is up, before the first tick
};

// Parses flags, loads settings (defaults < settings.json < environment < flags), opens the
// window or the headless canvas, runs onStart, then the loop or the script. Returns the exit
// code: 0, 1 when an expect failed, 2 for a malformed script line or a bad flag,
// kExitMissingResources when the resource folder is missing or incomplete.
constexpr int kExitMissingResources = 3;
int runApp(int argc, char** argv, const AppConfig& cfg);

// Flag parsing on its own (tests). Fills settings; returns false with a message on error.
struct ParsedFlags {
  bool help = false, version = false;
  std::map<std::string, std::string> values;  // settings key -> value
  std::string error;
};
ParsedFlags parseFlags(const std::vector<std::string>& args, const AppConfig& cfg);
std::string helpText(const AppConfig& cfg);

// The window's focus changed (SDL's focus events, in a window or a script played in one, and
// the script's "focus" command). Away, every sound holds (Audio::setAppAway) and the game
// hears the "system" event {"type": "applicationSuspend"}; back, the sounds go on and it
// hears "applicationResume". The same state again changes nothing and says nothing.
void windowFocusChanged(bool gained);

// The window's event loop: SDL events become touches (canvas coordinates), key events
// (keyboard, hot-plugged gamepads), full-screen toggles and "system" events.
class WindowLoop {
 public:
  explicit WindowLoop(const AppConfig& cfg) : cfg_(cfg) {}
  ~WindowLoop();
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;
  void handle(const SDL_Event& ev);
  // One pass: the pending events, the ticks that are due, one drawing between the last two
  // ticks. False once the app asks to end. A host that owns the frame loop calls this once
  // a frame; run() calls it and then waits for the next frame.
  bool frame();
  void run();  // until the app asks to end

 private:
  // Who holds a key: the keyboard (device -1) or a pad (its joystick instance), and which of
  // its keys, buttons or stick directions.
  using Holder = std::pair<int, int>;
  void key(KeyPhase phase, const std::string& name, int code, const char* device, Holder who);
  void axis(int who, int ax, int value);
  void releasePad(int who);
  void closePads();
  void start();
  void followTextInput();  // SDL's text input on while the game takes text, off otherwise
  void pace();             // waits out the frame cap
  double nowMs() const;
  const AppConfig& cfg_;
  bool started_ = false, hidden_ = false;
  unsigned long long freq_ = 1, last_ = 0;
  double acc_ = 0;      // ms of the clock not yet ticked
  double frameMs_ = 0;  // the frame cap's period; 0: none
  double nextFrame_ = 0;
  std::map<int, void*> pads_;                   // SDL_GameController by joystick instance
  std::map<std::pair<int, int>, int> axisDir_;  // stick position as a d-pad: -1, 0, 1
  // Several holders can hold one key name at once (the d-pad and the stick, two pads, an
  // arrow key and the d-pad): the game hears one key, down when the first takes it and up
  // when the last lets go.
  std::map<std::string, std::set<Holder>> held_;
  bool mouseDown_ = false;
};

}  // namespace engine
