// SPDX-License-Identifier: GPL-3.0-or-later
// The leaderboard scene meeting a list reply: page 1 takes it fresh from the server (and
// keeps it as score1.sys when it reads as a list, or says it could not be read), pages 2 and 3 get an error status and
// fall back to their caches score2.sys and score3.sys, which hold the same bytes. The rows are drawn, scrolled and
// paged through, then the scene is left.
#include <chrono>
#include <filesystem>

#include "engine/driver/script.h"
#include "engine/engine.h"
#include "engine/net/http.h"
#include "fuzz_common.h"
#include "fuzz_loopback.h"
#include "game/state/game_config.h"
#include "game/services/score_client.h"
#include "game/scenes/leaderboard.h"
#include "game/scenes/register_online.h"
#include "game/startup/startup.h"

using engine::rt;

namespace {
fuzz::Loopback* loopback = nullptr;
bool haveResources = false;

class MenuStandIn : public engine::Scene {};

// Every page answered: finished with or without a list, or told it could not be read.
bool allAnswered(const game::LeaderboardScene& l) {
  for (const auto& p : l.Board)
    if (p.request != 0 || !(p.finished || p.failed)) return false;
  return true;
}

void ticksFor(double ms) {
  const double target = rt().clock().now() + ms;
  while (rt().clock().now() + 1e-6 < target) rt().tick();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  static fuzz::Loopback server;
  loopback = &server;
  haveResources = std::filesystem::exists(std::filesystem::path(REEFBITE_RESOURCE_DIR) / "bitfont" / "arial.json");
  if (!haveResources) {
    std::fprintf(stderr, "no generated resources in %s: the leaderboard target only splits replies\n",
                 REEFBITE_RESOURCE_DIR);
    return 0;
  }
  if (!rt().display().isOpen()) rt().display().openHeadless();
  rt().display().setPixelSize(800, 480);
  rt().files().setDocumentsDir(fuzz::scratchDir("leaderboard").string());
  rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
  game::startup::loadFonts();
  rt().settings().set(game::settings::kScoreServer, server.base());
  game::setScoreServerBase(server.base());
  rt().scenes().registerScene("scripts.menu", [] { return std::make_shared<MenuStandIn>(); });
  game::registerOnlineScenes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(fuzz::asText(data, size));
  if (!haveResources) {
    game::scoreClient::parseList(body);
    return 0;
  }
  namespace sc = game::scoreClient;
  loopback->set(sc::listPath(1), {200, body});
  loopback->set(sc::listPath(2), {500, "server error\n"});
  loopback->set(sc::listPath(3), {404, ""});
  for (int page = 2; page <= 3; ++page) fuzz::putFile(fuzz::scratchDir("leaderboard") / sc::cacheFile(page), body);
  rt().files().remove(sc::cacheFile(1));

  rt().scenes().gotoScene(game::kLeaderboardScene, {});
  auto l = game::currentLeaderboard();
  FUZZ_CHECK(l != nullptr);
  FUZZ_CHECK(fuzz::pumpUntil([&l] { return allAnswered(*l); }));
  const bool isList = !body.empty() && sc::isListReply(body);
  const auto expected = sc::parseList(body);
  const auto cached = rt().files().read(sc::cacheFile(1));
  // only a list is kept: as it came, or as it is shown when something had to be cut; anything
  // else leaves no cache behind and, with none to fall back on, says it could not be read
  const auto read = sc::readList(body);
  FUZZ_CHECK(isList ? cached && *cached == (read.clipped ? sc::formatList(expected) : body) : !cached);
  FUZZ_CHECK(l->Board[0].records == (isList ? expected : std::vector<sc::Record>{}));
  FUZZ_CHECK(l->Board[0].failed == (!isList && !body.empty()));
  if (!read.clipped) FUZZ_CHECK(sc::cacheBody(body) == body);
  for (int page = 2; page <= 3; ++page)
    FUZZ_CHECK(l->Board[static_cast<size_t>(page - 1)].records ==
               (body.empty() ? std::vector<sc::Record>{} : expected));

  ticksFor(450);  // the lists' fade
  for (int i = 0; i < 4; ++i) l->keyScroll(+1);
  l->gotoPage(2, true);
  ticksFor(850);  // the slide, and the rows of page 1 built again
  // The driver's dump command over the whole state, rows on screen included, whatever bytes
  // the reply held.
  {
    engine::ScriptCommand dump;
    dump.kind = engine::ScriptCommand::Kind::Dump;
    dump.path = (fuzz::scratchDir("leaderboard") / "dump.json").string();
    engine::ScriptRunner().run({dump});
  }
  rt().scenes().gotoScene("scripts.menu", {});
  ticksFor(100);
  rt().scenes().removeScene(game::kLeaderboardScene);
  return 0;
}
