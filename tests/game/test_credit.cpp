// SPDX-License-Identifier: GPL-3.0-or-later
// The credits overlay: what it credits, the endless scroll, dragging, the keys, and the
// menu's music coming back when it closes.
#include "test_menu_fixture.h"

#include "game/state/game_config.h"
#include "game/state/screen_flags.h"
#include "game/state/settings_keys.h"
#include "game/support/bmf_font.h"
#include "engine/system/device.h"
#include "game/scenes/credit.h"

namespace screensb {
namespace {

// Every test starts from the open credits: the fixture goes to the menu with a saved record, taps
// the button there and waits for the overlay to settle.
class CreditTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // A skip in the base SetUp returns from that function only, so this one has to stop by itself.
    if (IsSkipped()) return;
    toMenu(savedRecord(1));
    tap(170, 420);
    ASSERT_TRUE(untilOverlay(game::kCreditScene));
    wait(500);
  }
  std::shared_ptr<game::CreditScene> credit() const {
    // The cast gives null when another overlay, or none, is on top.
    return std::dynamic_pointer_cast<game::CreditScene>(rt().scenes().overlay());
  }
};

TEST_F(CreditTest, CreditsTheTeamTheLibrariesFontsAndSoundfont) {
  EXPECT_EQ(game::creditVersionLine(), std::string("Version ") + game::version + " (Gamepad support)");
  std::string all;
  for (const auto& b : game::creditBlocks()) {
    all += b.title + "\n";
    for (const auto& l : b.lines) all += l + "\n";
  }
  for (const char* must :
       {"Producer",      "Programmer",  "Game Designer",     "Level Editor", "Tester", "the Reefbite team",
        "SDL2 -",        "SDL2_image",  "SDL2_ttf",          "SDL2_mixer",   "Box2D",  "libcurl",
        "nlohmann-json", "cairo",       "FreeType",          "FluidSynth",   "LAME",   "Liberation Sans",
        "Quicksand",     "DejaVu Sans", "fluid-soundfont-gm"})
    EXPECT_NE(all.find(must), std::string::npos) << must;
  // Every library line names its licence.
  for (const auto& b : game::creditBlocks()) {
    if (b.title != "Built with" && b.title != "Fonts" && b.title != "Soundfont") continue;
    for (const auto& l : b.lines) EXPECT_NE(l.find(" - "), std::string::npos) << l;
  }
  EXPECT_EQ(game::creditClosingLines().back(), "All rights reserved");  // no website set
  // The lines are on screen as texts.
  EXPECT_EQ(script("expect credit.buttons.back true\n"), 0);
  bool versionShown = false;
  for (const auto& t : engine::visibleTexts()) versionShown |= t == game::creditVersionLine();
  EXPECT_TRUE(versionShown);
  // Every line fits the frame's window.
  auto c = credit();
  int lines = 0;
  for (int i = 0; i < c->credits->numChildren(); ++i) {
    auto t = std::dynamic_pointer_cast<game::libBmf::BmfText>(c->credits->child(i));
    if (!t) continue;
    ++lines;
    EXPECT_LE(t->width() * t->xScale, game::CreditScene::kLineWidth + 1e-6) << t->text();
  }
  EXPECT_GT(lines, 40);
}

TEST_F(CreditTest, ScrollsTwoPointsAFrameAndStartsAgainFromTheBottom) {
  auto c = credit();
  ASSERT_TRUE(c && c->scrolling);
  const double y0 = c->credits->y;
  rt().tick();
  EXPECT_DOUBLE_EQ(c->credits->y, y0 - 2);
  wait(4000);
  shot("credits_scrolling_en");
  wait(12000);
  shot("credits_libraries_en");
  // Until the last line has gone past the top.
  double lowest = c->credits->y;
  bool wrapped = false;
  for (int i = 0; i < 4000 && !wrapped; ++i) {
    rt().tick();
    wrapped = c->credits->y > lowest;
    lowest = std::min(lowest, c->credits->y);
  }
  EXPECT_TRUE(wrapped);
  EXPECT_DOUBLE_EQ(c->credits->y, game::kScreenH);
  // The step that would take the bottom above 80 is the one that starts it again.
  EXPECT_GE(lowest + c->contentHeight, 80);
  EXPECT_LT(lowest + c->contentHeight, 82);
}

TEST_F(CreditTest, DraggingMovesTheTextAndDownFromBelowBringsItFromTheTop) {
  auto c = credit();
  wait(1000);
  const double y = c->credits->y;
  rt().input().touch(engine::TouchPhase::Began, 400, 300);
  rt().tick();
  EXPECT_FALSE(c->scrolling);
  rt().input().touch(engine::TouchPhase::Moved, 400, 250);
  rt().tick();
  EXPECT_DOUBLE_EQ(c->credits->y, y - 50);
  rt().input().touch(engine::TouchPhase::Moved, 400, 270);
  rt().tick();
  EXPECT_DOUBLE_EQ(c->credits->y, y - 30);
  rt().input().touch(engine::TouchPhase::Ended, 400, 270);
  rt().tick();
  EXPECT_TRUE(c->scrolling);
  // Below the canvas bottom, a drag down jumps to just above the top.
  c->credits->y = game::kScreenH + 20;
  rt().input().touch(engine::TouchPhase::Began, 400, 300);
  rt().tick();
  rt().input().touch(engine::TouchPhase::Moved, 400, 310);
  rt().tick();
  EXPECT_DOUBLE_EQ(c->credits->y, -c->contentHeight);
  rt().input().touch(engine::TouchPhase::Ended, 400, 310);
  rt().tick();
}

TEST_F(CreditTest, RightFromWebWrapsToBackAndSelectClosesTheCredits) {
  press("up");  // nothing focused: the web button
  // Button 2 is the web button and 1 is back, the first of the two, so right from 2 wraps round to
  // 1.
  EXPECT_EQ(dump("credit")["focused"], 2);
  press("right");
  EXPECT_EQ(dump("credit")["focused"], 1);
  // The cursor glides to its new button, so its x is read after a pause.
  wait(200);
  EXPECT_DOUBLE_EQ(dump("cursor")["x"].get<double>(), 50);
  press("center");
  wait(600);
  EXPECT_EQ(rt().scenes().overlayId(), "");
  // Closing has to clear the pause flag and the popup name as well, or the menu would still count
  // as covered.
  EXPECT_FALSE(game::screenFlags().isPause);
  EXPECT_FALSE(game::screenFlags().popupName.has_value());
  EXPECT_TRUE(dump("menu")["buttons"]["info"]);
  // The menu's music is looked for later than the buttons, to leave time for the change of music.
  wait(1200);
  EXPECT_EQ(script("expect audio.1.sound menu\n"), 0);
}

// The website is a setting; with none (a build without a homepage) the button opens
// nothing and the credits name no address.
TEST_F(CreditTest, WebButtonOpensTheWebsiteWhenOneIsSet) {
  for (const std::string site : {"", "https://example.org/reefbite"}) {
    SCOPED_TRACE(site);
    rt().settings().set(game::settings::kWebsite, site);
    tap(750, 430);
    wait(100);
    EXPECT_EQ(rt().device().lastURL(), site);
    EXPECT_EQ(game::creditClosingLines().size(), site.empty() ? 3u : 4u);
    EXPECT_EQ(rt().scenes().overlayId(), game::kCreditScene);
  }
}

}  // namespace
}  // namespace screensb
