// SPDX-License-Identifier: GPL-3.0-or-later
// The popups over the menu that act on the saved progress: "playgame" (continue the saved
// game or start a new one) and "resetdata" (forget all progress, keep the settings).
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/state/game_config.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/save_data.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/support/audio_channels.h"
#include "game/text/language.h"
#include "game/scenes/popup.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;

namespace {

// Lays out the two popups and answers their buttons by name. In "playgame", both ways into the map
// check that the scene is registered and that the save can be used before the popup closes, so a
// refusal leaves it open. In "resetdata", level and username are remembered before the reset and
// put back if it fails. Both work on shared state: progress, options, the save data and the pause
// flag.
const std::string& lang() { return options().language; }
// An unset nameFile becomes JSON null, so the map scene gets the key in both cases.
nlohmann::json nameFileParam() {
  const auto& nf = screenFlags().nameFile;
  return nf ? nlohmann::json(*nf) : nlohmann::json(nullptr);
}

class PlayGameKind : public PopupKind {
 public:
  PopupSide side() const override { return PopupSide::Bottom; }

  void build(PopupScene& p) override {
    p.addPanel();
    auto close = p.addCloseButton("closeplaygame");
    p.addText(language::get("play_game1"), 65, kScreenW / 2.0, 170, "center", 580);
    p.addText(language::get("play_game2"), 65, kScreenW / 2.0, 290);
    const std::string& l = lang();
    auto cont = p.addButton("continue", "btncontinue31_" + l + ".png", "btncontinue2_" + l + ".png", 160, 60, 280, 380);
    auto fresh = p.addButton("newgame", "btnnewgame11_" + l + ".png", "btnnewgame2_" + l + ".png", 160, 60, 520, 380);
    // Added in the order continue, newgame, closeplaygame, although the close button is created
    // first.
    p.addItem("continue", cont);
    p.addItem("newgame", fresh);
    p.addItem("closeplaygame", close);
  }

  void action(PopupScene& p, const std::string& button) override {
    const std::string map = kMapScene;
    if (button == "closeplaygame") {
      setPause(false);
      p.close();
    } else if (button == "continue") {
      // Only a game that can still go on; otherwise the button just stays disabled.
      if (!rt().scenes().isRegistered(map)) {
        engine::log("popup: " + map + " is not available");
        return;
      }
      // Tried only once the map is known to exist, so the saved game is not taken up with nowhere
      // to go.
      if (!continueSavedGame()) {
        engine::log("popup: no saved game to continue");
        return;
      }
      nlohmann::json params = {{"active", "next"}, {"select", false}, {"nameFile", nameFileParam()}};
      rt().scenes().loadScene(map, params);
      // The scene change waits in the callback while the popup closes at once, so map and params
      // are captured by value and nothing in it refers to the popup.
      classControl::decreaseVolume(clockBeneath(), classControl::kChannelMusic, [map, params] {
        rt().scenes().gotoScene(map, {.effect = "fade", .time = 500, .params = params});
      });
      p.close();
    } else if (button == "newgame") {
      if (!rt().scenes().isRegistered(map)) {
        engine::log("popup: " + map + " is not available");
        return;
      }
      auto saved = readSaveData();
      // The tests run left to right: without a save, or with levelOpen at 0, startNewGameFromSave
      // is not called and nothing is thrown away.
      if (!saved || saved->levelOpen == 0 || !startNewGameFromSave()) {
        engine::log("popup: no saved progress to start a new game from");
        return;
      }
      // levelOpen cannot be 0 here, so select is false only when it is 1; with 4 levels open it is
      // true.
      nlohmann::json params = {{"active", "new"}, {"select", saved->levelOpen != 1}, {"nameFile", nameFileParam()}};
      // The saved game is thrown away; the unlocked levels stay.
      saveNoGameInProgress();
      // Done before the map opens, so the new game does not start with the old lives and score.
      resetLivesAndScore();
      p.closeAndGo(map, params);
    }
  }
};

class ResetDataKind : public PopupKind {
 public:
  PopupSide side() const override { return PopupSide::Right; }

  void build(PopupScene& p) override {
    p.addPanel();
    p.addText(language::get("resetdata"), 65, kScreenW / 2.0, 185);
    const std::string& l = lang();
    auto yes = p.addButton("yesresetdata", "btnyes11_" + l + ".png", "btnyes2_" + l + ".png", 160, 60, 280, 340);
    auto no = p.addButton("noresetdata", "btnno31_" + l + ".png", "btnno2_" + l + ".png", 160, 60, 520, 340);
    p.addItem("yesresetdata", yes);
    p.addItem("noresetdata", no);
  }

  void action(PopupScene& p, const std::string& button) override {
    if (button == "yesresetdata") {
      // A file that cannot be deleted leaves everything as it was; the popup stays open
      // with yes disabled and no still working.
      const int level = progress().level;
      // Held as a copy, not a reference, so it keeps its value whatever the reset does to the
      // options.
      const auto username = options().username;
      if (!resetSaveData()) {
        setLevel(level);
        setUsername(username);
        engine::log("popup: the saved data could not be reset");
        return;
      }
      // After a successful reset the level in memory must follow the deleted file, so it returns
      // to the configured default.
      setLevel(config().levelDefault);
      setPause(false);
      p.close();
    } else if (button == "noresetdata") {
      // Answering no goes back to the option popup and leaves progress untouched.
      p.chain("option", "resetdata", std::string("full"));
    }
  }
};

}  // namespace

// Must run before either kind is opened by name; each opening then gets its own object from the
// lambda.
void registerGamePopupKinds() {
  registerPopupKind("playgame", [] { return std::make_unique<PlayGameKind>(); });
  registerPopupKind("resetdata", [] { return std::make_unique<ResetDataKind>(); });
}

}  // namespace game
