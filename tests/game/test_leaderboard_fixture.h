// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh runtime with the game's resources and fonts, the online scenes registered, a
// stand-in for the menu that remembers how it was entered, the game's keys, and the servers'
// helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/net/http.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/save_data.h"
#include "game/support/focus_cursor.h"
#include "game/support/key_controller.h"
#include "game/services/ads_manager.h"
#include "game/scenes/leaderboard.h"
#include "game/scenes/register_online.h"
#include "game/startup/startup.h"
#include "test_helpers.h"
#include "test_leaderboard_servers.h"

namespace onlinetest {

namespace fs = std::filesystem;
using engine::rt;

// Each didShow adds the params it was given to one static list, so a test can read how the menu
// was entered without holding the scene object. The list outlives scenes and fixtures, which is
// why SetUp empties it before each test.
class MenuStandIn : public engine::Scene {
 public:
  static inline std::vector<nlohmann::json> entered;
  void didShow(const nlohmann::json& params) override { entered.push_back(params); }
};

class OnlineTest : public gametest::Fixture {
 protected:
  void SetUp() override {
    // A failed ASSERT ends SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(fs::exists(fs::path(REEFBITE_RESOURCE_DIR) / "bitfont" / "arial.json"))
        << "no generated resources in " << REEFBITE_RESOURCE_DIR;
    dir_ = scratchDir("online");
    fs::create_directories(dir_ / "docs");
    fs::create_directories(dir_ / "server");
    freshRuntime();
    ASSERT_TRUE(rt().files().setDocumentsDir(docs()));
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::startup::loadFonts();
    captureLogs();
    useGameKeys();
    MenuStandIn::entered.clear();
    rt().scenes().registerScene("scripts.menu", [] { return std::make_shared<MenuStandIn>(); });
    game::registerOnlineScenes();
  }
  void TearDown() override {
    rt().reset();
    game::startup::resetGame();
    engine::setLogSink(nullptr);
    // The folder goes last, after the runtime that used it for documents has been reset.
    fs::remove_all(dir_);
  }

  std::string docs() const { return (dir_ / "docs").string(); }
  std::string serverDir() const { return (dir_ / "server").string(); }
  // The address goes to two places, the runtime's settings and the game's score server base, so
  // both name the same server.
  void useScoreServer(const std::string& base) {
    rt().settings().set(game::settings::kScoreServer, base);
    game::setScoreServerBase(base);
  }

  // A finger put down, moved to each point in turn and lifted at the last.
  static void drag(const std::vector<engine::Point>& pts) {
    // Each phase gets its own tick, so the game sees the points in separate frames. Two points
    // give Began, Moved, Ended and three ticks; one point is a tap with two. The list must not be
    // empty, as front and back are read unchecked.
    rt().input().touch(engine::TouchPhase::Began, pts.front().x, pts.front().y);
    rt().tick();
    for (size_t i = 1; i < pts.size(); ++i) {
      rt().input().touch(engine::TouchPhase::Moved, pts[i].x, pts[i].y);
      rt().tick();
    }
    rt().input().touch(engine::TouchPhase::Ended, pts.back().x, pts.back().y);
    rt().tick();
  }

  // A GET through the game's own client, waited for.
  static engine::HttpResponse get(const std::string& url) {
    engine::HttpResponse out;
    bool done = false;
    engine::http().get(url, [&](const engine::HttpResponse& r) {
      out = r;
      done = true;
    });
    // The callback runs while runUntil ticks the game, for 8000 ms at most. On a timeout the test
    // is marked failed with the URL.
    EXPECT_TRUE(runUntil([&] { return done; })) << url;
    return out;
  }

  // An absent file gives nullopt and an empty one an empty string, so a test can tell them apart.
  std::optional<std::string> docFile(const std::string& name) const {
    std::ifstream in(dir_ / "docs" / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void writeDoc(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text is in the file on
    // return. An existing file is replaced.
    std::ofstream(dir_ / "docs" / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

}  // namespace onlinetest
