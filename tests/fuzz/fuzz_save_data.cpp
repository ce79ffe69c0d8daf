// SPDX-License-Identifier: GPL-3.0-or-later
// data.txt as the game reads it: the loading scene's read, the decoded record, and the
// saves that merge into whatever the file held. Whatever the file, the values that come
// out are usable and a save leaves a file that decodes.
#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/system/files.h"
#include "fuzz_common.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/save_data.h"

namespace {
engine::Files files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  files.setDocumentsDir(fuzz::scratchDir("save_data").string());
  game::setSaveFiles(&files);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& dir = fuzz::scratchDir("save_data");
  std::filesystem::remove(dir / "data.txt.bad");
  fuzz::putFile(dir / "data.txt", fuzz::asText(data, size));
  game::resetGlobal();

  const auto first = game::readSaveData();
  const auto result = game::loadSaveDataAtStart();
  FUZZ_CHECK((result == game::LoadResult::Loaded) == first.has_value());
  if (first) {
    FUZZ_CHECK(first->levelOpen >= 1 && first->levelOpen <= 44);
    FUZZ_CHECK(first->levelCurrent >= 0 && first->levelCurrent <= 44);
    FUZZ_CHECK(first->totalScore >= 0 && first->lifeFish >= 0);
    FUZZ_CHECK(first->volumeMusic >= 0 && first->volumeMusic <= 1);
    FUZZ_CHECK(first->volumeSound >= 0 && first->volumeSound <= 1);
    FUZZ_CHECK(first->language == "en" || first->language == "vn");
    const auto& speeds = game::config().arrSpeed;
    FUZZ_CHECK(std::find(speeds.begin(), speeds.end(), first->moveSpeed) != speeds.end());
  }

  // The ways the game writes back over it.
  game::continueSavedGame();
  FUZZ_CHECK(game::saveData({{"volumeMusic", 0.25}}));
  const auto after = game::readSaveData();
  FUZZ_CHECK(after.has_value());
  if (first) {
    // A key the file lacks reads as the current settings, which the game has moved on from.
    const auto doc = nlohmann::json::parse(fuzz::asText(data, size), nullptr, false);
    if (doc.contains("levelOpen")) FUZZ_CHECK(after->levelOpen == first->levelOpen);
    if (doc.contains("language")) FUZZ_CHECK(after->language == first->language);
  } else if (size > 0) {
    FUZZ_CHECK(std::filesystem::exists(dir / "data.txt.bad"));
  }
  FUZZ_CHECK(game::saveLevelWon(1 + static_cast<int>(size % 44)));
  FUZZ_CHECK(game::readSaveData().has_value());
  return 0;
}
