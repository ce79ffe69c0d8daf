// SPDX-License-Identifier: GPL-3.0-or-later
// The built game meeting the desktop it is started on: no screen at all, and screens of
// laptop size whose panels leave less room than the default window needs. The screens are
// Xvfb servers of the test's own.
#include <gtest/gtest.h>

#include <array>

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "test_faults_run.h"
#include "tests/common/xvfb.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using faults::tail;
using Vars = std::vector<std::pair<std::string, std::optional<std::string>>>;

class WindowFaults : public faults::GameRunTest<> {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    if (IsSkipped()) return;
    std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
  }
  // The game in a window (no --headless) on the given display settings, to the menu.
  faults::RunResult runWindow(const Vars& vars, std::vector<std::string> flags = {}) {
    flags.insert(flags.end(), {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"});
    // SDL loads the X11 and GL libraries itself and lets them go at the end, so what they keep
    // cannot be named for the sanitizer's suppressions: the leak check of the game's own code
    // is the headless runs'.
    const char* asan = std::getenv("ASAN_OPTIONS");
    Vars all = {{"SDL_VIDEODRIVER", std::nullopt},
                {"DISPLAY", std::nullopt},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
    all.insert(all.end(), vars.begin(), vars.end());
    return faults::runGame(work_ / "run", docs(), "until scene scripts.menu 30000\ndump final.json\nquit\n", flags, 60,
                           "", {.window = true, .vars = all});
  }
};

// With no screen, SDL falls back to drivers that show nothing; the game refuses them, says
// why and ends with 1, unless SDL_VIDEODRIVER asked for one of them by name.
TEST_F(WindowFaults, WithNoScreenItStopsUnlessAskedToRunUnseen) {
  struct Case {
    std::optional<std::string> driver;
    int exitCode;
  } cases[] = {{std::nullopt, 1}, {"offscreen", 0}, {"dummy", 0}, {"x11,OFFSCREEN", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver.value_or("(unset)"));
    auto r = runWindow({{"SDL_VIDEODRIVER", c.driver}});
    ASSERT_EQ(r.exitCode, c.exitCode) << tail(r.log);
    if (c.exitCode == 1) {
      EXPECT_NE(r.log.find("reefbite: cannot open the display"), std::string::npos) << tail(r.log);
      EXPECT_NE(r.log.find("offscreen"), std::string::npos) << tail(r.log);
      EXPECT_TRUE(r.dump.is_null()) << "nothing ran";
    } else {
      EXPECT_EQ(r.dump["scene"], "scripts.menu");
    }
  }
}

// The first window is 1280 x 768 where that fits the screen's free area, else the largest
// 5:3 window that does; a size given with --window is kept as given.
TEST_F(WindowFaults, TheFirstWindowFitsTheScreensFreeArea) {
  struct Case {
    int screenW, screenH;
    std::optional<std::array<int, 4>> workArea;  // x, y, w, h
    std::vector<std::string> flags;
    int w, h;
  } cases[] = {
      {1280, 768, std::array<int, 4>{0, 24, 1280, 720}, {}, 1200, 720},
      {1366, 768, std::array<int, 4>{0, 0, 1366, 740}, {}, 1233, 739},
      {1280, 768, std::nullopt, {}, 1280, 768},
      {1920, 1080, std::array<int, 4>{0, 30, 1920, 1050}, {}, 1280, 768},
      {1024, 600, std::array<int, 4>{0, 0, 1024, 576}, {}, 960, 576},
      {1280, 768, std::array<int, 4>{0, 24, 1280, 720}, {"--window", "1000x700"}, 1000, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH) +
                 (c.flags.empty() ? "" : " " + c.flags[1]));
    testsupport::Xvfb screen(c.screenW, c.screenH);
    ASSERT_TRUE(screen.ok()) << screen.error();
    if (c.workArea) {
      const auto& a = *c.workArea;
      ASSERT_TRUE(screen.setWorkArea(a[0], a[1], a[2], a[3]));
    }
    auto r = runWindow({{"DISPLAY", screen.display()}, {"SDL_VIDEODRIVER", "x11"}}, c.flags);
    ASSERT_EQ(r.exitCode, 0) << tail(r.log);
    EXPECT_EQ(r.dump["display"]["width"], c.w) << tail(r.log);
    EXPECT_EQ(r.dump["display"]["height"], c.h);
  }
}

}  // namespace

namespace {

// Numbers in a tool's output after a label ("Width: 1280"), or after "= " for xprop.
std::vector<int> numbersAfter(const std::string& text, const std::string& label) {
  std::vector<int> out;
  auto at = text.find(label);
  if (at == std::string::npos) return out;
  std::istringstream in(text.substr(at + label.size(), text.find('\n', at) - at - label.size()));
  std::string piece;
  while (std::getline(in, piece, ',')) {
    try {
      out.push_back(std::stoi(piece));
    } catch (...) {
      return {};
    }
  }
  return out;
}

}  // namespace

// Under a window manager the frame (a title bar, borders) comes round the window once it is
// up: the window then shrinks, keeping 5:3, until window and frame together fit the screen.
// Seen from outside, as the window manager sees it, while the game runs.
TEST_F(WindowFaults, UnderAWindowManagerTheFrameFitsTheScreenToo) {
  testsupport::Xvfb screen(1280, 768);
  ASSERT_TRUE(screen.ok()) << screen.error();
  ::setenv("DISPLAY", screen.display().c_str(), 1);  // for the tools started here
  pid_t wm = 0;
  char* wmArgs[] = {const_cast<char*>("openbox"), nullptr};
  ASSERT_EQ(posix_spawnp(&wm, "openbox", nullptr, nullptr, wmArgs, environ), 0)
      << "openbox could not start (scripts/install-deps installs it)";
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } stopWm{wm};
  // The game comes to a desktop whose window manager is up already.
  bool wmUp = false;
  for (int i = 0; i < 100 && !wmUp; ++i) {
    std::string out;
    testsupport::runTool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &out, 5000);
    wmUp = out.find("window id") != std::string::npos;
    if (!wmUp) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(wmUp) << "openbox did not take the screen";

  std::vector<int> frame;       // left, right, top, bottom
  std::array<int, 4> window{};  // x, y, width, height
  bool fits = false;
  std::atomic<bool> over = false;
  fs::create_directories(work_ / "run");
  fs::remove(work_ / "run" / "started.json");
  const std::string started = (work_ / "run" / "started.json").string();
  std::thread watcher([&] {
    // Nothing that allocates until the game is running (its first dump is there): the run
    // forks meanwhile, and its child must not inherit a lock this thread holds.
    const timespec pause{0, 20'000'000};
    struct stat st {};
    for (int i = 0; i < 2000 && !over && ::stat(started.c_str(), &st) != 0; ++i) ::nanosleep(&pause, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!over && !fits && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::string ids, ext, info;
      if (testsupport::runTool({"xdotool", "search", "--name", "^Reefbite$"}, &ids, 5000) != 0) continue;
      const std::string id = ids.substr(0, ids.find('\n'));
      testsupport::runTool({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}, &ext, 5000);
      testsupport::runTool({"xwininfo", "-id", id}, &info, 5000);
      auto f = numbersAfter(ext, "= ");
      auto x = numbersAfter(info, "Absolute upper-left X:"), y = numbersAfter(info, "Absolute upper-left Y:"),
           w = numbersAfter(info, "Width:"), h = numbersAfter(info, "Height:");
      if (f.size() != 4 || x.size() != 1 || y.size() != 1 || w.size() != 1 || h.size() != 1) continue;
      frame = f;
      window = {x[0], y[0], w[0], h[0]};
      fits = x[0] - f[0] >= 0 && y[0] - f[2] >= 0 && x[0] + w[0] + f[1] <= 1280 && y[0] + h[0] + f[3] <= 768;
    }
    std::ofstream(work_ / "run" / "seen") << "";  // ends the run
  });
  auto r = faults::runGame(
      work_ / "run", docs(), "dump started.json\nuntil scene scripts.menu 30000\nwait 3600000\nquit\n",
      {"--ads-server", "http://127.0.0.1:9", "--score-server", "http://127.0.0.1:9"}, 60, "seen",
      {.window = true,
       .vars = {{"DISPLAY", screen.display()},
                {"SDL_VIDEODRIVER", "x11"},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"ASAN_OPTIONS",
                 std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":detect_leaks=0"}}});
  over = true;
  watcher.join();
  ASSERT_TRUE(fits && frame.size() == 4u) << "the window and its frame never fitted the screen: window " << window[0]
                                          << "," << window[1] << " " << window[2] << "x" << window[3] << "\n"
                                          << tail(r.log);
  EXPECT_GT(frame[2], 0) << "the window manager puts a title bar over the window";
  EXPECT_TRUE(fits) << "window " << window[0] << "," << window[1] << " " << window[2] << "x" << window[3] << ", frame "
                    << frame[0] << " " << frame[1] << " " << frame[2] << " " << frame[3] << "\n"
                    << tail(r.log);
  EXPECT_NEAR(window[2] * 3.0 / 5.0, window[3], 1.0) << "5:3";
  EXPECT_GT(window[3], 700) << "no smaller than it needs to be";
}
