// SPDX-License-Identifier: GPL-3.0-or-later
// The generators' picture writer: art that a palette reproduces is written with one and reads
// back, through the game's image loader, within the bound; art that it would change keeps
// full colour and reads back exactly.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/common/gen.hpp"
#include "assets/common/png.hpp"

namespace {

using assetgen::Canvas;

std::string scratch(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("reefbite-png-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The PNG colour type byte of a file: 3 palette, 6 RGBA.
int colourType(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(f)), {});
  return b.size() > 25 ? static_cast<unsigned char>(b[25]) : -1;
}

// The file as the game reads it, and the drawing, both as straight RGBA.
std::vector<std::uint8_t> loaded(const std::string& path, int& w, int& h) {
  std::vector<std::uint8_t> out;
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return out;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  w = c->w;
  h = c->h;
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<std::uint8_t*>(c->pixels) + y * c->pitch;
    out.insert(out.end(), row, row + w * 4);
  }
  SDL_FreeSurface(c);
  return out;
}

std::vector<std::uint8_t> drawn(const Canvas& c) {
  cairo_surface_flush(c.surface());
  const int w = c.pixelWidth(), h = c.pixelHeight(), stride = cairo_image_surface_get_stride(c.surface());
  const unsigned char* d = cairo_image_surface_get_data(c.surface());
  std::vector<std::uint8_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = reinterpret_cast<const std::uint32_t*>(d + y * stride)[x];
      unsigned a = v >> 24;
      auto un = [a](unsigned ch) { return std::uint8_t(a == 0 ? 0 : std::min(255u, (ch * 255 + a / 2) / a)); };
      out.insert(out.end(), {un((v >> 16) & 255), un((v >> 8) & 255), un(v & 255), std::uint8_t(a)});
    }
  return out;
}

// The mean difference over the drawing's ink, in premultiplied 0..255 units, after a 3 x 3
// blur (dithering moves single pixels; a wrong colour, transparency or channel moves all).
double blurredDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w, int h) {
  auto pm = [](const std::vector<std::uint8_t>& v, std::size_t k, int c) {
    return c == 3 ? double(v[k * 4 + 3]) : v[k * 4 + c] * v[k * 4 + 3] / 255.0;
  };
  double sum = 0;
  int n = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      if (a[(std::size_t(y) * w + x) * 4 + 3] == 0) continue;
      ++n;
      for (int c = 0; c < 4; ++c) {
        double d = 0;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            std::size_t k = std::size_t(y + j) * w + x + i;
            d += pm(a, k, c) - pm(b, k, c);
          }
        sum += std::fabs(d / 9);
      }
    }
  return n ? sum / (n * 4.0) : 0;
}

// A fish-like drawing: flat fills, a soft gradient, outlines, a half-transparent fin and
// empty space around it.
void drawFish(Canvas& c) {
  cairo_t* cr = c.cr();
  cairo_pattern_t* body = cairo_pattern_create_radial(90, 50, 5, 100, 60, 70);
  cairo_pattern_add_color_stop_rgb(body, 0, 1, 0.85, 0.5);
  cairo_pattern_add_color_stop_rgb(body, 1, 0.9, 0.5, 0.1);
  cairo_arc(cr, 100, 60, 50, 0, 2 * M_PI);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.3, 0.15, 0.05);
  cairo_set_line_width(cr, 3);
  cairo_stroke(cr);
  cairo_pattern_destroy(body);
  cairo_move_to(cr, 150, 60);
  cairo_line_to(cr, 195, 25);
  cairo_line_to(cr, 195, 95);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0.2, 0.5, 0.95, 0.6);
  cairo_fill(cr);
  cairo_arc(cr, 75, 50, 8, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
}

}  // namespace

TEST(PngWriter, FlatArtTakesAPaletteAndReadsBackAsDrawn) {
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    Canvas::setScale(k);
    Canvas c(200, 120);
    Canvas::setScale(1);
    drawFish(c);
    const std::string path = scratch("fish" + std::to_string(k) + ".png");
    assetgen::PngChoice choice;
    ASSERT_TRUE(assetgen::writePng(c.surface(), path, true, &choice));
    EXPECT_TRUE(choice.palette);
    EXPECT_LE(choice.colours, 256);
    EXPECT_LE(choice.error.blurred, assetgen::kMaxBlurredError);
    EXPECT_LE(choice.error.block, assetgen::kMaxBlockError);
    EXPECT_EQ(colourType(path), 3);
    int w = 0, h = 0;
    const auto file = loaded(path, w, h), drawing = drawn(c);
    ASSERT_EQ(w, 200 * k);
    ASSERT_EQ(h, 120 * k);
    EXPECT_LT(blurredDifference(drawing, file, w, h), 1.0);
    // Empty stays empty, solid stays solid.
    int wrongAlpha = 0;
    for (std::size_t i = 0; i < file.size(); i += 4)
      wrongAlpha += (drawing[i + 3] == 0 && file[i + 3] != 0) || (drawing[i + 3] == 255 && file[i + 3] < 250);
    EXPECT_EQ(wrongAlpha, 0);
    // The same drawing gives the same bytes.
    ASSERT_TRUE(assetgen::writePng(c.surface(), path + ".again", true));
    std::ifstream a(path, std::ios::binary), b(path + ".again", std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b)));
  }
}

TEST(PngWriter, ArtThatAPaletteWouldChangeKeepsFullColour) {
  // A smooth sweep through every hue with 400 small spots of their own colours on it: no 256
  // colours hold them all, so some spots would turn another colour.
  Canvas c(320, 320);
  cairo_t* cr = c.cr();
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      cairo_rectangle(cr, x, y, 1, 1);
      cairo_set_source_rgb(cr, x / 319.0, y / 319.0, 1 - (x + y) / 638.0);
      cairo_fill(cr);
    }
  for (int i = 0; i < 400; ++i) {
    cairo_rectangle(cr, (i % 20) * 16 + 5, (i / 20) * 16 + 5, 6, 6);
    cairo_set_source_rgb(cr, (i * 37 % 256) / 255.0, (i * 91 % 256) / 255.0, (i * 53 % 256) / 255.0);
    cairo_fill(cr);
  }
  const std::string path = scratch("spots.png");
  assetgen::PngChoice choice;
  ASSERT_TRUE(assetgen::writePng(c.surface(), path, true, &choice));
  EXPECT_FALSE(choice.palette);
  EXPECT_GT(choice.error.block, assetgen::kMaxBlockError);
  EXPECT_EQ(colourType(path), 6);
  int w = 0, h = 0;
  EXPECT_EQ(loaded(path, w, h), drawn(c));

  // Review sheets never take a palette.
  Canvas fish(200, 120);
  drawFish(fish);
  ASSERT_TRUE(assetgen::writePng(fish.surface(), path, false, &choice));
  EXPECT_FALSE(choice.palette);
  EXPECT_EQ(colourType(path), 6);
  EXPECT_EQ(loaded(path, w, h), drawn(fish));
}
