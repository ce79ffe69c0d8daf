// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing pictures as PNG. Most of the game's art is flat colour, outlines and soft
// shading that 256 well-chosen colours (with their transparency) reproduce: such a picture
// is written with a palette, a third of the size or less, which is most of what the browser
// has to download. Whether a picture takes it is measured, picture by picture: the
// palette version is kept only when it stays within the error bound below, else the picture
// is written in full colour.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// How far a palette version is from the drawing, in 0..255 units of premultiplied RGBA (the
// values that reach the screen over any background). Dithering scatters small errors pixel
// by pixel, which the eye averages, so both figures are taken over areas:
//  - blurred: the root mean square error over the picture's ink after a 3 x 3 box blur;
//  - block: the largest mean error of any channel over an 8 x 8 block, which catches a small
//    area that changed colour (an eye that lost its green) or a band in a smooth gradient.
struct PaletteError {
  double blurred = 0, block = 0;
};
// The bound a palette version must stay within (found by looking at the art side by side:
// at these figures the difference cannot be seen at four times the size).
constexpr double kMaxBlurredError = 1.0, kMaxBlockError = 8.0;

// Measures a palette version against the picture. rgba: straight (not premultiplied) RGBA,
// w x h; index: one palette entry per pixel; palette: RGBA entries.
PaletteError paletteError(const std::vector<std::uint8_t>& rgba, int w, int h, const std::vector<std::uint8_t>& index,
                          const std::vector<std::uint8_t>& palette);

struct PngChoice {
  bool palette = false;  // written with a palette
  int colours = 0;       // palette entries, when it is
  PaletteError error;    // of the palette version that was tried (zero when none could be made)
};

// Writes s (ARGB32 or RGB24) as a PNG file. With fewerColours the picture is written with a
// palette of at most 256 colours when that stays within the bound, else in full colour;
// without, always in full colour (review sheets). The same picture gives the same bytes on
// every machine. choice (may be null) says what was written.
bool writePng(cairo_surface_t* s, const std::string& path, bool fewerColours, PngChoice* choice = nullptr);

}  // namespace assetgen
