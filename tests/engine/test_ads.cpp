// SPDX-License-Identifier: GPL-3.0-or-later
// Ad networks: the absent one and the desktop house network, through the runtime's ticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/input/input.h"

using namespace engine;

namespace {

// Looks at the stage's direct children only and returns the first with this name, or null when
// there is none, so a test can check both presence and absence.
std::shared_ptr<DisplayObject> onStage(const std::string& name) {
  auto stage = rt().stage();
  for (int i = 0; i < stage->numChildren(); ++i)
    if (stage->child(i)->name == name) return stage->child(i);
  return nullptr;
}

// The runtime is shared by the whole process, so it is reset on both sides of a test. The house
// network's listener writes into events, which tests read after ticking.
class AdsTest : public ::testing::Test {
 protected:
  void SetUp() override { rt().reset(); }
  void TearDown() override { rt().reset(); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) rt().tick();
  }
  // Cuts to whole ticks and adds one, so the clock always passes ms. At 30 ticks a second, 60 ms
  // gives 1 + 1 = 2 ticks, about 67 ms, enough for a 50 ms load.
  void waitMs(double ms) { ticks(static_cast<int>(ms / kTickMs) + 1); }
  // Returns a network that is ready to load: the tick after init delivers the "init" event, so
  // events already holds one entry. The listener keeps a pointer to this fixture and must not be
  // called after the test.
  std::shared_ptr<AdNetwork> house(HouseAdOptions o = {}) {
    auto net = makeHouseAdNetwork("admob", o);
    ads().setNetwork("admob", net);
    net->init([this](const AdEvent& e) { events.push_back(e); }, {"app-id", ""});
    ticks(1);
    return net;
  }
  // Press and release get a tick each, so the runtime handles them one after the other.
  void tap(double x, double y) {
    rt().input().touch(engine::TouchPhase::Began, x, y);
    ticks(1);
    rt().input().touch(engine::TouchPhase::Ended, x, y);
    ticks(1);
  }
  std::vector<AdEvent> events;
};

TEST_F(AdsTest, TheMissingNetworkIsANoOpThatSaysSoOnce) {
  std::vector<std::string> lines;
  setLogSink([&](const std::string& l) { lines.push_back(l); });
  auto net = ads().network("chartboost");
  EXPECT_EQ(net->kind(), "missing") << "missing is the default";
  EXPECT_FALSE(net->isPresent());
  net->init([this](const AdEvent& e) { events.push_back(e); }, {"id", "sig"});
  // Six calls, yet they add just two log lines, one for load and one for show; init's line makes
  // three.
  for (int i = 0; i < 3; ++i) {
    net->load("interstitial");
    EXPECT_FALSE(net->show("interstitial"));
  }
  net->hide();
  ticks(100);
  // The sink writes to the local vector, so it has to come off before the test returns.
  setLogSink(nullptr);
  EXPECT_FALSE(net->isLoaded("interstitial"));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(lines.size(), 3u) << "init, load and show, each once";
  EXPECT_EQ(ads().network("chartboost"), net) << "one network per name";
}

TEST_F(AdsTest, TheSettingChoosesTheHouseNetwork) {
  // Set before the name is first asked for, because a name keeps the network it was first given.
  rt().settings().set("ads", "house");
  auto net = ads().network("admob");
  EXPECT_EQ(net->kind(), "house");
  EXPECT_TRUE(net->isPresent());
  EXPECT_EQ(rt().dumpProviders().get("ads")["admob"]["kind"], "house");
}

TEST_F(AdsTest, HouseLoadsAfterItsDelayAndReportsEachStep) {
  auto net = house();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].phase, "init");

  net->load("interstitial", "unit");
  net->load("interstitial", "unit");  // already loading: one load
  // Brackets the default delay: about 43 ticks (1433 ms) must be too few, and the 7 more below
  // (about 1667 ms in all) enough.
  waitMs(1400);
  EXPECT_FALSE(net->isLoaded("interstitial"));
  waitMs(200);
  EXPECT_TRUE(net->isLoaded("interstitial"));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].phase, "loaded");
  EXPECT_EQ(events[1].type, "interstitial");
  EXPECT_FALSE(events[1].isError);

  // An unknown type fails by the next tick instead of waiting out the load delay.
  net->load("popunder");
  ticks(1);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].phase, "failed");
  EXPECT_TRUE(events[2].isError);
}

TEST_F(AdsTest, HouseFailuresAndLoadsBeforeInitAreFailedEvents) {
  // Built by hand because house() would call init and tick at once, leaving no moment to load too
  // early.
  auto failing = makeHouseAdNetwork("chartboost", {100, true});
  ads().setNetwork("chartboost", failing);
  failing->load("banner");  // not initialised yet
  ticks(1);
  failing->init([this](const AdEvent& e) { events.push_back(e); }, {});
  failing->load("banner");  // asked before "init" has arrived: too early as well
  ticks(1);
  failing->load("banner");
  waitMs(150);
  std::vector<std::string> phases;
  // Flattens an event to one string, with "!" marking an error, so a single comparison checks
  // order, flag and text.
  for (auto& e : events) phases.push_back(e.phase + (e.isError ? "!" : "") + " " + e.response);
  EXPECT_EQ(phases, (std::vector<std::string>{"init house network ready", "failed! not initialised",
                                              "failed! house network set to fail"}))
      << "the load before init had no listener yet";
  EXPECT_FALSE(failing->show("banner"));
}

TEST_F(AdsTest, HouseBannerShowsAtTheAskedPlaceAndHides) {
  auto net = house({50, false});
  EXPECT_FALSE(net->show("banner")) << "not loaded yet";
  net->load("banner");
  waitMs(60);
  struct Case {
    std::string y;
    double yMin, yMax;
  };
  // A number is the strip's centre: 240 with a 50 high strip spans 215 to 265. One load serves all
  // three rounds, as showing a banner does not use it up. onStage finds the first match, so a
  // banner left at the old place would fail the bounds.
  for (const Case& c : {Case{"bottom", 430, 480}, Case{"top", 0, 50}, Case{"240", 215, 265}}) {
    SCOPED_TRACE(c.y);
    AdShowOptions o;
    o.y = c.y;
    ASSERT_TRUE(net->show("banner", o));
    auto banner = onStage("houseAdBanner");
    ASSERT_TRUE(banner);
    // The strip itself (its label is measured by the font engine, which we leave alone here).
    auto strip = std::static_pointer_cast<Group>(banner)->child(0);
    Bounds b = strip->contentBounds();
    EXPECT_NEAR(b.yMin, c.yMin, 2);
    EXPECT_NEAR(b.yMax, c.yMax, 2);
    EXPECT_NEAR(b.width(), 800, 4);
  }
  EXPECT_EQ(rt().dumpProviders().get("ads")["admob"]["banner"], true);
  net->hide();
  EXPECT_FALSE(onStage("houseAdBanner"));
}

TEST_F(AdsTest, HouseInterstitialCoversTheCanvasAndClosesByButtonOrKey) {
  auto net = house({50, false});
  auto game = Group::create();
  game->name = "game";
  rt().input().setModalRoot(game);  // a modal popup underneath must not keep the close button from us
  for (const std::string how : {"button", "back"}) {
    SCOPED_TRACE(how);
    // Cleared so that the "closed" found at the end belongs to this round.
    events.clear();
    net->load("interstitial");
    waitMs(60);
    ASSERT_TRUE(net->show("interstitial"));
    EXPECT_FALSE(net->isLoaded("interstitial")) << "used up by showing";
    EXPECT_FALSE(net->show("interstitial"));
    auto panel = onStage("houseAdPanel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(rt().stage()->child(rt().stage()->numChildren() - 1), panel) << "on top of the game";
    Group::create()->name = "later";  // the game adds something above it...
    ticks(1);
    EXPECT_EQ(rt().stage()->child(rt().stage()->numChildren() - 1), panel) << "...and the ad stays on top";

    tap(400, 300);  // anywhere else: nothing
    EXPECT_TRUE(onStage("houseAdPanel"));
    if (how == "button") {
      // This point lies on the ad's close button.
      tap(720, 36);
    } else {
      rt().input().key(engine::KeyPhase::Down, "back");
      rt().input().key(engine::KeyPhase::Up, "back");
      ticks(1);
    }
    EXPECT_FALSE(onStage("houseAdPanel"));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().phase, "closed");
    EXPECT_EQ(events.back().type, "interstitial");
    EXPECT_FALSE(rt().input().focus(0)) << "touches go back to the game";
  }
}

TEST_F(AdsTest, AListenerMayLoadAgainWhenClosed) {
  auto net = makeHouseAdNetwork("admob", {50, false});
  ads().setNetwork("admob", net);
  // The network keeps its listener, so a shared pointer captured there would form a cycle and the
  // network would never be freed.
  std::weak_ptr<AdNetwork> weak = net;
  int loaded = 0;
  net->init(
      [&, weak](const AdEvent& e) {
        auto n = weak.lock();
        if (!n) return;
        // Loading from inside the callback is the point here: "init" starts the first load and
        // "closed" the second, so loaded ends at 2.
        if (e.phase == "init" || e.phase == "closed") n->load("interstitial");
        if (e.phase == "loaded") ++loaded;
      },
      {});
  waitMs(100);
  ASSERT_TRUE(net->show("interstitial"));
  tap(720, 36);
  waitMs(100);
  EXPECT_EQ(loaded, 2);
  EXPECT_TRUE(net->isLoaded("interstitial"));
}

}  // namespace
