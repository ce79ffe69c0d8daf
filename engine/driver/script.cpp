// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/driver/script.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <SDL2/SDL.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/driver/app.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/system/device.h"
#include "engine/system/files.h"

namespace engine {

namespace {
// Splits on any whitespace and knows no quoting, so a file name with a space counts as two
// arguments. A blank line gives an empty list, which parseScript takes as nothing to do.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// Accepts the text only when strtod consumed all of it: "12.5" passes, "12ms" stops at the m and
// fails, and "inf" or "nan" fail the finite test. out is written even on failure, so callers must
// go by the result.
bool number(const std::string& s, double& out) {
  // On empty text strtod stops at once on the terminator, which the test below would take for a
  // valid 0.
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return *end == '\0' && std::isfinite(out);
}

// Base 10 and whole text only, so "3.5" fails. The empty check matters to dumpField, where a path
// ending in a dot would otherwise read as index 0. On failure out keeps its old value.
bool integer(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  out = static_cast<int>(v);
  return true;
}

// The text after the first `skip` words of a line, trimmed.
std::string rest(const std::string& line, int skip) {
  // Each pass steps over the blanks before a word, then over the word. Cutting from the original
  // line keeps the inner spacing: skipping 2 words of "expect title  Level  1 " gives "Level  1".
  // With too few words i reaches the end and the result is empty.
  std::size_t i = 0;
  for (int w = 0; w < skip; ++w) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  }
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  std::size_t j = line.size();
  while (j > i && std::isspace(static_cast<unsigned char>(line[j - 1]))) --j;
  return line.substr(i, j - i);
}

}  // namespace

// Reads one command per line and stops at the first bad one. The caller gets either the full list
// or an error with its line number, not a half-read script.
ParsedScript parseScript(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  // n is captured by reference, so the error carries the line being read. The commands parsed so
  // far are dropped, so that nothing of a malformed script can be run.
  auto fail = [&](const std::string& msg) {
    out.error = ScriptError{n, msg};
    out.commands.clear();
    return out;
  };
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message matches the
    // line in the script's text.
    ++n;
    // getline leaves the \r of a CRLF ending in place. split would drop it as whitespace, but the
    // text command takes the line as it stands and would type it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto w = split(line);
    // The empty test must come first, since w[0] needs a word to exist. Only a # at the start of
    // the first word makes a comment; later in a line it belongs to the arguments.
    if (w.empty() || w[0][0] == '#') continue;
    ScriptCommand c;
    c.line = n;
    const std::string& cmd = w[0];
    std::size_t args = w.size() - 1;
    if (cmd == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      if (args != 1 || !number(w[1], c.ms) || c.ms < 0) return fail("wait needs one time in ms: wait MS");
    } else if (cmd == "until") {
      c.kind = ScriptCommand::Kind::Until;
      if (args < 2) return fail("until needs a field and a value: until FIELD VALUE [MS]");
      c.field = w[1];
      // The limit when the line gives none: one minute of script time.
      c.ms = 60000;
      double ms = 0;
      // The last word counts as the limit only when a value still stands before it. "until level
      // 3" waits for 3, and "until level 3 500" waits for 3 for up to 500 ms. A text ending in a
      // number needs an explicit limit: "until title World 2" waits for "World" for 2 ms, while
      // "until title World 2 60000" waits for "World 2".
      if (args >= 3 && number(w.back(), ms)) {
        if (ms < 0) return fail("until: the time limit cannot be negative");
        c.ms = ms;
        std::string v;
        // Joins the words between the field and the limit with single spaces, so runs of blanks
        // collapse here, unlike in the branch without a limit.
        for (std::size_t i = 2; i + 1 < w.size(); ++i) v += (v.empty() ? "" : " ") + w[i];
        c.value = v;
      } else {
        c.value = rest(line, 2);
      }
    } else if (cmd == "key") {
      c.kind = ScriptCommand::Kind::Key;
      if (args < 2 || args > 3) return fail("key needs a phase and a name: key down|up|press NAME [CODE]");
      // An empty phase is how "press" is stored; exec turns it into a down, one step and an up.
      c.keyPhase = keyPhaseFromText(w[1]);
      if (!c.keyPhase && w[1] != "press") return fail("key: phase must be down, up or press, not " + w[1]);
      c.name = w[2];
      if (args == 3 && !integer(w[3], c.code)) return fail("key: the code must be a whole number");
    } else if (cmd == "back") {
      c.kind = ScriptCommand::Kind::Back;
      if (args != 0) return fail("back takes nothing after it");
    } else if (cmd == "touch") {
      c.kind = ScriptCommand::Kind::Touch;
      if (args != 3) return fail("touch needs a phase and a point: touch began|moved|ended|cancelled X Y");
      auto phase = touchPhaseFromText(w[1]);
      if (!phase) return fail("touch: unknown phase " + w[1]);
      c.touchPhase = *phase;
      if (!number(w[2], c.x) || !number(w[3], c.y)) return fail("touch: X and Y must be numbers");
    } else if (cmd == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      if (args != 2 || !number(w[1], c.x) || !number(w[2], c.y)) return fail("tap needs a point: tap X Y");
    } else if (cmd == "focus") {
      c.kind = ScriptCommand::Kind::Focus;
      if (args != 1 || (w[1] != "lost" && w[1] != "gained"))
        return fail("focus needs lost or gained: focus lost|gained");
      c.gained = w[1] == "gained";
    } else if (cmd == "window") {
      c.kind = ScriptCommand::Kind::Window;
      char x = 0, extra = 0;
      // Exactly three conversions must succeed: "1280x720" gives 3, "1280" gives 1, and
      // "1280x720p" gives 4 because extra catches the trailing letter.
      if (args != 1 || std::sscanf(w[1].c_str(), "%d%c%d%c", &c.width, &x, &c.height, &extra) != 3 ||
          (x != 'x' && x != 'X') || c.width < 64 || c.height < 64 || c.width > 16384 || c.height > 16384)
        return fail("window needs a size from 64x64 to 16384x16384: window WxH");
    } else if (cmd == "text") {
      // Everything after "text " as it stands, inner and outer spaces too.
      c.kind = ScriptCommand::Kind::Text;
      // Five characters are the word "text" and the one separator after it; further blanks belong
      // to the value. In "  text  hi" the word starts at 2, so the value starts at 7 and is " hi".
      const std::size_t at = line.find_first_not_of(" \t") + 5;
      if (args == 0 || at >= line.size()) return fail("text needs something to type: text TEXT");
      c.value = line.substr(at);
    } else if (cmd == "screenshot" || cmd == "dump") {
      c.kind = cmd == "dump" ? ScriptCommand::Kind::Dump : ScriptCommand::Kind::Screenshot;
      if (args != 1) return fail(cmd + " needs one file name");
      c.path = w[1];
    } else if (cmd == "expect") {
      c.kind = ScriptCommand::Kind::Expect;
      if (args < 2) return fail("expect needs a field and a value: expect FIELD VALUE");
      c.field = w[1];
      c.value = rest(line, 2);
    } else if (cmd == "quit") {
      c.kind = ScriptCommand::Kind::Quit;
      if (args != 0) return fail("quit takes nothing after it");
    } else {
      return fail("unknown command " + cmd);
    }
    out.commands.push_back(std::move(c));
  }
  return out;
}

// Follows a dotted path, each segment being a key in an object or an index in an array:
// "textBoxes.0.text" is the text of the first box. A missing key, a bad index or a step into a
// plain value gives null, so a caller cannot tell an absent field from one that holds null.
nlohmann::json dumpField(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* cur = &dump;
  std::size_t i = 0;
  // The bound is inclusive so that an empty last segment is still looked up. For "a.b" i goes 0,
  // 2, 4 and the loop ends, as the size is 3.
  while (i <= path.size()) {
    std::size_t j = path.find('.', i);
    if (j == std::string::npos) j = path.size();
    std::string seg = path.substr(i, j - i);
    if (cur->is_object()) {
      auto it = cur->find(seg);
      if (it == cur->end()) return nullptr;
      cur = &*it;
    } else if (cur->is_array()) {
      int k = 0;
      if (!integer(seg, k) || k < 0 || k >= static_cast<int>(cur->size())) return nullptr;
      cur = &(*cur)[static_cast<std::size_t>(k)];
    } else {
      return nullptr;
    }
    i = j + 1;
  }
  return *cur;
}

// The form that expected values are compared with and that log messages show. Strings lose their
// quotes, so a script writes them bare, and the string "null" reads the same as a real null.
std::string compactValue(const nlohmann::json& v) {
  if (v.is_null()) return "null";
  if (v.is_string()) return v.get<std::string>();
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text equality is tried first, then numbers by value: 3.0 prints as "3.0" but still matches an
// expected "3".
bool valueMatches(const nlohmann::json& v, const std::string& expected) {
  if (compactValue(v) == expected) return true;
  double e = 0;
  if (v.is_number() && number(expected, e)) {
    double a = v.get<double>();
    // The tolerance grows with the value and has a floor: 1e-6 for a value of 1000, 1e-9 for
    // values up to 1.
    return std::fabs(a - e) <= 1e-9 * std::max(1.0, std::fabs(a));
  }
  return false;
}

// Asks for the one provider named before the first dot instead of building the whole dump, which
// matters because until calls this on each step. "display.width" gets "display" and then looks up
// "width" in it.
nlohmann::json ScriptRunner::field(const std::string& path) const {
  std::size_t dot = path.find('.');
  std::string top = path.substr(0, dot);
  nlohmann::json v = rt().dumpProviders().get(top);
  if (dot == std::string::npos) return v;
  return dumpField(v, path.substr(dot + 1));
}

// Moves the script on by one tick of its own time. Waits, time limits, taps and key presses all
// advance the game through here.
void ScriptRunner::step() {
  using clock = std::chrono::steady_clock;
  if (rt().ioInFlight() > 0) {
    // A request is out: let real time pass as the game's time passes.
    double nowMs = std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
    // A negative anchor means the previous step had no request out, so this one does not wait.
    // Otherwise it sleeps for what is left of the tick: with 4 ms gone since the anchor, kTickMs -
    // 4.
    if (realAnchor_ >= 0) {
      double wait = realAnchor_ + kTickMs - nowMs;
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
    }
    // The clock is read again because the sleep may have moved it; the next step measures from
    // here.
    realAnchor_ = std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count();
  } else {
    realAnchor_ = -1;
  }
  // The script's time moves a tick a step; the game runs as many ticks as its pace asks.
  ++scriptTicks_;
  // At pace 0 the game stands still while scriptTicks_ goes on, so waits and until limits still
  // run out. The exit check stops the remaining ticks of a faster pace.
  for (int k = 0; k < rt().pace() && !rt().exitRequested(); ++k) rt().tick();
  if (!rt().display().isHeadless() && rt().display().isOpen()) {
    // A script played in a window: show it, and keep the window answering.
    SDL_Event ev;
    // Only quit, size and focus events are acted on. Real keys and clicks are taken off the queue
    // and dropped, so they do not mix with the script's input.
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) rt().requestExit();
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int w = 0, h = 0;
        // The renderer's output size is in pixels, which on a high-density screen can differ from
        // the window size the event carries.
        SDL_GetRendererOutputSize(rt().display().sdlRenderer(), &w, &h);
        rt().display().setPixelSize(w, h);
      }
      // The window's focus counts here as in the game's own loop.
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) windowFocusChanged(false);
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) windowFocusChanged(true);
    }
    rt().display().render();
  }
}

void ScriptRunner::waitMs(double ms) {
  // The target is fixed once and checked before each step, so "wait 0" runs no step. The small
  // margin in the loop keeps floating-point rounding from costing an extra tick.
  double target = scriptMs() + ms;
  while (scriptMs() + 1e-6 < target && !rt().exitRequested()) step();
}

// Returns false only for quit. A failed expect, until, screenshot or dump sets failed_ and the
// script goes on, so one run can report several failures.
bool ScriptRunner::exec(const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  auto& in = rt().input();
  std::string where = "script line " + std::to_string(c.line) + ": ";
  switch (c.kind) {
    case K::Wait: waitMs(c.ms); break;
    case K::Until: {
      double limit = scriptMs() + c.ms;
      while (true) {
        auto v = field(c.field);
        // The value is checked before the time, so a field that already matches costs no step and
        // one that changes on the last tick still counts.
        if (valueMatches(v, c.value)) break;
        if (scriptMs() + 1e-6 >= limit || rt().exitRequested()) {
          log(where + "until " + c.field + " timed out: it is " + compactValue(v) + ", expected " + c.value);
          failed_ = true;
          break;
        }
        step();
      }
      break;
    }
    case K::Key: {
      auto send = [&](KeyPhase phase) {
        KeyEvent e;
        e.keyName = c.name;
        e.nativeKeyCode = c.code;
        e.phase = phase;
        e.device = "script";
        in.key(e);
      };
      if (!c.keyPhase) {
        send(KeyPhase::Down);
        // The step lets the game run with the key held; without it down and up would arrive back
        // to back.
        step();
        send(KeyPhase::Up);
      } else {
        send(*c.keyPhase);
      }
      break;
    }
    case K::Back: {
      KeyEvent e{"back", SDLK_ESCAPE, KeyPhase::Down, "script"};
      in.key(e);
      step();
      e.phase = KeyPhase::Up;
      in.key(e);
      break;
    }
    // Unlike tap, this does not step: touches on consecutive lines arrive with no tick between
    // them unless the script waits.
    case K::Touch: in.touch(c.touchPhase, c.x, c.y, 0); break;
    case K::Focus: windowFocusChanged(c.gained); break;
    case K::Window:
      // Headless, the pretended size changes as a window's would; in a window the window
      // itself is resized, and its size event does the rest.
      if (rt().display().isHeadless()) {
        rt().display().setPixelSize(c.width, c.height);
      } else if (auto* win = rt().display().window()) {
        // The size event is read in step(), so a script should wait before it expects the new
        // display.width.
        SDL_SetWindowSize(win, c.width, c.height);
      }
      break;
    case K::Text:
      // As the window hands it on: nothing reaches the game while it takes no text.
      if (!in.text(c.value)) log(where + "text: nothing took it" + (in.textInput() ? "" : " (text input is off)"));
      break;
    case K::Tap:
      in.touch(TouchPhase::Began, c.x, c.y, 0);
      step();
      in.touch(TouchPhase::Ended, c.x, c.y, 0);
      break;
    case K::Screenshot:
      if (!rt().display().screenshot(c.path)) {
        log(where + "screenshot " + c.path + " failed");
        failed_ = true;
      }
      break;
    case K::Dump: {
      std::ofstream out(c.path, std::ios::binary | std::ios::trunc);
      // Game texts can hold bytes that are not UTF-8 (a server's reply): replaced, not thrown.
      out << rt().dumpProviders().all().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
      // A file that could not be opened leaves the stream in a failed state and the write above
      // does nothing, so this one check covers that case too.
      if (!out) {
        log(where + "cannot write dump " + c.path);
        failed_ = true;
      }
      break;
    }
    case K::Expect: {
      auto v = field(c.field);
      if (!valueMatches(v, c.value)) {
        log(where + "expect " + c.field + ": it is " + compactValue(v) + ", expected " + c.value);
        failed_ = true;
      }
      break;
    }
    case K::Quit: return false;
  }
  return true;
}

// Does the work of run() in slices, for a caller that must get control back. False means call
// again with the same commands; true means the script is over. pc_, pending_ and target_ carry the
// position between calls. Wait and until are handled here because exec would stay inside them to
// the end; other commands run whole, without a look at the budget.
bool ScriptRunner::resume(const std::vector<ScriptCommand>& cmds, double budgetMs) {
  using clock = std::chrono::steady_clock;
  auto realMs = [] { return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count(); };
  const double start = realMs();
  using K = ScriptCommand::Kind;
  while (pc_ < cmds.size()) {
    if (rt().exitRequested()) break;
    const ScriptCommand& c = cmds[pc_];
    if (c.kind != K::Wait && c.kind != K::Until) {
      if (!exec(c)) break;
      ++pc_;
      continue;
    }
    // The target is set once per command. Without pending_ each new slice would push it further
    // away and a long wait might not end.
    if (!pending_) {
      target_ = scriptMs() + c.ms;
      pending_ = true;
    }
    while (true) {
      double now = scriptMs();
      if (c.kind == K::Wait) {
        if (now + 1e-6 >= target_) break;
      } else {
        auto v = field(c.field);
        if (valueMatches(v, c.value)) break;
        if (now + 1e-6 >= target_) {
          log("script line " + std::to_string(c.line) + ": until " + c.field + " timed out: it is " + compactValue(v) +
              ", expected " + c.value);
          failed_ = true;
          break;
        }
      }
      if (rt().exitRequested()) break;
      // With a request out, the next tick waits for real time to catch up: yield instead.
      if (rt().ioInFlight() > 0 && realAnchor_ >= 0 && realMs() - realAnchor_ < kTickMs) return false;
      step();
      if (realMs() - start >= budgetMs) return false;  // at least one tick a slice
    }
    pending_ = false;
    ++pc_;
  }
  // Quit and an exit request leave the loop early; moving to the end makes a later call return
  // true at once instead of running the rest.
  pc_ = cmds.size();
  return true;
}

// Runs the whole script in one call. Quit or an exit request ends it early, and the result still
// reflects failures up to that point.
int ScriptRunner::run(const std::vector<ScriptCommand>& cmds) {
  for (auto& c : cmds) {
    if (rt().exitRequested()) break;
    if (!exec(c)) break;
  }
  return failed_ ? 1 : 0;
}

namespace {
// Depth first, a group's own text before its children's. A hidden or fully transparent group cuts
// off its whole subtree, even children that are themselves visible.
void collectTexts(const DisplayObject& o, std::vector<std::string>& out) {
  if (!o.isVisible || o.alpha <= 0) return;
  if (auto t = o.textForDump()) out.push_back(*t);
  if (o.isGroup())
    for (auto& c : static_cast<const Group&>(o).children()) collectTexts(*c, out);
}

// Each visible text with the box it takes on the canvas, rounded so that the same layout
// always reads the same.
void collectTextBoxes(const DisplayObject& o, nlohmann::json& out) {
  if (!o.isVisible || o.alpha <= 0) return;
  if (auto t = o.textForDump()) {
    const Bounds b = o.contentBounds();
    // Two decimals: 12.3456 becomes 12.35.
    const auto r = [](double v) { return std::round(v * 100) / 100; };
    out.push_back({{"text", *t}, {"box", {r(b.xMin), r(b.yMin), r(b.xMax), r(b.yMax)}}});
  }
  if (o.isGroup())
    for (auto& c : static_cast<const Group&>(o).children()) collectTextBoxes(*c, out);
}
}  // namespace

std::vector<std::string> visibleTexts() {
  std::vector<std::string> out;
  collectTexts(*rt().stage(), out);
  return out;
}

namespace {
nlohmann::json visibleTextBoxes() {
  // Starts as an explicit array, so a screen without texts dumps as [] and not as null.
  auto out = nlohmann::json::array();
  collectTextBoxes(*rt().stage(), out);
  return out;
}
}  // namespace

// Registers functions, not values: each reads the state at the time of the dump, so fields follow
// the game from tick to tick.
void registerEngineDumpProviders() {
  // The sound service comes up with the first sound; bring it up now, so "audio" is in the
  // dump from the first tick.
  audio();
  auto& d = rt().dumpProviders();
  d.add("scene", [] {
    auto id = rt().scenes().currentId();
    // No scene reads as null rather than an empty string, so a script can write "expect scene
    // null"; an empty value could not be written there. The overlay, alert and url fields do the
    // same.
    return id.empty() ? nlohmann::json(nullptr) : nlohmann::json(id);
  });
  d.add("overlay", [] {
    auto id = rt().scenes().overlayId();
    return id.empty() ? nlohmann::json(nullptr) : nlohmann::json(id);
  });
  d.add("texts", [] { return nlohmann::json(visibleTexts()); });
  d.add("textBoxes", [] { return visibleTextBoxes(); });
  d.add("time", [] { return nlohmann::json(rt().clock().now()); });
  d.add("textInput", [] { return nlohmann::json(rt().input().textInput()); });
  d.add("display", [] {
    auto& disp = rt().display();
    auto s = disp.getScale();
    return nlohmann::json{
        {"width", disp.pixelWidth()},
        {"height", disp.pixelHeight()},
        {"dxScale", s.dxScale},
        {"dyScale", s.dyScale},
        {"fullscreen", disp.isFullscreen()},
        {"focus", !audio().isAppAway()},  // false while the window has lost the focus
        // Art chosen for the size (1 or 2), and the picture files in use at each.
        {"art", disp.textures().density()},
        {"files1x", disp.textures().liveByDensity().first},
        {"files2x", disp.textures().liveByDensity().second},
        // With twice-size art, the pictures in use that have no such form.
        {"fallbacks", disp.textures().density() == 2 ? disp.textures().liveFiles(1) : std::vector<std::string>{}},
        // Files decoded ahead for a screen that has not used them yet.
        {"ahead", disp.textures().aheadFiles()}};
  });
  d.add("files", [] {
    return nlohmann::json{{"resources", rt().files().resourceDir()}, {"documents", rt().files().documentsDir()}};
  });
  d.add("alert", [] {
    auto& a = rt().device().lastAlert();
    return a.empty() ? nlohmann::json(nullptr) : nlohmann::json(a);
  });
  d.add("url", [] {
    auto& u = rt().device().lastURL();
    return u.empty() ? nlohmann::json(nullptr) : nlohmann::json(u);
  });
}

}  // namespace engine
