// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/loaded_assets.h"

#include <utility>

namespace game {

namespace {
// Owns the loaded sounds and fonts through shared pointers in one static record. Dropping or
// replacing an asset gives up this record's share, and the asset lives on while another holder
// remains.
LoadedAssets& record() {
  static LoadedAssets a;
  return a;
}
}  // namespace

const LoadedAssets& loadedAssets() { return record(); }

void keepSound(const std::string& name, std::shared_ptr<engine::Sound> sound) {
  record().audio[name] = std::move(sound);
}

void dropSound(const std::string& name) { record().audio.erase(name); }

void setFonts(BmfFonts fonts) { record().bmf = std::move(fonts); }

void resetLoadedAssets() { record() = LoadedAssets{}; }

}  // namespace game
