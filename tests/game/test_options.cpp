// SPDX-License-Identifier: GPL-3.0-or-later
// The options popup: the sliders follow the finger and stop at the ends, the speed snaps to
// its three places, held keys move a knob a point a tick, the locked state from pause, the
// language rebuilt in place, and the way to the data reset.
#include "test_popup_fixture.h"
#include "game/state/global.h"
#include "game/state/options.h"
#include "game/state/screen_flags.h"

using namespace popuptest;

namespace {

constexpr double L = 380, C = 510, R = 640, W = 260;

class OptionsTest : public PopupTest {
 protected:
  std::shared_ptr<game::PopupScene> openOptions(bool full = true) {
    game::saveData();  // data.txt with the defaults
    auto p = open("option", full ? "menu" : "pause", full ? std::optional<std::string>("full") : std::nullopt);
    return p;
  }
  static std::shared_ptr<engine::DisplayObject> knob(const std::string& name) {
    for (auto& it : game::currentPopup()->focusList)
      if (it.name == name) return it.obj;
    return nullptr;
  }
  static nlohmann::json detail() { return game::currentPopup()->dump()["detail"]; }
  // A drag on a knob: down at its place, moves through the points, up at the last one.
  static void drag(const std::string& name, const std::vector<double>& xs) {
    auto k = knob(name);
    const double y = k->contentBounds().yMin + 20;
    rt().input().touch(engine::TouchPhase::Began, k->contentBounds().xMin + 25, y);
    rt().tick();
    for (double x : xs) {
      rt().input().touch(engine::TouchPhase::Moved, x, y);
      rt().tick();
    }
    rt().input().touch(engine::TouchPhase::Ended, xs.empty() ? k->contentBounds().xMin + 25 : xs.back(), y);
    rt().tick();
  }
  // Focus an item through the keys (position from 1).
  static void focusOn(int position) {
    press("down");  // shows the cursor on the first item
    while (game::currentPopup()->focused != position) press("down");
  }
};

}  // namespace

TEST_F(OptionsTest, KnobsStartWhereTheSettingsAre) {
  game::setVolumeMusic(0.25);
  game::setVolumeSound(1);
  game::setMoveSpeed(6);
  openOptions();
  EXPECT_DOUBLE_EQ(knob("music")->x, L + 0.25 * W);
  EXPECT_DOUBLE_EQ(detail()["music"]["mask"], 0.25 * W);
  EXPECT_DOUBLE_EQ(knob("sound")->x, R);
  EXPECT_DOUBLE_EQ(knob("speed")->x, L);
  EXPECT_EQ(detail()["check"], "en");
}

TEST_F(OptionsTest, TheMusicKnobStopsAtTheEndAndMovesBackAsSoonAsTheFingerDoes) {
  openOptions();
  const double start = knob("music")->x;  // 0.5
  auto k = knob("music");
  const double y = k->contentBounds().yMin + 20;
  rt().input().touch(engine::TouchPhase::Began, start, y);
  rt().tick();
  for (double x : {start + 60, start + 150, start + 300}) {
    rt().input().touch(engine::TouchPhase::Moved, x, y);
    rt().tick();
  }
  EXPECT_DOUBLE_EQ(k->x, R);
  EXPECT_DOUBLE_EQ(game::options().volumeMusic, 1);
  EXPECT_DOUBLE_EQ(detail()["music"]["mask"], W);
  // written once the knob has rested a moment, the finger still down
  EXPECT_TRUE(detail()["volumesUnsaved"].get<bool>());
  for (int i = 0; i < 8; ++i) rt().tick();
  EXPECT_DOUBLE_EQ(dataFile()["volumeMusic"], 1);
  // the finger comes back: the knob stays at the end until the finger moves left of where
  // it last moved the knob, then follows its movement from there
  rt().input().touch(engine::TouchPhase::Moved, start + 100, y);
  rt().tick();
  EXPECT_DOUBLE_EQ(k->x, R);
  rt().input().touch(engine::TouchPhase::Moved, start + 50, y);
  rt().tick();
  EXPECT_DOUBLE_EQ(k->x, R - 50);
  rt().input().touch(engine::TouchPhase::Ended, start + 50, y);
  rt().tick();
  EXPECT_NEAR(dataFile()["volumeMusic"].get<double>(), (R - 50 - L) / W, 1e-9);
}

TEST_F(OptionsTest, AKnobGrabbedOffCentreStillStopsAtTheLeftEnd) {
  openOptions();
  auto k = knob("sound");  // at R
  const double y = k->contentBounds().yMin + 20;
  rt().input().touch(engine::TouchPhase::Began, R + 20, y);  // the knob's right edge
  rt().tick();
  rt().input().touch(engine::TouchPhase::Moved, L + 5, y);
  rt().tick();
  EXPECT_DOUBLE_EQ(k->x, L);
  EXPECT_DOUBLE_EQ(game::options().volumeSound, 0);
  rt().input().touch(engine::TouchPhase::Ended, L + 5, y);
  rt().tick();
}

TEST_F(OptionsTest, TheSpeedSnapsByTheDirectionOfTheWholeDrag) {
  struct Case {
    int from;  // moveSpeed before
    std::vector<double> path;
    int expect;
  };
  const Case cases[] = {
      {6, {L + 20}, 9},     // right, left of the centre: medium
      {6, {C + 10}, 12},    // right, past the centre: fast
      {12, {R - 20}, 9},    // left, right of the centre: medium
      {12, {C - 10}, 6},    // left, past the centre: slow
      {9, {C + 40, C}, 9},  // ends where it began: unchanged (still saved)
      {9, {C + 200}, 12},   // beyond the end: fast
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " -> " << k.path.back());
    game::setMoveSpeed(k.from);
    game::saveData({{"moveSpeed", 6}});
    openOptions();
    auto knobObj = knob("speed");
    const double y = knobObj->contentBounds().yMin + 20;
    const double x0 = knobObj->x;
    rt().input().touch(engine::TouchPhase::Began, x0, y);
    rt().tick();
    for (double x : k.path) {
      rt().input().touch(engine::TouchPhase::Moved, x, y);
      rt().tick();
    }
    rt().input().touch(engine::TouchPhase::Ended, k.path.back(), y);
    rt().tick();
    EXPECT_EQ(game::options().moveSpeed, k.expect);
    EXPECT_EQ(dataFile()["moveSpeed"], k.expect);
    const double place = k.expect == 6 ? L : (k.expect == 9 ? C : R);
    EXPECT_DOUBLE_EQ(knobObj->x, place);
    rt().scenes().hideOverlay();
  }
}

TEST_F(OptionsTest, HoldingRightMovesTheSoundKnobAPointATickSavingWhenItRests) {
  game::setVolumeSound(0.9);
  openOptions();
  focusOn(3);
  auto k = knob("sound");
  const double x0 = k->x;
  const auto before = dataFile().value("volumeSound", nlohmann::json());
  key("right", "began");
  for (int i = 0; i < 10; ++i) rt().tick();
  EXPECT_NEAR(k->x, x0 + 10, 1.0);
  EXPECT_NEAR(game::options().volumeSound, (k->x - L) / W, 1e-9);
  EXPECT_EQ(dataFile().value("volumeSound", nlohmann::json()), before) << "saved while it moves";
  // the cursor rides on the knob and does not hide while the key is held
  EXPECT_DOUBLE_EQ(game::cursorObject()->cursor->x, k->x);
  for (int i = 0; i < 200; ++i) rt().tick();
  EXPECT_TRUE(game::cursorShown());
  EXPECT_DOUBLE_EQ(k->x, R);
  EXPECT_DOUBLE_EQ(game::options().volumeSound, 1);
  EXPECT_DOUBLE_EQ(dataFile()["volumeSound"], 1) << "not saved once it rested against the end";
  key("right", "ended");
  rt().tick();
  EXPECT_FALSE(detail()["slideChange"].get<bool>());
}

TEST_F(OptionsTest, ShortArrowPressesStepTheSpeedOnePlace) {
  game::setMoveSpeed(6);
  openOptions();
  focusOn(4);
  const int expect[] = {9, 12, 12};
  for (int e : expect) {
    press("right");
    EXPECT_EQ(game::options().moveSpeed, e);
  }
  press("left");
  EXPECT_EQ(game::options().moveSpeed, 9);
  press("left");
  EXPECT_EQ(game::options().moveSpeed, 6);
  EXPECT_DOUBLE_EQ(knob("speed")->x, L);
}

TEST_F(OptionsTest, ArrowsOnAKnobDoNothingWhileTheCursorIsHidden) {
  game::setVolumeMusic(0.5);
  openOptions();
  focusOn(2);
  advance(5200);  // the cursor hides itself
  ASSERT_FALSE(game::cursorShown());
  const double x0 = knob("music")->x;
  key("right", "began");
  ticks(5);
  key("right", "ended");
  rt().tick();
  EXPECT_DOUBLE_EQ(knob("music")->x, x0);
}

TEST_F(OptionsTest, FromPauseTheSpeedAndTheResetAreLocked) {
  game::setMoveSpeed(9);
  game::setPause(true);
  auto p = openOptions(false);
  EXPECT_FALSE(detail()["speed"]["active"].get<bool>());
  EXPECT_FALSE(detail()["speed"]["fill"].get<bool>());
  EXPECT_FALSE(p->buttons.at("resetdata")->isEnabled());
  drag("speed", {R});
  EXPECT_EQ(game::options().moveSpeed, 9);
  EXPECT_DOUBLE_EQ(knob("speed")->x, C);
  focusOn(7);
  press("select");
  advance(600);
  EXPECT_EQ(kindOnScreen(), "option");
  // music still works, and close goes back to the pause
  drag("music", {knob("music")->x - 50});
  EXPECT_LT(game::options().volumeMusic, 0.5);
  press("back");
  advance(500);
  EXPECT_EQ(kindOnScreen(), "pause");
  EXPECT_EQ(game::currentPopup()->comefrom, "option");
  EXPECT_TRUE(game::screenFlags().isPause);
}

TEST_F(OptionsTest, ChoosingALanguageSavesItAndRebuildsThePanelInPlace) {
  auto p = openOptions();
  focusOn(6);
  const auto before = p->group->numChildren();
  press("select");
  EXPECT_EQ(game::options().language, "vn");
  EXPECT_EQ(dataFile()["language"], "vn");
  EXPECT_EQ(detail()["check"], "vn");
  EXPECT_EQ(p->focused, 6);
  EXPECT_EQ(p->group->numChildren(), before);
  EXPECT_EQ(p->group->y, 0);
  bool vnImages = false;
  for (auto& c : p->group->children())
    if (auto img = std::dynamic_pointer_cast<engine::Image>(c))
      vnImages = vnImages || img->path().find("txtoption_vn") != std::string::npos;
  EXPECT_TRUE(vnImages);
  // the same language again rebuilds all the same; the knobs still take touches
  press("select");
  EXPECT_EQ(game::options().language, "vn");
  drag("music", {knob("music")->x + 30});
  EXPECT_GT(game::options().volumeMusic, 0.5);
  // a touch on the English box works the same way
  auto en = p->focusList[4].obj->contentBounds();
  tap((en.xMin + en.xMax) / 2, (en.yMin + en.yMax) / 2);
  EXPECT_EQ(game::options().language, "en");
  EXPECT_EQ(dataFile()["language"], "en");
  // closing over the menu hands control back
  game::setPause(true);
  p->buttons.at("closeoption")->press(engine::TouchPhase::Ended);
  advance(450);
  EXPECT_EQ(kindOnScreen(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
}

TEST_F(OptionsTest, ResetFromTheMenusOptionsAndNoComesBackUnlocked) {
  auto p = openOptions();
  p->buttons.at("resetdata")->press(engine::TouchPhase::Ended);
  advance(450);
  auto r = game::currentPopup();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, "resetdata");
  EXPECT_EQ(r->comefrom, "option");
  advance(500);
  r->buttons.at("noresetdata")->press(engine::TouchPhase::Ended);
  advance(450);
  auto o = game::currentPopup();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->kind, "option");
  EXPECT_EQ(o->comefrom, "resetdata");
  EXPECT_EQ(o->feature, "full");
  advance(500);
  EXPECT_TRUE(detail()["speed"]["active"].get<bool>());
  EXPECT_TRUE(o->buttons.at("resetdata")->isEnabled());
}

TEST_F(OptionsTest, ClosingWhileAKeyIsHeldStopsTheSlider) {
  openOptions();
  focusOn(3);
  key("left", "began");
  ticks(3);
  EXPECT_TRUE(detail()["slideChange"].get<bool>());
  game::currentPopup()->buttons.at("closeoption")->press(engine::TouchPhase::Ended);
  ASSERT_TRUE(game::currentPopup());  // still sliding out
  EXPECT_FALSE(detail()["slideChange"].get<bool>());
  const double v = game::options().volumeSound;
  advance(600);
  EXPECT_EQ(kindOnScreen(), "");
  EXPECT_DOUBLE_EQ(game::options().volumeSound, v);
}

TEST_F(OptionsTest, ALanguageChosenFromPauseShowsInThePauseThatReopens) {
  game::setPause(true);
  openOptions(false);
  focusOn(6);
  press("select");
  ASSERT_EQ(game::options().language, "vn");
  press("back");
  advance(500);
  auto p = game::currentPopup();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "pause");
  bool vnTitle = false;
  for (auto& c : p->group->children())
    if (auto img = std::dynamic_pointer_cast<engine::Image>(c))
      vnTitle = vnTitle || img->path().find("txtpause_vn") != std::string::npos;
  EXPECT_TRUE(vnTitle);
}
