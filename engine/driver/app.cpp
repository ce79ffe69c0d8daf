// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/driver/app.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/text.h"
#include "engine/driver/script.h"
#include "engine/input/input.h"
#include "engine/system/files.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/browser.h"
#endif

namespace engine {

namespace {

// Textures made from pictures decoded ahead: more only while a frame has spent less than this.
constexpr double kUploadAheadMs = 4;
std::vector<AppFlag> engineFlags() {
  return {
      {"headless", "run with no window and no sound device, on the virtual clock", "headless", false, ""},
      {"script", "obey a driver script line by line (implies nothing else)", "script", true, "FILE"},
      {"seed", "seed the random numbers, so a run can be repeated", "seed", true, "N"},
      {"docs", "documents folder (saved progress)", "docs", true, "DIR"},
      {"assets", "resource folder (images, audio, fonts)", "assets", true, "DIR"},
      {"window", "window size in pixels (default 1280x768, or less where the screen has no room)", "window", true,
       "WxH"},
      {"fullscreen", "start in full screen (F11 or Alt+Enter toggles)", "fullscreen", false, ""},
      {"art", "picture set: 1, or 2 for twice-size art (default: 2 once the window is 1.5 times the canvas)", "art",
       true, "N",
       [](const std::string& v) { return v == "1" || v == "2" ? std::string() : "needs 1 or 2, not \"" + v + "\""; }},
      {"show-fps", "show frames a second and the draw time in a corner", "show-fps", false, ""},
      {"log-fps", "log frames a second, the draw time and the longest frame once a second", "log-fps", false, ""},
      {"frame-cap", "frames a second at most (auto: the screen's refresh, else 60; 0: no cap)", "frame-cap", true, "N",
       [](const std::string& v) {
         char* end = nullptr;
         double n = std::strtod(v.c_str(), &end);
         bool ok = v == "auto" || (!v.empty() && *end == '\0' && n >= 0 && n <= 1000);
         return ok ? std::string() : "needs auto or a number of frames a second from 0 to 1000, not \"" + v + "\"";
       }},
  };
}

// toupper is undefined for negative values other than EOF, and a plain char can be negative for
// bytes above 127, so each goes through unsigned char first.
std::string upper(const std::string& s) {
  std::string o;
  for (char c : s) o += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return o;
}

// w and h are written only on success, so a caller's defaults survive a bad string.
bool parseSize(const std::string& s, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  // The fourth conversion is there to catch trailing text: "1280x768" fills three fields,
  // "1280x768p" fills four and "1280" only one, so three is the one good count.
  if (std::sscanf(s.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || (x != 'x' && x != 'X')) return false;
  if (a < 64 || b < 64 || a > 16384 || b > 16384) return false;
  w = a;
  h = b;
  return true;
}

// SDL's drivers that open no window anyone can see. SDL falls back to them when there is
// no display; a game that then plays on unseen for ever helps nobody.
bool showsNothing(const char* driver) {
  return driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// Whether SDL_VIDEODRIVER (one name or a comma-separated list) names this driver.
bool askedForDriver(const char* driver) {
  const char* env = std::getenv("SDL_VIDEODRIVER");
  if (!env || !driver) return false;
  std::stringstream list(env);
  std::string name;
  while (std::getline(list, name, ','))
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
  return false;
}

// Goes from the top layer down: the runtime is reset while the display is still open, and SDL_Quit
// comes last because the display and the image library rest on it.
void shutdown() {
  rt().reset();
  rt().display().close();
  Text::closeFonts();
  IMG_Quit();
  SDL_Quit();
}
}  // namespace

void windowFocusChanged(bool gained) {
  auto& a = audio();
  if (a.isAppAway() == !gained) return;
  a.setAppAway(!gained);
  rt().events().dispatch({"system", {{"type", gained ? "applicationResume" : "applicationSuspend"}}});
}

// Sends an event only when a name's set of holders stops being empty or becomes empty. If the
// d-pad and then the stick press "left", and the d-pad lets go before the stick, the game hears
// one Down at the first press and one Up at the last release.
void WindowLoop::key(KeyPhase phase, const std::string& name, int code, const char* device, Holder who) {
  if (phase == KeyPhase::Down) {
    auto& holders = held_[name];
    const bool first = holders.empty();
    // The insert happens before first is looked at, so a second holder is recorded even though its
    // press is not passed on. A repeated press by the same holder fails the insert and is dropped.
    if (!holders.insert(who).second || !first) return;
  } else {
    // A release the game never heard go down (a key pressed before the window opened) is
    // nobody's business; one that others still hold is not a release yet.
    auto it = held_.find(name);
    if (it == held_.end() || it->second.erase(who) == 0) return;
    if (!it->second.empty()) return;
    held_.erase(it);
  }
  // The event carries the code and device of whoever caused the change, so an Up may name another
  // device than its Down did, as when a pad presses first and the keyboard lets go last.
  KeyEvent e{name, code, phase, device};
  bool handled = rt().input().key(e);
  if (!handled && phase == KeyPhase::Down && name == "back" && cfg_.backExitsWhenUnhandled) rt().requestExit();
}

// Turns the left stick into four keys, with everything from -16000 to 16000 counting as centred. A
// horizontal value of 20000 gives dir 1, so "right" goes down with code kGamepadCodeBase + 101;
// the vertical pair uses 102 and 103.
void WindowLoop::axis(int who, int ax, int value) {
  static const char* names[2][2] = {{"left", "right"}, {"up", "down"}};
  if (ax != SDL_CONTROLLER_AXIS_LEFTX && ax != SDL_CONTROLLER_AXIS_LEFTY) return;
  int row = ax == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
  int dir = value < -16000 ? -1 : value > 16000 ? 1 : 0;
  // A stick not seen before gets a new entry of 0, which is the centred position, so its first
  // small movement sends nothing.
  int& old = axisDir_[{who, ax}];
  if (dir == old) return;
  int base = kGamepadCodeBase + 100 + row * 2;
  // The old direction is released before the new one is pressed, so a stick thrown straight from
  // left to right never holds both. The comparison with 0 picks the column: 0 for -1, 1 for 1.
  if (old != 0) key(KeyPhase::Up, names[row][old > 0], base + (old > 0), "gamepad", {who, base + (old > 0)});
  if (dir != 0) key(KeyPhase::Down, names[row][dir > 0], base + (dir > 0), "gamepad", {who, base + (dir > 0)});
  old = dir;
}

void WindowLoop::releasePad(int who) {
  // SDL centres a pad's stick and lets its buttons go before it reports the pad gone; what
  // it still holds all the same is let go here, so no key stays down for a pad that left.
  std::vector<std::pair<std::string, int>> ups;
  // The keys are copied to a list first because key() erases entries from held_, which would break
  // a loop still walking it.
  for (auto& [name, holders] : held_)
    for (const Holder& h : holders)
      if (h.first == who) ups.emplace_back(name, h.second);
  for (auto& [name, code] : ups) key(KeyPhase::Up, name, code, "gamepad", {who, code});
  // Stick directions are held under the same pad id, so their keys went up in the loop above and
  // the positions can be dropped without sending anything.
  for (auto it = axisDir_.begin(); it != axisDir_.end();)
    it = it->first.first == who ? axisDir_.erase(it) : std::next(it);
}

void WindowLoop::handle(const SDL_Event& ev) {
  auto& disp = rt().display();
  auto& in = rt().input();
  switch (ev.type) {
    case SDL_QUIT: rt().requestExit(); break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(disp.sdlRenderer(), &w, &h);
        disp.setPixelSize(w, h);
      } else if (ev.window.event == SDL_WINDOWEVENT_LEAVE) {
        if (!mouseDown_) in.setPointer(std::nullopt);
      } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        windowFocusChanged(false);
      } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        windowFocusChanged(true);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (ev.key.repeat) break;
      SDL_Keycode k = ev.key.keysym.sym;
      bool down = ev.type == SDL_KEYDOWN;
      bool alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
      if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
        if (down) disp.toggleFullscreen();
        break;
      }
      key(down ? KeyPhase::Down : KeyPhase::Up, keyNameForKeycode(k), k, "keyboard", {-1, k});
      break;
    }
    case SDL_TEXTINPUT: in.text(ev.text.text); break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      {
        Point p = disp.windowToCanvas(ev.button.x, ev.button.y);
        in.touch(TouchPhase::Began, p.x, p.y, 0);
      }
      break;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      {
        Point p = disp.windowToCanvas(ev.motion.x, ev.motion.y);
        if (mouseDown_)
          in.touch(TouchPhase::Moved, p.x, p.y, 0);
        else
          in.setPointer(p);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      {
        Point p = disp.windowToCanvas(ev.button.x, ev.button.y);
        in.touch(TouchPhase::Ended, p.x, p.y, 0);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                   : TouchPhase::Moved;
      int id = 1 + static_cast<int>(static_cast<unsigned long long>(ev.tfinger.fingerId) % 100000);
      in.touch(phase, ev.tfinger.x * Display::kCanvasW, ev.tfinger.y * Display::kCanvasH, id);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* gc = SDL_GameControllerOpen(ev.cdevice.which)) {
        SDL_JoystickID jid = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        if (pads_.count(jid)) {
          SDL_GameControllerClose(gc);
        } else {
          pads_[jid] = gc;
          const char* n = SDL_GameControllerName(gc);
          log(std::string("gamepad connected: ") + (n ? n : "unnamed"));
        }
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = pads_.find(ev.cdevice.which);
      if (it != pads_.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        pads_.erase(it);
        log("gamepad disconnected");
        releasePad(ev.cdevice.which);
      }
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      key(ev.type == SDL_CONTROLLERBUTTONDOWN ? KeyPhase::Down : KeyPhase::Up,
          keyNameForGamepadButton(ev.cbutton.button), kGamepadCodeBase + ev.cbutton.button, "gamepad",
          {ev.cbutton.which, kGamepadCodeBase + ev.cbutton.button});
      break;
    case SDL_CONTROLLERAXISMOTION: axis(ev.caxis.which, ev.caxis.axis, ev.caxis.value); break;
    default: break;
  }
}

// Called by the first frame() and not by run(), so a host that drives frame() itself gets the same
// setup.
void WindowLoop::start() {
  auto& disp = rt().display();
  auto& s = rt().settings();
  disp.setInterpolation(true);
  // Vsync paces the loop where the renderer offers it; otherwise (and on top of it, when
  // asked) the frame cap does. "auto": vsync, else 60 frames a second.
  SDL_RendererInfo info{};
  bool vsync = disp.sdlRenderer() && SDL_GetRendererInfo(disp.sdlRenderer(), &info) == 0 &&
               (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  std::string cap = s.getOr("frame-cap", "auto");
  double fps = 60;
  if (cap != "auto") {
    char* end = nullptr;
    double v = std::strtod(cap.c_str(), &end);
    // The setting can also come from the settings file or the environment, which skip the flag's
    // check, so it is tested again. Writing !(v >= 0) refuses NaN as well as negative numbers.
    if (cap.empty() || *end != '\0' || !(v >= 0) || v > 1000)
      log("frame-cap " + cap + " is not a number of frames a second, using 60");
    else
      fps = v;
  } else if (vsync) {
    // Vsync paces; the cap, a little above the screen's rate, only holds back a driver that
    // says it waits for the refresh but does not.
    SDL_DisplayMode mode{};
    int hz = disp.window() && SDL_GetWindowDisplayMode(disp.window(), &mode) == 0 && mode.refresh_rate > 0
                 ? mode.refresh_rate
                 : 60;
    // A 60 Hz screen gives 63 frames a second, a period of about 15.9 ms. That is shorter than the
    // refresh, so working vsync stays in charge.
    fps = hz * 1.05;
  }
  // A cap of 0 becomes a period of 0, which pace() reads as no waiting at all.
  frameMs_ = fps > 0 ? 1000.0 / fps : 0;
  log(std::string("drawing: ") + (info.name ? info.name : "?") + (vsync ? ", vsync" : ", no vsync") +
      (frameMs_ > 0 ? ", capped at " + std::to_string(int(std::lround(fps))) + " frames a second" : ""));
  freq_ = SDL_GetPerformanceFrequency();
  // The clock starts here, so time spent loading before the first frame is not turned into ticks.
  last_ = SDL_GetPerformanceCounter();
  acc_ = 0;
  started_ = true;
}

double WindowLoop::nowMs() const { return double(SDL_GetPerformanceCounter()) * 1000.0 / double(freq_); }

void WindowLoop::followTextInput() {
  // SDL takes text from the start on the desktop; the game wants it only while a text field
  // has the focus, or an input method would pop up over play.
  const bool want = rt().input().textInput();
  if (want != (SDL_IsTextInputActive() == SDL_TRUE)) {
    if (want)
      SDL_StartTextInput();
    else
      SDL_StopTextInput();
  }
}

bool WindowLoop::frame() {
  if (!started_) start();
  followTextInput();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) handle(ev);
  if (rt().exitRequested()) return false;
  auto& disp = rt().display();
  Uint64 now = SDL_GetPerformanceCounter();
  acc_ += double(now - last_) * 1000.0 / double(freq_);
  last_ = now;
  if (acc_ > 250) acc_ = 250;  // after a stall, do not race to catch up
  int n = 0;
  for (; acc_ >= kTickMs && n < 8 && !rt().exitRequested(); ++n) {
    for (int k = 0; k < rt().pace() && !rt().exitRequested(); ++k) {
      disp.beginTick();
      rt().tick();
    }
    acc_ -= kTickMs;
  }
  if (n == 8) acc_ = std::fmod(acc_, kTickMs);  // too far behind: drop the rest
  Uint32 flags = disp.window() ? SDL_GetWindowFlags(disp.window()) : 0;
  hidden_ = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  if (!hidden_) {
    disp.render(acc_ / kTickMs);
  }
  // Pictures decoded ahead become textures a few at a time, between frames.
  disp.textures().uploadAhead(kUploadAheadMs);
  return !rt().exitRequested();
}

void WindowLoop::pace() {
  double now = nowMs();
  // acc_ is the part of the tick already spent. The wait is rounded down so as not to pass the due
  // time, but is at least 1 ms so that the loop does not spin.
  if (hidden_) {
    // Nothing to show: sleep until the next tick is due.
    SDL_Delay(static_cast<Uint32>(std::max(1.0, std::floor(kTickMs - acc_))));
  } else if (frameMs_ > 0) {
    // Deadlines step from the previous deadline and not from now, so small delays do not add up.
    // With a 10 ms period, a deadline of 100 and now at 103, the next is 110 and the wait 7. At
    // 125 the schedule restarts from now, which avoids a burst of uncapped frames.
    if (nextFrame_ <= 0 || now - nextFrame_ > frameMs_) nextFrame_ = now;  // first frame, or fell behind
    nextFrame_ += frameMs_;
    double wait = nextFrame_ - now;
    // SDL_Delay takes whole milliseconds. The fraction cut off is not lost, since the next wait is
    // measured against the same schedule.
    if (wait >= 1) SDL_Delay(static_cast<Uint32>(wait));
  }
}

void WindowLoop::run() {
  while (frame()) pace();
  closePads();
}

// Called by run() and again by the destructor; clearing the map makes the second call do nothing.
// SDL must still be up, so in runApp the loop lives in an inner block that ends before shutdown().
void WindowLoop::closePads() {
  for (auto& [id, gc] : pads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(gc));
  pads_.clear();
}

WindowLoop::~WindowLoop() { closePads(); }

ParsedFlags parseFlags(const std::vector<std::string>& args, const AppConfig& cfg) {
  ParsedFlags out;
  std::vector<AppFlag> all = engineFlags();
  all.insert(all.end(), cfg.flags.begin(), cfg.flags.end());
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out.help = true;
      continue;
    }
    if (a == "--version") {
      out.version = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      out.error = "unexpected argument " + a;
      return out;
    }
    std::string name = a.substr(2), value;
    bool inlineValue = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    const AppFlag* flag = nullptr;
    for (auto& f : all)
      if (f.name == name) flag = &f;
    if (!flag) {
      out.error = "unknown flag --" + name;
      return out;
    }
    std::string key = flag->settingsKey.empty() ? flag->name : flag->settingsKey;
    if (flag->takesValue) {
      if (!inlineValue && flag->valueOptional && (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)) {
        value.clear();
      } else if (!inlineValue) {
        if (i + 1 >= args.size()) {
          out.error = "--" + name + " needs a value (" + flag->valueName + ")";
          return out;
        }
        value = args[++i];
      }
    } else {
      if (inlineValue) {
        out.error = "--" + name + " takes no value";
        return out;
      }
      value = "true";
    }
    if (name == "seed") {
      // digits only: strtoull would take "-1" as the largest seed and wrap a 30-digit one
      errno = 0;
      const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      if (digits) std::strtoull(value.c_str(), nullptr, 10);
      if (!digits || errno == ERANGE) {
        out.error = "--seed needs a whole number from 0 to 18446744073709551615, not \"" + value + "\"";
        return out;
      }
    }
    if (name == "assets" && !std::filesystem::is_directory(value)) {
      out.error = "--assets needs a folder that exists, not \"" + value + "\"";
      return out;
    }
    if (flag->check) {
      if (std::string why = flag->check(value); !why.empty()) {
        out.error = "--" + name + " " + why;
        return out;
      }
    }
    int w, h;
    if (name == "window" && !parseSize(value, w, h)) {
      out.error = "--window needs WIDTHxHEIGHT from 64 to 16384, for example 1280x768, not \"" + value + "\"";
      return out;
    }
    out.values[key] = value;
  }
  return out;
}

std::string helpText(const AppConfig& cfg) {
  std::ostringstream o;
  o << "usage: " << cfg.name << " [flags]\n\nflags:\n";
  std::vector<AppFlag> all = engineFlags();
  all.insert(all.end(), cfg.flags.begin(), cfg.flags.end());
  all.push_back({"help", "show this list", "", false, ""});
  all.push_back({"version", "show the version", "", false, ""});
  for (auto& f : all) {
    std::string left =
        "  --" + f.name + (f.takesValue ? (f.valueOptional ? " [" + f.valueName + "]" : " " + f.valueName) : "");
    o << left;
    for (std::size_t n = left.size(); n < 28; ++n) o << ' ';
    o << ' ' << f.help << "\n";
  }
  o << "\nSettings come from compiled-in defaults, then settings.json in " << Files::defaultConfigDir(cfg.name)
    << ", then " << upper(cfg.name) << "_<KEY> environment variables, then these flags.\n";
  return o.str();
}

int runApp(int argc, char** argv, const AppConfig& cfg) {
#if defined(__GLIBC__)
  // Pictures are decoded into large buffers, some on the decoding threads: at a fixed
  // threshold each comes from the system and goes back to it when freed, where the
  // allocator's own rising threshold would keep tens of megabytes of freed pictures.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ParsedFlags flags = parseFlags(args, cfg);
  if (!flags.error.empty()) {
    std::fprintf(stderr, "%s: %s (try --help)\n", cfg.name.c_str(), flags.error.c_str());
    return 2;
  }
  if (flags.help) {
    std::fputs(helpText(cfg).c_str(), stdout);
    return 0;
  }
  if (flags.version) {
    std::printf("%s %s\n", cfg.name.c_str(), cfg.version.c_str());
    return 0;
  }

  auto& r = rt();
  auto& s = r.settings();
  for (auto& [k, v] : cfg.defaults) s.setDefault(k, v);
  s.loadFile(Files::defaultConfigDir(cfg.name) + "/settings.json");
  std::vector<std::string> known;
  for (auto& f : engineFlags()) known.push_back(f.settingsKey);
  for (auto& f : cfg.flags) known.push_back(f.settingsKey.empty() ? f.name : f.settingsKey);
  s.loadEnvironment(upper(cfg.name), known);
  for (auto& [k, v] : flags.values) s.set(k, v, Settings::Layer::Flag);

  bool headless = s.getBool("headless");
  r.setHeadless(headless);
  std::string scriptPath = s.getOr("script", "");

  // Read and check the whole script before anything starts: a bad line stops the run.
  ParsedScript script;
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read script %s\n", cfg.name.c_str(), scriptPath.c_str());
      return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    script = parseScript(ss.str());
    if (script.error) {
      std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), script.error->line, script.error->message.c_str());
      return 2;
    }
  }

  // The resource folder is checked before SDL starts: a missing file must never turn into
  // a window with nothing in it.
  auto& files = r.files();
  std::string assets = s.getOr("assets", "");
  std::string resources = assets;
  if (resources.empty()) {
    auto candidates = Files::resourceDirCandidates(cfg.name, argc > 0 ? argv[0] : "", cfg.resourceDir);
    std::error_code ec;
    for (auto& c : candidates)
      if (resources.empty() && std::filesystem::is_directory(c, ec)) resources = c;
    if (resources.empty() && !cfg.requiredResources.empty()) {
      std::string where;
      for (auto& c : candidates) where += "\n  " + c;
      std::fprintf(stderr, "%s: no resource folder found; looked in:%s\n", cfg.name.c_str(), where.c_str());
      return kExitMissingResources;
    }
    if (resources.empty()) resources = "resources";
  }
  std::error_code ec;
  if (!cfg.requiredResources.empty() && !std::filesystem::is_directory(resources, ec)) {
    std::fprintf(stderr, "%s: the resource folder %s%s does not exist\n", cfg.name.c_str(), resources.c_str(),
                 assets.empty() ? "" : " (set by --assets or the assets setting)");
    return kExitMissingResources;
  }
  if (auto missing = Files::missingFiles(resources, cfg.requiredResources); !missing.empty()) {
    std::string more = missing.size() > 1 ? " (and " + std::to_string(missing.size() - 1) + " more)" : "";
    std::fprintf(stderr, "%s: %s is missing from the resource folder %s%s%s\n", cfg.name.c_str(),
                 missing.front().c_str(), resources.c_str(),
                 assets.empty() ? "" : " (set by --assets or the assets setting)", more.c_str());
    std::fprintf(stderr, "%s: reinstall the game, or point --assets at a complete resource folder\n", cfg.name.c_str());
    return kExitMissingResources;
  }
  files.setResourceDir(resources);

  Uint32 sdlFlags = SDL_INIT_EVENTS | SDL_INIT_TIMER;
  if (!headless) sdlFlags |= SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
  if (SDL_Init(sdlFlags) != 0) {
    std::fprintf(stderr, "%s: SDL failed to start: %s\n", cfg.name.c_str(), SDL_GetError());
    return 1;
  }
  const char* videoDriver = headless ? nullptr : SDL_GetCurrentVideoDriver();
  if (showsNothing(videoDriver) && !askedForDriver(videoDriver)) {
    std::fprintf(stderr,
                 "%s: cannot open the display: no screen found (DISPLAY and WAYLAND_DISPLAY are not usable), "
                 "and SDL's %s driver would show nothing; run it on a desktop, or use --headless\n",
                 cfg.name.c_str(), videoDriver);
    SDL_Quit();
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (TTF_Init() != 0) log(std::string("SDL_ttf failed: ") + TTF_GetError());

  std::string docs = s.getOr("docs", "");
  files.setDocumentsDir(docs.empty() ? Files::defaultDocumentsDir(cfg.name) : docs);

  if (auto seed = s.get("seed"); seed && !seed->empty())
    r.random().fixSeed(std::strtoull(seed->c_str(), nullptr, 10));
  else
    r.random().seedFromClock();

  // The first window: 1280 x 768, or the largest 5:3 window the screen has room for (the
  // drivers that show nothing have no screen to fit).
  int w = 1280, h = 768;
  bool sized = false;
  if (auto win = s.get("window")) sized = parseSize(*win, w, h);
  // Headless with a window size draws at that size, so a screenshot shows what such a
  // window would; without one it draws the canvas as it is.
  bool ok = headless ? (sized ? r.display().openOffscreen(w, h) : r.display().openHeadless())
                     : r.display().openWindow(cfg.title.empty() ? cfg.name : cfg.title, w, h, s.getBool("fullscreen"),
                                              !sized && !showsNothing(videoDriver));
  if (!ok) {
    std::fprintf(stderr, "%s: cannot open the display: %s\n", cfg.name.c_str(), SDL_GetError());
    shutdown();
    return 1;
  }
  if (!headless && !cfg.windowIcon.empty() && !r.display().setWindowIcon(files.resourcePath(cfg.windowIcon)))
    log("window icon " + cfg.windowIcon + " could not be loaded");
  registerEngineDumpProviders();
  if (!headless) r.display().setFrameCounter(s.getBool("show-fps"), s.getBool("log-fps"));
  if (cfg.onStart) cfg.onStart();
  r.flushDeferred();

#ifdef __EMSCRIPTEN__
  // The page owns the loop: everything stays up after this returns. A headless run with no
  // script (the replay of a run record, under Node) has no page: it runs to its end here.
  if (!headless || !scriptPath.empty()) return runInBrowser(cfg, std::move(script.commands), !scriptPath.empty());
#endif
  int code = 0;
  if (!scriptPath.empty()) {
    ScriptRunner runner;
    code = runner.run(script.commands);
  } else if (headless) {
    ScriptRunner runner;  // no script: run until the app asks to end
    while (!r.exitRequested()) runner.step();
  } else {
    WindowLoop loop(cfg);
    loop.run();
  }
  shutdown();
  return code;
}

}  // namespace engine
