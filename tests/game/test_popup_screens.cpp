// SPDX-License-Identifier: GPL-3.0-or-later
// Every popup in both languages: its texts stay on the panel, and a screenshot of each is
// left in the build folder (popup_screens/<kind>_<lang>.png) for people to look at.
#include "test_popup_fixture.h"

#include "game/state/level_run.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/support/bmf_font.h"

using namespace popuptest;

namespace {

// Opens each popup kind in English and Vietnamese over one shared game state and checks where its
// texts and buttons land. The recursive walk here gathers the bitmap-font texts at whatever depth
// they sit, and the test compares their bounds with those of the panel. Score, fish table and
// stars are set once, before the loops. Within a pass the order matters: language, open, measure,
// screenshot, hide.
void collectTexts(const std::shared_ptr<engine::Group>& g, std::vector<std::shared_ptr<game::libBmf::BmfText>>& out) {
  for (auto& c : g->children()) {
    if (auto t = std::dynamic_pointer_cast<game::libBmf::BmfText>(c)) {
      out.push_back(t);
    } else if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) {
      collectTexts(sub, out);
    }
  }
}

}  // namespace

TEST_F(PopupTest, EveryKindFitsItsPanelInBothLanguages) {
  const fs::path shots = fs::path(REEFBITE_BINARY_DIR) / "popup_screens";
  fs::create_directories(shots);
  game::setTotalScore(123456);
  game::addScoreCurrent(4321);  // from a fresh run
  game::setEatFish(game::EatFishTable{{1, {{5, 12}, {6, 3}}}, {2, {{7, 1}, {8, 0}}}, {3, {{9, 2}}}});
  for (int i = 0; i < 4; ++i) game::countStarEaten();
  for (const char* lang : {"en", "vn"}) {
    for (const char* kind :
         {"pause", "complete", "win", "gameover", "exit", "quit", "option", "playgame", "resetdata"}) {
      SCOPED_TRACE(std::string(kind) + " " + lang);
      // Set before the popup opens, so that it is built with this language in force.
      game::setLanguage(lang);
      auto p = open(kind, "menu", std::string("full"));
      ASSERT_TRUE(p);
      ASSERT_TRUE(p->panel);
      const auto panel = p->panel->contentBounds();
      std::vector<std::shared_ptr<game::libBmf::BmfText>> texts;
      collectTexts(p->group, texts);
      // Without this check a popup that lost its texts would pass, as the loop below would have
      // nothing to measure. The options popup is the one kind allowed to have none.
      EXPECT_FALSE(texts.empty() && std::string(kind) != "option");
      for (auto& t : texts) {
        const auto b = t->contentBounds();
        EXPECT_GE(b.xMin, panel.xMin + 10) << t->text();
        EXPECT_LE(b.xMax, panel.xMax - 10) << t->text();
        EXPECT_GE(b.yMin, panel.yMin + 10) << t->text();
        EXPECT_LE(b.yMax, panel.yMax - 10) << t->text();
      }
      // Buttons stay on the screen.
      for (auto& [name, b] : p->buttons) {
        // Buttons are held to fixed screen limits and not to the panel, so one may hang over the
        // panel's edge.
        const auto bb = b->contentBounds();
        EXPECT_GE(bb.xMin, 0) << name;
        EXPECT_LE(bb.xMax, 800) << name;
        EXPECT_GE(bb.yMin, 0) << name;
        EXPECT_LE(bb.yMax, 481) << name;
      }
      rt().display().screenshot((shots / (std::string(kind) + "_" + lang + ".png")).string());
      // Hidden after the screenshot, so the picture still shows the popup and the next one opens
      // without it.
      rt().scenes().hideOverlay();
    }
  }
}
