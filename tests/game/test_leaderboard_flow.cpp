// SPDX-License-Identifier: GPL-3.0-or-later
// The whole game in the test process: from the menu's leaderboard button to the lists the
// real score server sends, and back to the menu with the back key.
#include "test_menu_fixture.h"

#include "engine/net/http.h"
#include "test_leaderboard_servers.h"
#include "game/state/game_config.h"
#include "game/services/score_client.h"
#include "game/scenes/leaderboard.h"
#include "game/scenes/register_online.h"

namespace {

using engine::rt;
using onlinetest::RealServer;
using onlinetest::runUntil;
namespace fs = std::filesystem;

class LeaderboardFlow : public screensb::GameTest {};

TEST_F(LeaderboardFlow, FromTheMenuToTheServersListsAndBackWithTheBackKey) {
  const auto dir = docs_ / "server";
  fs::create_directories(dir);
  RealServer server(dir.string());
  ASSERT_TRUE(server.ok()) << server.error;
  rt().settings().set(game::settings::kScoreServer, server.base());
  toMenu(savedRecord(3));
  game::registerOnlineScenes();  // the real leaderboard over any stand-in

  bool sent = false;
  engine::http().get(game::scoreClient::uploadUrl(game::config().url, "Reef Runner", 777, "TV Box", 1920, 1080),
                     [&](const engine::HttpResponse& r) { sent = !r.isError && r.status == 200; });
  ASSERT_TRUE(runUntil([&] { return sent; }));

  auto button = menu()->buttons.at(0);
  // The menu keeps them as leaderboard, option, facebook, info.
  button->press(engine::TouchPhase::Began);
  button->press(engine::TouchPhase::Ended);
  ASSERT_TRUE(until(game::kLeaderboardScene));
  auto l = game::currentLeaderboard();
  ASSERT_TRUE(l);
  ASSERT_TRUE(runUntil([&] {
    for (const auto& p : l->Board)
      if (!p.finished) return false;
    return true;
  }));
  auto d = dump("leaderboard");
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(d["pages"][page]["records"][0][0], "Reef Runner") << page;
    EXPECT_EQ(d["pages"][page]["records"][0][1], "777") << page;
  }
  wait(500);
  shot("leaderboard_from_menu");

  press("back");
  ASSERT_TRUE(until(game::kMenuScene));
  EXPECT_FALSE(rt().scenes().isLoaded(game::kLeaderboardScene)) << "the menu lets the leaderboard go";
}

}  // namespace
