// SPDX-License-Identifier: GPL-3.0-or-later
// key_setup.sys as the game reads it at start: the parser on its own (a map it accepts must
// survive being written and read again), then the whole read through the documents folder.
#include "engine/engine.h"
#include "fuzz_common.h"
#include "game/state/game_config.h"
#include "game/support/key_controller.h"

namespace kc = game::keyController;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  engine::rt().files().setDocumentsDir(fuzz::scratchDir("key_setup").string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::asText(data, size));
  const auto buttons = game::config().key_controller;

  const auto map = kc::parseKeyMap(text, buttons);
  if (map) {
    FUZZ_CHECK(map->size() == buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) FUZZ_CHECK((*map)[i].name == buttons[i].name);
    const auto again = kc::parseKeyMap(kc::encodeKeyMap(*map), buttons);
    FUZZ_CHECK(again.has_value());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      FUZZ_CHECK((*again)[i].keyName == (*map)[i].keyName);
      FUZZ_CHECK((*again)[i].keyCode == (*map)[i].keyCode);
    }
  }

  fuzz::putFile(fuzz::scratchDir("key_setup") / kc::kFileName, text);
  kc::reset();
  kc::setupKey(buttons);
  FUZZ_CHECK(kc::state().isCompleteSetup == map.has_value());
  // A key press through the map just read.
  engine::rt().input().key(engine::KeyPhase::Down, "left", 80);
  engine::rt().input().key(engine::KeyPhase::Up, "left", 80);
  kc::reset();
  return 0;
}
