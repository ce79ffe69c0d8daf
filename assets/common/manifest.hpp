// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The asset manifest: every file the game loads, which generator run writes it, and its
// fixed size when the game fixes one.
#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct Entry {
  std::string job;   // generator run, e.g. "fish-3", "music-menu"
  std::string path;  // relative to the resource folder, e.g. "images/bg1.jpg"
  int width = 0;     // 0 when the manifest fixes no size
  int height = 0;
  std::string atlas; // "atlas/fish3" when the picture is also packed into that atlas; else empty
  bool single = false;  // "single" in place of a size: no twice-size twin
};

// Parses manifest text; lines that are empty or start with '#' are skipped. A sized image
// may name an atlas as a fourth field.
// Returns nullopt (and fills error) on a malformed line.
std::optional<std::vector<Entry>> parseManifest(const std::string& text, std::string* error = nullptr);
std::optional<std::vector<Entry>> loadManifest(const std::string& file, std::string* error = nullptr);

}  // namespace assetgen
