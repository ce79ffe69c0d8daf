// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The characters every bitmap font carries, and the glyph-table key of a character.
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// Printable ASCII, Latin-1, every Vietnamese letter in both cases with every tone, and the
// symbols of the on-screen keyboard and the texts.
std::vector<std::uint32_t> fontCharset();
std::string utf8(std::uint32_t cp);
// The decimal values of the UTF-8 bytes written one after another: "65", "195160".
std::string charKey(std::uint32_t cp);

}  // namespace assetgen
