// SPDX-License-Identifier: GPL-3.0-or-later
// The popups of playing a level: "pause", "complete", "win", "gameover", and the two
// questions "exit" (leave the level) and "quit" (end the game).
#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/device.h"
#include "game/state/daily_run.h"
#include "game/state/save_data.h"
#include "game/state/game_config.h"
#include "game/state/level_run.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/text/language.h"
#include "game/scenes/daily_reef.h"
#include "game/scenes/replay_player.h"
#include "game/services/daily_upload.h"
#include "game/scenes/popup.h"

namespace game {

using engine::rt;

namespace {

const std::string& lang() { return options().language; }
nlohmann::json nameFileParam() {
  const auto& nf = screenFlags().nameFile;
  return nf ? nlohmann::json(*nf) : nlohmann::json(nullptr);
}

constexpr double kRowY = 425;  // the large buttons: 25 above the panel's bottom edge
constexpr double kLargeButton = 112;

// The entries of the level report: fish per size in ascending order, then the stars.
struct ReportEntry {
  // A bare file name; buildReport puts the image path in front.
  std::string image;
  int count = 0;
};

// One entry per pair of size and type: type 3 eaten 12 times gives "img_fish3.png" with 12.
// Without eatFish the list is empty, even if stars were collected.
std::vector<ReportEntry> reportEntries() {
  std::vector<ReportEntry> out;
  if (!levelRun().eatFish) return out;
  for (const auto& [size, types] : *levelRun().eatFish)
    for (const auto& [type, count] : types) out.push_back({"img_fish" + std::to_string(type) + ".png", count});
  // Stars are read from the first eatSanvat element only, and only if it carries a star count.
  if (!levelRun().eatSanvat.empty() && levelRun().eatSanvat.front().star)
    out.push_back({"img_star.png", *levelRun().eatSanvat.front().star});
  return out;
}

// Draws the report into the popup: up to six entries in two columns, the rule, the score.
void buildReport(PopupScene& p) {
  auto entries = reportEntries();
  if (entries.size() > 6) {
    engine::log("popup: the level report shows 6 of " + std::to_string(entries.size()) + " entries");
    entries.resize(6);
  }
  const std::string& img = config().path.image;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const double x = n % 2 == 1 ? 240 : 480;
    const double y = n <= 2 ? 150 : (n <= 4 ? 210 : 270);
    auto pic = engine::Image::create(p.group, img + entries[i].image);
    // The still pictures are drawn large; each entry keeps to a 90 x 52 box.
    if (pic->width() > 0 && pic->height() > 0) {
      const double k = std::min({1.0, 90 / pic->width(), 52 / pic->height()});
      pic->setSize(pic->width() * k, pic->height() * k);
    }
    pic->x = x;
    pic->y = y;
    p.addText("x", 65, x + 60, y - 7);
    auto count = p.addText(std::to_string(entries[i].count), 65, 0, y - 7, "left");
    count->x = x + 90 + count->width() / 2;
  }
  p.addText(std::string(29, '-'), 65, kScreenW / 2.0, 300);
  auto label = p.addText(language::get("txt_totalscore") + ":", 53, 0, 340, "left");
  label->x = 210 + label->width() / 2;
  auto score = p.addText(std::to_string(levelRun().scorecurrent), 65, 0, 340, "right");
  score->x = 610 - score->width() / 2;
}

void addLargeRow(PopupScene& p, const std::vector<std::pair<std::string, std::string>>& row) {
  // (name, picture stem) left to right, 200 apart around the centre.
  double x = kScreenW / 2.0 - 100.0 * (static_cast<double>(row.size()) - 1);
  for (const auto& [name, stem] : row) {
    auto b = p.addButton(name, stem + "1.png", stem + "2.png", kLargeButton, kLargeButton, x, kRowY);
    p.addItem(name, b);
    x += 200;
  }
}

// The names come from the caller because they are what its action method compares against. The yes
// button is added first and so comes first in focus order.
void addAnswers(PopupScene& p, const std::string& yes, const std::string& no, double y) {
  const std::string& l = lang();
  auto by = p.addButton(yes, "btnyes11_" + l + ".png", "btnyes2_" + l + ".png", 160, 60, 280, y);
  auto bn = p.addButton(no, "btnno31_" + l + ".png", "btnno2_" + l + ".png", 160, 60, 520, y);
  p.addItem(yes, by);
  p.addItem(no, bn);
}

// "pause" and "complete": the panel with its title, the report and the row of buttons.
class LevelPanelKind : public PopupKind {
 public:
  // The flag picks the title and the row of buttons; the actions are shared, and each kind reaches
  // those for which it has a button.
  explicit LevelPanelKind(bool complete) : complete_(complete) {}
  PopupSide side() const override { return PopupSide::Top; }

  void build(PopupScene& p) override {
    p.addPanel();
    p.addTitle((complete_ ? "txtcomplete_" : "txtpause_") + lang() + ".png");
    // Without eatFish the whole report is left out, the score line included.
    if (levelRun().eatFish) buildReport(p);
    if (complete_) {
      addLargeRow(p, {{"home", "btnhome"}, {"next", "btnnext"}, {"reset", "btnreload"}});
    } else {
      addLargeRow(p, {{"home", "btnhome"}, {"option", "btnoption"}, {"reset", "btnreload"}});
      auto close = p.addCloseButton("close");
      p.addItem("close", close);
    }
  }

  void action(PopupScene& p, const std::string& button) override {
    if (button == "close") {
      setPause(false);
      p.close();
    } else if (button == "option") {
      // No feature is passed, so the options open with speed and reset locked, and "pause" is the
      // way back.
      p.chain("option", "pause");
    } else if (button == "home") {
      // The current kind goes along so that "noexit" can return to the same panel.
      p.chain("exit", p.kind);
    } else if (button == "reset") {
      // Replaying the level takes back its points and gives back its lives.
      const int total = progress().totalscore, lives = progress().lifeFish;
      // With a total of 500 and 120 points from this level, 380 remain. With 2 lives left, 2 lost
      // and 1 gained on the level, the count returns to 3.
      setTotalScore(progress().totalscore - levelRun().scorecurrent);
      setLives(progress().lifeFish + levelRun().dieFish - levelRun().upFish);
      // The totals are corrected before the change of scene, so that the replay starts from them.
      if (!p.closeAndGo(kResetScene, {{"nameFile", nameFileParam()}}, false)) {
        setTotalScore(total);
        setLives(lives);
        reenable(p, button);
      }
    } else if (button == "next") {
      if (!p.closeAndGo(kMapScene, {{"active", "next"}, {"nameFile", nameFileParam()}})) reenable(p, button);
    }
  }

 private:
  // Used when a scene change is refused, so the button can be pressed again. The lookup uses find
  // because operator[] would insert an empty entry for a missing name.
  static void reenable(PopupScene& p, const std::string& button) {
    if (auto it = p.buttons.find(button); it != p.buttons.end()) it->second->setEnabled(true);
  }
  bool complete_;
};

// "win" and "gameover": the total score and the question whether to send it.
class EndGameKind : public PopupKind {
 public:
  // The flag changes only the texts and pictures; both kinds share the answers and what they do.
  explicit EndGameKind(bool win) : win_(win) {}
  PopupSide side() const override { return PopupSide::Top; }

  void build(PopupScene& p) override {
    p.addPanel();
    p.addTitle((win_ ? "txthappy_" : "txtgameover_") + lang() + ".png");
    p.addText(language::get("txt_totalscore"), 53, kScreenW / 2.0, 150);
    p.addText(std::to_string(progress().totalscore), 90, kScreenW / 2.0, 210);
    p.addText(language::get(win_ ? "send_score_win" : "send_score"), 65, kScreenW / 2.0, win_ ? 290 : 300);
    addAnswers(p, "yesupload", "noupload", 400);
  }

  void action(PopupScene& p, const std::string& button) override {
    if (button == "yesupload") {
      p.chain("entername", p.kind);
      return;
    }
    if (button == "noupload") {
      if (!p.closeAndGo(kMenuScene, {{"nameFile", nameFileParam()}, {"popup", p.kind}}))
        if (auto it = p.buttons.find(button); it != p.buttons.end()) it->second->setEnabled(true);
    }
  }

 private:
  bool win_;
};

// "daily": the end of a day's run, won or lost: its score, another try or back to the menu.
class DailyResultKind : public PopupKind {
 public:
  PopupSide side() const override { return PopupSide::Top; }

  void build(PopupScene& p) override {
    p.addPanel();
    const auto& d = dailyRun();
    const std::string date = d.reef ? reefbite::daily::formatDate(d.reef->date) : "";
    p.addText(language::get("daily_title"), 53, kScreenW / 2.0, 110);
    p.addText(date, 40, kScreenW / 2.0, 155);
    p.addText(language::get("txt_score"), 53, kScreenW / 2.0, 200);
    p.addText(std::to_string(d.score), 90, kScreenW / 2.0, 255);
    addLargeRow(p, {{"home", "btnhome"}, {"reset", "btnreload"}});
    // The run just played, watched back from its own record (kept on this device; the run
    // is written there as this panel opens).
    auto watch = p.addButton("watch", "btnwatch1.png", "btnwatch2.png", 80, 80, 590, 245);
    p.addItem("watch", watch);
    // The run joins the queue for the day's board as the panel opens: off it goes.
    rt().timers().performWithDelay(100, [](int) { dailyUpload::sendQueued(); });
  }

  void action(PopupScene& p, const std::string& button) override {
    if (button == "watch") {
      auto bytes = readDailyRecordFile();
      if (!bytes || !replayPlayer::open(*bytes, kMenuScene) ||
          !p.closeAndGo(kResetScene, {{"nameFile", nameFileParam()}}, false))
        reenable(p, button);
    } else if (button == "reset") {
      // Another try at the same water, from the level's start.
      dailyReef::prepareRun();
      if (!p.closeAndGo(kResetScene, {{"nameFile", nameFileParam()}}, false)) reenable(p, button);
    } else if (button == "home") {
      if (!p.closeAndGo(kMenuScene, {{"nameFile", nameFileParam()}}, true)) reenable(p, button);
    }
  }

 private:
  static void reenable(PopupScene& p, const std::string& button) {
    if (auto it = p.buttons.find(button); it != p.buttons.end()) it->second->setEnabled(true);
  }
};

// "exit" (leave the level, from "pause" or "complete") and "quit" (from the menu).
class QuestionKind : public PopupKind {
 public:
  // The flag decides both answers: for "quit", yes ends the program and no resumes; for "exit",
  // yes goes to the menu and no returns to the panel before.
  explicit QuestionKind(bool quit) : quit_(quit) {}
  PopupSide side() const override { return PopupSide::Left; }

  void build(PopupScene& p) override {
    p.addPanel();
    p.addText(language::get(quit_ ? "exit" : "exit_current_game"), 65, kScreenW / 2.0, 185);
    addAnswers(p, "yesexit", "noexit", 340);
  }

  void action(PopupScene& p, const std::string& button) override {
    if (button == "yesexit") {
      if (quit_) {
        rt().device().requestExit();
        return;
      }
      // Read now and captured as a plain bool, so the callback does not depend on the popup still
      // being there. Leaving from "complete" requests no interstitial.
      const bool fromPause = p.comefrom == "pause";
      if (!p.closeAndGo(kMenuScene, {{"nameFile", nameFileParam()}}, true, [fromPause] {
            if (fromPause) requestInterstitial();
          }))
        if (auto it = p.buttons.find(button); it != p.buttons.end()) it->second->setEnabled(true);
    } else if (button == "noexit") {
      if (quit_) {
        setPause(false);
        setExit(false);
        p.close();
      } else {
        // Whatever the origin, only "complete" leads back to "complete"; all else returns to
        // "pause".
        p.chain(p.comefrom == "complete" ? "complete" : "pause", "exit");
      }
    }
  }

 private:
  bool quit_;
};

}  // namespace

void registerLevelPopupKinds() {
  registerPopupKind("pause", [] { return std::make_unique<LevelPanelKind>(false); });
  registerPopupKind("complete", [] { return std::make_unique<LevelPanelKind>(true); });
  registerPopupKind("win", [] { return std::make_unique<EndGameKind>(true); });
  registerPopupKind("gameover", [] { return std::make_unique<EndGameKind>(false); });
  registerPopupKind("daily", [] { return std::make_unique<DailyResultKind>(); });
  registerPopupKind("exit", [] { return std::make_unique<QuestionKind>(false); });
  registerPopupKind("quit", [] { return std::make_unique<QuestionKind>(true); });
}

}  // namespace game
