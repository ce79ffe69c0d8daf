#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/level_run.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"

namespace {

struct FakeHandle {
  bool active = true, paused = false, cancelled = false;
  void pause() { paused = true; }
  void resume() { paused = false; }
  void cancel() {
    cancelled = true;
    active = false;
  }
  bool isActive() const { return active; }
};

using List = game::HandleList<FakeHandle>;

}  // namespace

TEST(GetScale, KeepsRoundThingsRound) {
  struct Case {
    double w, h, dx, dy;
  };
  const Case cases[] = {
      {800, 480, 1, 1},        // 5:3
      {1600, 960, 1, 1},       // 5:3, larger
      {1920, 1080, 0.9375, 1}, // 16:9: wider, x shrinks
      {1024, 768, 1, 0.8},     // 4:3: taller, y shrinks
      {0, 480, 1, 1},          // no window yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto [dx, dy] = game::libFunction::getScale(c.w, c.h);
    EXPECT_DOUBLE_EQ(dx, c.dx);
    EXPECT_DOUBLE_EQ(dy, c.dy);
    EXPECT_TRUE(dx == 1 || dy == 1);
  }
  game::publishScale(1920, 1080);
  EXPECT_DOUBLE_EQ(game::displayScale().dx, 0.9375);
  EXPECT_DOUBLE_EQ(game::displayScale().dy, 1);
  game::publishScale(800, 480);
}

TEST(HandleList, NumberedAndNamedEntriesActTogether) {
  List l;
  auto a = std::make_shared<FakeHandle>(), b = std::make_shared<FakeHandle>();
  auto waves = std::make_shared<FakeHandle>(), done = std::make_shared<FakeHandle>();
  done->active = false;
  EXPECT_EQ(l.add(a), 1);
  EXPECT_EQ(l.add(b), 2);
  l.add(nullptr);
  l.set("songdanh", waves);
  l.set("botnuoc", done);
  EXPECT_EQ(l.at(1), a);
  EXPECT_EQ(l.get("songdanh"), waves);
  EXPECT_EQ(l.get("nothing"), nullptr);

  l.pauseAll();
  EXPECT_TRUE(a->paused && b->paused && waves->paused);
  EXPECT_FALSE(done->paused);  // already finished: left alone
  l.resumeAll();
  EXPECT_FALSE(a->paused || b->paused || waves->paused);

  l.cancelAll();
  EXPECT_TRUE(a->cancelled && b->cancelled && waves->cancelled && done->cancelled);
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(l.get("songdanh"), nullptr);
}

TEST(HandleList, ReplacingANameCancelsTheOldHandle) {
  List l;
  auto first = std::make_shared<FakeHandle>(), second = std::make_shared<FakeHandle>();
  l.set("configure", first);
  l.set("configure", second);
  EXPECT_TRUE(first->cancelled);
  EXPECT_FALSE(second->cancelled);
  l.set("configure", second);  // the same handle again stays
  EXPECT_FALSE(second->cancelled);
  l.remove("configure");
  EXPECT_TRUE(second->cancelled);
  EXPECT_TRUE(l.empty());
  // finished entries are dropped as new ones come, live ones are kept
  auto live = std::make_shared<FakeHandle>(), dead = std::make_shared<FakeHandle>();
  l.add(dead);
  l.add(live);
  dead->active = false;
  l.add(std::make_shared<FakeHandle>());
  EXPECT_EQ(l.size(), 2u);
  EXPECT_EQ(l.at(1), live);
}

TEST(Global, InitialValuesAndRunAndOverlayClears) {
  game::resetGlobal();
  game::Global& g = game::global();
  EXPECT_EQ(&g, &game::global());
  EXPECT_STREQ(game::version, "1.0.0");
  EXPECT_EQ(game::_W, 800);
  EXPECT_EQ(game::_H, 480);
  EXPECT_EQ(game::config().path.image, "images/");
  EXPECT_EQ(game::config().require.script, "scripts.");
  EXPECT_EQ(game::config().require.lib, "scripts.libraries.");
  EXPECT_EQ(game::config().filename, "data.txt");
  EXPECT_EQ(game::config().list_audio_ingame.size(), 13u);
  EXPECT_EQ(game::config().list_audio_ingame.back(), "tangtruong");
  EXPECT_EQ(game::config().list_soundtrack_ingame.back(), "nhacnenthuthach");
  ASSERT_EQ(game::config().key_controller.size(), 6u);
  EXPECT_EQ(game::config().key_controller[4].name, "select");
  EXPECT_EQ(game::config().key_controller[4].keyName, std::optional<std::string>("center"));
  EXPECT_FALSE(game::config().key_controller[4].keyCode.has_value());
  EXPECT_EQ(game::config().arrSpeed, (std::vector<int>{6, 9, 12}));
  EXPECT_EQ(game::options().moveSpeed, game::config().arrSpeed[1]);
  EXPECT_EQ(game::options().volumeMusic, 0.5);
  EXPECT_TRUE(game::options().isGamepad);
  EXPECT_EQ(game::progress().level, 1);
  EXPECT_EQ(game::progress().lifeFish, 3);
  EXPECT_EQ(game::config().khoangtrongX, 200);
  EXPECT_EQ(game::config().khoangtrongY, 100);
  ASSERT_EQ(game::levelRun().eatSanvat.size(), 1u);
  EXPECT_FALSE(game::levelRun().eatSanvat[0].star.has_value());

  game::setMuctieu(55);
  game::setWin(true);
  game::pauseUnderOverlay();
  game::setBack(true);
  game::setEatFish(game::EatFishTable{{1, {{6, 3}}}});
  game::countStarEaten();
  game::setPopupName("pause");
  game::setTotalScore(120);
  game::clearLevelRun();
  EXPECT_EQ(game::levelRun().muctieu, 0);
  EXPECT_FALSE(game::levelRun().isWin);
  EXPECT_FALSE(game::levelRun().eatFish.has_value());
  EXPECT_FALSE(game::levelRun().eatSanvat[0].star.has_value());
  EXPECT_TRUE(game::screenFlags().isPause);  // the screen's flags are not the run's
  game::clearOverlay();
  EXPECT_FALSE(game::screenFlags().isShowing || game::screenFlags().isBack);
  EXPECT_FALSE(game::screenFlags().popupName.has_value());
  EXPECT_TRUE(game::screenFlags().isPause);  // the pause is its holder's to lift
  EXPECT_EQ(game::progress().totalscore, 120);  // the game's totals survive a level rebuild

  game::setScoreServerBase("http://127.0.0.1:8080/");
  EXPECT_EQ(game::config().url, "http://127.0.0.1:8080/api/brinovo/sendscore.php");
  const auto dump = game::dumpGlobal();
  EXPECT_EQ(dump["url"], game::config().url);
  EXPECT_EQ(dump["eatFish"], nullptr);
  EXPECT_EQ(dump["key_controller"][5]["keyName"], "back");
  game::resetGlobal();
}

// The shared lists over the engine's own timers: a paused timer does not fire, and a scene
// exit cancels list and named entries alike.
TEST(HandleList, EngineTimersPauseAndCancelTogether) {
  auto& rt = engine::rt();
  rt.reset();
  game::resetGlobal();
  int fired = 0;
  game::TimerList& timers = game::global().timer;
  timers.add(rt.timers().performWithDelay(100, [&](int) { ++fired; }, 0));
  timers.set("songdanh", rt.timers().performWithDelay(100, [&](int) { ++fired; }, 0));
  timers.pauseAll();
  for (int i = 0; i < 30; ++i) rt.tick();
  EXPECT_EQ(fired, 0);
  timers.resumeAll();
  for (int i = 0; i < 30; ++i) rt.tick();
  EXPECT_GT(fired, 0);
  auto listed = timers.at(1), named = timers.get("songdanh");
  timers.cancelAll();
  EXPECT_FALSE(listed->isActive());
  EXPECT_FALSE(named->isActive());
  const int before = fired;
  for (int i = 0; i < 30; ++i) rt.tick();
  EXPECT_EQ(fired, before);
  rt.reset();
}
