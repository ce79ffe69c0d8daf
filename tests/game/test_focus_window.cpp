// SPDX-License-Identifier: GPL-3.0-or-later
// The game in a real window on an Xvfb screen of the test's own: another window takes the
// keyboard focus and gives it back, as a player's Alt+Tab does. SDL's focus events reach the
// game: away, every sound holds (the menu's music and the sounds started meanwhile); back,
// they play on. The game plays a driver script in the window, so its state is dumped.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "test_faults_run.h"
#include "tests/common/xvfb.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A window on show that carries _NET_WM_PID (SDL sets it on the game's), other than `mine`;
// 0 when there is none yet.
Window gameWindow(Display* d, Window w, Atom pidAtom, Window mine) {
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* prop = nullptr;
  if (w != mine &&
      XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &prop) == Success &&
      prop) {
    XFree(prop);
    XWindowAttributes a{};
    if (n == 1 && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
  }
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = gameWindow(d, kids[i], pidAtom, mine);
  if (kids) XFree(kids);
  return found;
}

// Waits (real time, bounded) until cond holds.
template <class F>
bool waitFor(F cond, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

class FocusWindow : public faults::GameRunTest<> {
 protected:
  FocusWindow() : GameRunTest("focus_window_") {}
  fs::path run() const { return work_ / "run"; }
  bool dumped(const std::string& name) const { return fs::exists(run() / name); }
  json dump(const std::string& name) {
    json j = json::parse(faults::slurp(run() / name), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << name;
    return j.is_discarded() ? json::object() : j;
  }
};

TEST_F(FocusWindow, AnotherWindowTakingTheFocusHoldsTheSounds) {
  testsupport::Xvfb screen(1024, 768);
  ASSERT_TRUE(screen.ok()) << screen.error();
  Display* x = XOpenDisplay(screen.display().c_str());
  ASSERT_NE(x, nullptr) << screen.display();
  struct Close {
    Display* d;
    ~Close() { XCloseDisplay(d); }
  } closeX{x};
  // SDL may make and drop a window of its own before the game's: an error about a window
  // that went is no failure, the game's is looked up again.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  // The window's clock runs as fast as the window draws: the script waits on the focus
  // itself, with room for hours of game time; the real time is bounded by the run's limit.
  std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
  const std::string script =
      "until scene scripts.menu 30000\n"
      "until audio.1.playing true 10000\n"
      "dump menu.json\n"
      "until display.focus false 36000000\n"
      "dump away.json\n"
      "wait 6000\n"
      "dump away2.json\n"
      "until display.focus true 36000000\n"
      "wait 100\n"
      "dump final.json\n"
      "quit\n";
  // SDL loads the X11 and GL libraries itself and keeps some of what they allocate to the
  // end: the leak check of the game's own code is the headless runs'.
  const char* asan = std::getenv("ASAN_OPTIONS");
  faults::RunResult r;
  std::thread game([&] {
    r = faults::runGame(
        run(), docs(), script,
        {"--window", "800x480", "--score-server", "http://127.0.0.1:9", "--ads-server", "http://127.0.0.1:9"}, 90, "",
        {.window = true,
         .vars = {{"SDL_VIDEODRIVER", std::nullopt},
                  {"WAYLAND_DISPLAY", std::nullopt},
                  {"DISPLAY", screen.display()},
                  {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}}});
  });
  // With no window manager nothing gives the game the focus: give it as soon as its window
  // is on show (the game takes it in while it loads), take it away once the menu plays.
  const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
  Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 50, 50, 0, 0, 0);
  XMapWindow(x, other);
  XSync(x, False);
  auto focus = [&](bool onGame) {
    Window to = other;
    if (onGame) waitFor([&] { return (to = gameWindow(x, DefaultRootWindow(x), pidAtom, other)) != 0; }, 60);
    XSetInputFocus(x, to, RevertToParent, CurrentTime);
    XSync(x, False);
    return to != 0;
  };
  const bool started = focus(true) && waitFor([&] { return dumped("menu.json"); }, 60);
  const bool away = started && focus(false) && waitFor([&] { return dumped("away2.json"); }, 60);
  if (away) focus(true);
  game.join();
  ASSERT_TRUE(started && away) << faults::tail(r.log);
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  ASSERT_TRUE(r.dump.is_object()) << faults::tail(r.log);

  json menu = dump("menu.json"), away1 = dump("away.json"), away2 = dump("away2.json"), back = r.dump;
  EXPECT_EQ(menu["display"]["focus"], true);
  for (const json* d : {&away1, &away2}) {
    EXPECT_EQ((*d)["display"]["focus"], false);
    EXPECT_EQ((*d)["scene"], "scripts.menu");
    EXPECT_EQ((*d)["overlay"], nullptr);
    for (const auto& [ch, a] : (*d)["audio"].items()) EXPECT_EQ(a["playing"], false) << ch << " " << a.dump();
  }
  EXPECT_EQ(away2["audio"]["1"]["sound"], "menu");
  EXPECT_EQ(away2["audio"]["9"]["sound"], "songdanh");  // started while away: held from the start
  EXPECT_EQ(back["display"]["focus"], true);
  EXPECT_EQ(back["audio"]["1"]["playing"], true);
  EXPECT_EQ(back["audio"]["9"]["playing"], true);
}

}  // namespace
