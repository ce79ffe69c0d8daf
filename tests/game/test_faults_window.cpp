// SPDX-License-Identifier: GPL-3.0-or-later
// The built game meeting the desktop it is started on: no screen at all, and screens of
// laptop size whose panels leave less room than the default window needs. The screens are
// Xvfb servers of the test's own.
#include <gtest/gtest.h>

#include <array>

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
