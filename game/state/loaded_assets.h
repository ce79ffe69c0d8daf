// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sounds and bitmap fonts loaded for the whole game: the fonts at start-up, the sounds by
// the loading scenes (and let go by the level scene).
#include <map>
#include <memory>
#include <string>

namespace engine {
class Sound;
}

namespace game {

namespace libBmf {
class Font;  // a loaded bitmap font (game/support/bmf_font.h)
}

struct BmfFonts {
  std::shared_ptr<libBmf::Font> arial;       // "bitfont/arial"
  std::shared_ptr<libBmf::Font> uvn_dalat;   // "bitfont/uvn_dalat"
  std::shared_ptr<libBmf::Font> uvn_dalat2;  // "bitfont/uvn_dalat2"
};

struct LoadedAssets {
  std::map<std::string, std::shared_ptr<engine::Sound>> audio;  // loaded sounds by name
  BmfFonts bmf;
};

// Read by anyone; written only through the functions below (loaded_assets.cpp).
const LoadedAssets& loadedAssets();

// Keeps the sound under the name (replacing one kept there) / lets it go.
void keepSound(const std::string& name, std::shared_ptr<engine::Sound> sound);
void dropSound(const std::string& name);
void setFonts(BmfFonts fonts);

// Lets every sound and font go (part of resetGlobal).
void resetLoadedAssets();

}  // namespace game
