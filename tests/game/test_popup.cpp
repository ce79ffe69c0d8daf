// SPDX-License-Identifier: GPL-3.0-or-later
// The popup overlay: slides, the key delay, buttons that act once, chaining, the back key,
// interstitial requests, the level report and the moves to other scenes.
#include "test_popup_fixture.h"

#include <algorithm>

#include "engine/driver/script.h"
#include "game/state/level_run.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/services/ads_manager.h"

using namespace popuptest;

namespace {

// Each row holds the axis a kind slides along and the side it waits on. The sign builds the
// expected start offset for horizontal kinds and is also multiplied into positions read mid-slide,
// so one pair of checks serves both directions.
struct SideCase {
  const char* kind;
  bool horizontal;
  int sign;  // where it waits off screen: -1 above / left, +1 below / right
};

// Deriving from the popup fixture runs its SetUp for each kind, so every case starts with a new
// runtime and the host scene beneath.
class PopupSides : public PopupTest, public ::testing::WithParamInterface<SideCase> {};

}  // namespace

// Calls openPopup directly because the fixture's open() waits 600 ms, by which time the starting
// offset and the disabled state could no longer be seen.
TEST_P(PopupSides, BuiltOffScreenOnItsSideAndSlidesHomeIn400ms) {
  const SideCase c = GetParam();
  game::openPopup(c.kind, "menu", std::string("full"));
  auto p = game::currentPopup();
  ASSERT_TRUE(p);
  // The start offset depends on the size of the built group, so the expected value is worked out
  // from it. With w = 400 a horizontal kind waits at (800 + 400) / 2 + 100 = 700 times its sign;
  // with h = 400 the kinds from above wait at -500, and "option" and "playgame" at 400 + 0 + 100 =
  // 500.
  const double w = p->group->width(), h = p->group->height();
  double expect = 0;
  if (std::string(c.kind) == "option" || std::string(c.kind) == "playgame")
    expect = h + (h - 400) / 2 + 100;
  else if (c.horizontal)
    expect = c.sign * ((800 + w) / 2 + 100);
  else
    expect = -h - 100;
  EXPECT_DOUBLE_EQ(c.horizontal ? p->offX : p->offY, expect);
  // A popup moves along one axis only, so the other offset must be zero or it would slide in
  // diagonally.
  EXPECT_EQ(c.horizontal ? p->offY : p->offX, 0);
  // Buttons wait disabled until the show step, which runs as soon as the overlay is in.
  EXPECT_FALSE(p->isShown());
  // Half of the 400 ms slide. Multiplying by the sign makes a position on the waiting side
  // positive: -250 with sign -1 becomes 250, which must lie strictly between home and the starting
  // distance.
  advance(200);
  const double mid = c.horizontal ? p->group->x : p->group->y;
  EXPECT_GT(mid * c.sign, 0);
  EXPECT_LT(mid * c.sign, std::abs(expect));
  // Brings the total to 450 ms, just past the end of the slide, so the group must be exactly at
  // zero and not merely close.
  advance(250);
  EXPECT_TRUE(p->isShown());
  EXPECT_EQ(p->group->x, 0);
  EXPECT_EQ(p->group->y, 0);
  EXPECT_EQ(game::screenFlags().popupName, c.kind);
  EXPECT_TRUE(game::screenFlags().isShowScene);
}

// The last argument names each instance after its kind, so a failure shows which popup broke.
// Google Test needs these names to be unique and made of letters, digits or underscores, so a new
// kind must keep to that.
INSTANTIATE_TEST_SUITE_P(Kinds, PopupSides,
                         ::testing::Values(SideCase{"pause", false, -1}, SideCase{"complete", false, -1},
                                           SideCase{"win", false, -1}, SideCase{"gameover", false, -1},
                                           SideCase{"exit", true, -1}, SideCase{"quit", true, -1},
                                           SideCase{"option", false, 1}, SideCase{"playgame", false, 1},
                                           SideCase{"resetdata", true, 1}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(PopupTest, KeysInTheFirst500msDoNothingThenTheFirstArrowOnlyShowsTheCursor) {
  game::openPopup("pause", "level");
  auto p = game::currentPopup();
  advance(300);
  // Both an arrow and "select" are tried inside the delay: the first would show the cursor, the
  // second could act on a button. No focus and "pause" still on screen show that both were
  // dropped.
  press("right");
  press("select");
  EXPECT_FALSE(game::cursorShown());
  EXPECT_FALSE(p->focused);
  EXPECT_EQ(kindOnScreen(), "pause");
  // Takes the wait past 500 ms, after which keysOn() must hold before any key is sent.
  advance(250);
  ASSERT_TRUE(p->keysOn());
  // Sent as separate phases to show that the cursor appears when the key goes down, before its
  // release. This first arrow lands on item 1 and the next one moves to 2.
  key("right", "began");
  EXPECT_TRUE(game::cursorShown());
  EXPECT_EQ(p->focused, 1);
  // The cursor's tip sits on the home button's centre.
  auto home = buttonCentre("home");
  EXPECT_DOUBLE_EQ(game::cursorObject()->cursor->x, home.x);
  EXPECT_DOUBLE_EQ(game::cursorObject()->cursor->y, home.y);
  key("right", "ended");
  press("right");
  EXPECT_EQ(p->focused, 2);
  press("left");
  press("left");
  EXPECT_EQ(p->focused, 4);  // wraps from the first to the last (close)
  // After the cursor hid itself the next arrow brings it back on the same item.
  advance(5100);
  EXPECT_FALSE(game::cursorShown());
  press("down");
  EXPECT_TRUE(game::cursorShown());
  EXPECT_EQ(p->focused, 4);
  // The dump gives the index together with the item's name, which ties position 4 to the close
  // button.
  auto j = rt().dumpProviders().get("cursor");
  EXPECT_EQ(j["index"], 4);
  EXPECT_EQ(j["item"], "close");
}

TEST_F(PopupTest, ReleasingAButtonTwiceActsOnce) {
  auto p = open("pause");
  ASSERT_TRUE(p);
  auto home = p->buttons.at("home");
  home->press(engine::TouchPhase::Began);
  home->press(engine::TouchPhase::Ended);
  // A second release with no new press before it. The first release has to disable the button at
  // once, or this one would start another chain.
  home->press(engine::TouchPhase::Ended);
  EXPECT_FALSE(home->isEnabled());
  advance(450);
  // one "exit", built once, from "pause"
  auto q = game::currentPopup();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->kind, "exit");
  EXPECT_EQ(q->comefrom, "pause");
  // Counts overlays begun on the host: one for "pause" and one for "exit". A doubled action would
  // make it 3.
  EXPECT_EQ(HostScene::began, 2);
  // The extra second gives a late second chain time to show itself before the count is checked
  // again.
  advance(1000);
  EXPECT_EQ(kindOnScreen(), "exit");
  EXPECT_EQ(HostScene::began, 2);
}

TEST_F(PopupTest, TouchesOnTheSameButtonTwiceActOnce) {
  auto p = open("exit", "pause");
  ASSERT_TRUE(p);
  // Goes through a touch at the button's centre, not a direct press on the object, so hit testing
  // is covered too. The second tap looks the button up again and therefore needs the popup to be
  // still on screen.
  tapButton("yesexit");
  tapButton("yesexit");
  advance(1200);
  ASSERT_EQ(TargetScene::entered.size(), 1u);
  EXPECT_EQ(TargetScene::entered[0].first, "scripts.menu");
  EXPECT_EQ(TargetScene::entered[0].second["nameFile"], "test.host");
  // leaving a paused level through "exit" asks for an advert
  EXPECT_EQ(game::interstitialRequests(), 1);
}

TEST_F(PopupTest, BackOnTheEndOfLevelPopupsDoesNothing) {
  for (const char* kind : {"complete", "win", "gameover"}) {
    SCOPED_TRACE(kind);
    auto p = open(kind);
    ASSERT_TRUE(p);
    press("back");
    advance(1000);
    EXPECT_EQ(kindOnScreen(), kind);
    // A button left disabled would mean the back key had chosen it, even with the popup still in
    // place.
    for (auto& [name, b] : p->buttons) EXPECT_TRUE(b->isEnabled()) << name;
    // Clears the overlay so that the next kind opens over the bare host scene.
    rt().scenes().hideOverlay();
  }
}

TEST_F(PopupTest, BackPressesCloseOnPauseAndTheLevelResumes) {
  auto p = open("pause");
  game::setPause(true);
  press("back");
  advance(450);
  EXPECT_EQ(kindOnScreen(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
  // The host returns early from overlayEnded while the pause flag is set, so a count of 1 also
  // proves that the popup cleared the flag before the overlay ended.
  EXPECT_EQ(HostScene::resumed, 1);
  EXPECT_FALSE(game::screenFlags().popupName);
}

TEST_F(PopupTest, ChainingKeepsTheSceneBeneathPaused) {
  auto p = open("pause");
  EXPECT_TRUE(game::screenFlags().isPause);
  p->buttons.at("option")->press(engine::TouchPhase::Ended);
  advance(450);
  auto o = game::currentPopup();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->kind, "option");
  EXPECT_EQ(o->comefrom, "pause");
  EXPECT_FALSE(o->feature);
  EXPECT_TRUE(game::screenFlags().isPause);
  // The "pause" overlay has ended by now, but the flag stayed set, so the host skipped its resume
  // step. Clearing the flag between two chained popups would let the level run for a moment.
  EXPECT_EQ(HostScene::resumed, 0);
  advance(500);
  o->buttons.at("closeoption")->press(engine::TouchPhase::Ended);
  advance(450);
  auto back = game::currentPopup();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, "pause");
  // The origin is now the popup just closed, not the "level" that the first "pause" was opened
  // from.
  EXPECT_EQ(back->comefrom, "option");
  EXPECT_EQ(HostScene::resumed, 0);
}

TEST_F(PopupTest, InterstitialsAreRequestedAtTheEndOfLevelSlidesOnly) {
  // Two counters are followed, the game's own and the ads manager's, and one request must raise
  // both by one.
  const int before = game::interstitialRequests();
  const int managerBefore = game::adsManager().interstitialRequests();
  auto p = open("complete");
  EXPECT_EQ(game::interstitialRequests(), before + 1);
  EXPECT_EQ(game::adsManager().interstitialRequests(), managerBefore + 1);
  // home -> exit -> no: "complete" again, and another request once it is in
  p->buttons.at("home")->press(engine::TouchPhase::Ended);
  // Long enough for one popup to slide out and the next to slide in.
  advance(1000);
  ASSERT_EQ(kindOnScreen(), "exit");
  EXPECT_EQ(game::interstitialRequests(), before + 1);
  game::currentPopup()->buttons.at("noexit")->press(engine::TouchPhase::Ended);
  advance(1000);
  ASSERT_EQ(kindOnScreen(), "complete");
  EXPECT_EQ(game::currentPopup()->comefrom, "exit");
  EXPECT_EQ(game::interstitialRequests(), before + 2);
  // yes from "complete" asks for none
  game::currentPopup()->buttons.at("home")->press(engine::TouchPhase::Ended);
  advance(1000);
  game::currentPopup()->buttons.at("yesexit")->press(engine::TouchPhase::Ended);
  advance(1500);
  EXPECT_EQ(TargetScene::entered.back().first, "scripts.menu");
  EXPECT_EQ(game::interstitialRequests(), before + 2);
  // pause, exit, quit, option: none
  for (const char* kind : {"pause", "quit", "option"}) {
    // open() waits until the slide is over, so a request made at its end would be counted as well.
    open(kind);
    rt().scenes().hideOverlay();
  }
  EXPECT_EQ(game::interstitialRequests(), before + 2);
}

TEST_F(PopupTest, ResetTakesBackTheLevelsPointsAndLives) {
  // The level's share is undone from the totals: 500 - 120 = 380 points, and 2 lives + 2 lost - 1
  // eaten = 3 lives.
  game::setTotalScore(500);
  game::addScoreCurrent(120);  // from a fresh run
  game::setLives(2);
  game::countLifeLost();
  game::countLifeLost();
  game::countLifeEaten();
  auto p = open("pause");
  p->buttons.at("reset")->press(engine::TouchPhase::Ended);
  advance(1200);
  EXPECT_EQ(game::progress().totalscore, 380);
  EXPECT_EQ(game::progress().lifeFish, 3);
  ASSERT_EQ(TargetScene::entered.size(), 1u);
  EXPECT_EQ(TargetScene::entered[0].first, "scripts.reset");
  EXPECT_EQ(TargetScene::entered[0].second["nameFile"], "test.host");
}

TEST_F(PopupTest, NextGoesToTheMapToStartTheNextLevel) {
  auto p = open("complete");
  p->buttons.at("next")->press(engine::TouchPhase::Ended);
  // the map is loaded at once, entered after the slide and the fade
  EXPECT_TRUE(rt().scenes().isLoaded("scripts.map"));
  advance(1200);
  ASSERT_EQ(TargetScene::entered.size(), 1u);
  EXPECT_EQ(TargetScene::entered[0].first, "scripts.map");
  EXPECT_EQ(TargetScene::entered[0].second["active"], "next");
  EXPECT_TRUE(game::screenFlags().isPause);  // the chain never handed control back
}

TEST_F(PopupTest, EndOfGameAnswersGoToTheMenuNamingTheKind) {
  auto p = open("win");
  p->buttons.at("noupload")->press(engine::TouchPhase::Ended);
  advance(1200);
  ASSERT_EQ(TargetScene::entered.size(), 1u);
  EXPECT_EQ(TargetScene::entered[0].second["popup"], "win");
}

TEST_F(PopupTest, QuitAnsweredNoResumesTheMenuAndYesEndsTheApp) {
  // Sets the exit flag beforehand so that the check after "no" shows it being cleared, not just
  // never set.
  game::setExit(true);
  auto p = open("quit", "menu");
  p->buttons.at("noexit")->press(engine::TouchPhase::Ended);
  advance(450);
  EXPECT_EQ(kindOnScreen(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_FALSE(game::screenFlags().isExit);
  EXPECT_EQ(HostScene::resumed, 1);
  EXPECT_FALSE(rt().exitRequested());
  open("quit", "menu")->buttons.at("yesexit")->press(engine::TouchPhase::Ended);
  // No time is advanced after the press, so the request to quit must be made on the release
  // itself, without waiting for a slide.
  EXPECT_TRUE(rt().exitRequested());
}

TEST_F(PopupTest, TheLevelReportListsEveryFishTypeAndTheStars) {
  game::addScoreCurrent(345);  // from a fresh run
  // Counts whole texts equal to the string; a longer text that merely contains "345" does not
  // count.
  auto has = [&](const std::string& s) {
    auto all = engine::visibleTexts();
    return std::count(all.begin(), all.end(), s);
  };
  // Before the player's fish exists there is no report.
  open("pause");
  EXPECT_EQ(has("345"), 0);
  rt().scenes().hideOverlay();
  // Three fish types in two groups, one of them with a count of 0. That type still gets its row,
  // so 3 fish rows and 1 star row give the 4 "x" texts and 4 pictures expected below. The two
  // stars share a row.
  game::setEatFish(game::EatFishTable{{1, {{5, 3}, {6, 0}}}, {2, {{7, 1}}}});
  for (int i = 0; i < 2; ++i) game::countStarEaten();
  auto p = open("complete");
  EXPECT_EQ(has("x"), 4);
  EXPECT_EQ(has("345"), 1);
  EXPECT_EQ(has(std::string(29, '-')), 1);
  int pictures = 0;
  for (auto& c : p->group->children())
    if (auto img = std::dynamic_pointer_cast<engine::Image>(c)) {
      // The group also holds images that are not part of the report, so only fish and star
      // pictures are picked out by path; each must fit a 90 by 52 box.
      const std::string& path = img->path();
      if (path.find("img_fish") != std::string::npos || path.find("img_star") != std::string::npos) {
        ++pictures;
        EXPECT_LE(img->width(), 90);
        EXPECT_LE(img->height(), 52);
      }
    }
  EXPECT_EQ(pictures, 4);
}

TEST_F(PopupTest, AnUnknownKindGivesControlStraightBack) {
  // Starts unpaused so that the later check shows the failed opening left no pause behind, which
  // would freeze the scene beneath.
  game::setPause(false);
  game::openPopup("nonsense", "level");
  advance(100);
  EXPECT_EQ(kindOnScreen(), "");
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_GE(logsContaining("unknown kind"), 1);
}
