// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh runtime with the game's fonts and keys, a keyboard as the loading scene makes it
// and a text box as the score entry makes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/save_data.h"
#include "game/support/bmf_font.h"
#include "game/support/key_controller.h"
#include "game/support/keyboard.h"
#include "game/support/text_box.h"
#include "game/startup/startup.h"
#include "test_helpers.h"

namespace keystest {

namespace fs = std::filesystem;
using engine::rt;

class KeysTest : public gametest::Fixture {
 protected:
  void SetUp() override {
    freshRuntime();
    dir_ = scratchDir("keys");
    ASSERT_TRUE(rt().files().setDocumentsDir(dir_.string()));
    rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::setSaveFiles(nullptr);
    ASSERT_TRUE(game::startup::loadFonts());
    captureLogs();
    useGameKeys();
  }
  void TearDown() override {
    box.reset();
    kb.reset();
    rt().reset();
    engine::setLogSink(nullptr);
    game::startup::resetGame();
    fs::remove_all(dir_);
  }

  // The game's keyboard and the score entry's box, keyboard shown for the box.
  void makeKeyboard(const std::string& type = "text") {
    kb = game::keyboardFactory::create(
        {.bmfFont = game::loadedAssets().bmf.arial, .bmfSize = 75, .keyControllerOk = "select"});
    box = game::newTextBox({.keyboard = kb,
                            .width = 400,
                            .height = 55,
                            .type = type,
                            .bmfFont = game::loadedAssets().bmf.arial,
                            .bmfSize = 70,
                            .base = 4});
    ASSERT_TRUE(box);
    box->x = 400;
    box->y = 120;
  }
  void open() {
    box->setFocus();
    advance(300);
  }

  // The key of the layout on screen by its label as defined (not as shown), or by its tone.
  std::shared_ptr<game::KeyboardKey> keyOf(const std::string& label) const {
    static const std::map<std::string, int> tones = {{"ACUTE", game::keySign::UP},
                                                     {"GRAVE", game::keySign::DOWN},
                                                     {"HOOK", game::keySign::HOOK},
                                                     {"TILDE", game::keySign::WAVE},
                                                     {"DOTBELOW", game::keySign::DOT}};
    for (const auto& row : kb->rows())
      for (const auto& k : row) {
        if (auto t = tones.find(label); t != tones.end()) {
          if (k->def.sign == t->second) return k;
        } else if (k->def.sign == 0 && k->def.labelFor(kb->language) == label) {
          return k;
        }
      }
    return nullptr;
  }
  void tapKey(const std::string& label) {
    auto k = keyOf(label);
    ASSERT_TRUE(k) << "no key " << label << " in " << kb->layoutOnScreen();
    auto c = k->centre();
    tap(c.x, c.y);
  }
  void typeKeys(const std::vector<std::string>& labels) {
    for (const auto& l : labels) tapKey(l);
  }

  std::shared_ptr<game::Keyboard> kb;
  std::shared_ptr<game::TextBox> box;
  fs::path dir_;
};

}  // namespace keystest
