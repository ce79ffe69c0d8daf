// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/common/atlas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <sstream>

#include "assets/common/gen.hpp"

namespace assetgen {

namespace {
// Packs the drawn frames of one set onto shared pages and writes the table that says where each
// one went. writeAtlas trims each frame to its ink, sorts the frames by height and lays them out
// in rows, all in 1x units. The same layout is then painted twice, from the small and the big
// drawings, with every position doubled for the second. The table is saved last, so it is written
// only after its pages have been.
constexpr int kPageSize = 1024;  // at 1x; 2048 at 2x, within every renderer's texture limit
constexpr int kGap = 2;          // transparent room between frames, so filtering never bleeds

struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The ink of a twice-size drawing, in the frame's units, with one unit of room round it.
Box inkBox(cairo_surface_t* big, int w, int h) {
  cairo_surface_flush(big);
  const unsigned char* d = cairo_image_surface_get_data(big);
  int stride = cairo_image_surface_get_stride(big);
  int pw = cairo_image_surface_get_width(big), ph = cairo_image_surface_get_height(big);
  int x0 = pw, y0 = ph, x1 = -1, y1 = -1;
  for (int y = 0; y < ph; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(d + y * stride);
    for (int x = 0; x < pw; ++x)
      if (row[x] >> 24) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  if (x1 < 0) return {0, 0, 1, 1};  // nothing drawn: keep one clear unit
  // The last inked pixel is inclusive and halves round up, so a half-covered unit is kept whole.
  // Ink in pixels 10 to 21 covers units 5 to 10; with the margin the box runs from 10 / 2 - 1 = 4
  // to (21 + 2) / 2 + 1 = 12, end exclusive.
  return {std::max(0, x0 / 2 - 1), std::max(0, y0 / 2 - 1), std::min(w, (x1 + 2) / 2 + 1),
          std::min(h, (y1 + 2) / 2 + 1)};
}

struct Placed {
  Box ink;
  int page = 0, x = 0, y = 0;
};

void blit(cairo_t* cr, cairo_surface_t* src, double dx, double dy, double x, double y, double w, double h) {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  // SOURCE also clears where the source has no pixels, so the clip above is what keeps the frames
  // already on the page.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, src, dx, dy);
  cairo_paint(cr);
  cairo_restore(cr);
}
}  // namespace

bool writeAtlas(const std::string& out, const std::string& name, const std::vector<AtlasFrame>& frames) {
  std::vector<Placed> at(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) at[i].ink = inkBox(frames[i].big, frames[i].width, frames[i].height);
  // Shelves, tallest first (a stable sort keeps the manifest's order among equals).
  std::vector<std::size_t> order(frames.size());
  // Sorting indices leaves at and frames in step, and the table in the manifest's order.
  std::iota(order.begin(), order.end(), 0);
  auto height = [&](std::size_t i) { return at[i].ink.y1 - at[i].ink.y0; };
  auto width = [&](std::size_t i) { return at[i].ink.x1 - at[i].ink.x0; };
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return height(a) > height(b); });
  std::vector<std::pair<int, int>> pages;  // used width, height
  int page = 0, x = kGap, y = kGap, shelf = 0, usedW = 0;
  for (auto i : order) {
    int w = width(i), h = height(i);
    if (x + w + kGap > kPageSize) {
      x = kGap;
      y += shelf + kGap;
      shelf = 0;
    }
    // The position test lets a frame too tall for a page stay at a fresh page's corner instead of
    // leaving a blank page behind.
    if (y + h + kGap > kPageSize && (x > kGap || y > kGap)) {
      pages.push_back({usedW, y + shelf + kGap});
      ++page;
      x = kGap;
      y = kGap;
      shelf = 0;
      usedW = 0;
    }
    at[i].page = page;
    at[i].x = x;
    at[i].y = y;
    x += w + kGap;
    usedW = std::max(usedW, x);
    shelf = std::max(shelf, h);
  }
  pages.push_back({usedW, y + shelf + kGap});

  std::ostringstream json;
  json << "{\n \"pages\": [";
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // Rounded up to a multiple of four: 410 becomes 412.
    int pw = (pages[p].first + 3) / 4 * 4, ph = (pages[p].second + 3) / 4 * 4;
    std::string file = name + "-" + std::to_string(p + 1) + ".png";
    for (int k : {1, 2}) {
      Canvas page1(pw * k, ph * k);  // drawn in pixels: scale 1
      for (std::size_t i = 0; i < frames.size(); ++i) {
        if (at[i].page != static_cast<int>(p)) continue;
        const Box& b = at[i].ink;
        // Shifts the frame so its ink box lands on its place: ink from 14 put at 2 moves by -12
        // units, or -24 pixels at 2x.
        blit(page1.cr(), k == 1 ? frames[i].small : frames[i].big, (at[i].x - b.x0) * k, (at[i].y - b.y0) * k,
             at[i].x * k, at[i].y * k, (b.x1 - b.x0) * k, (b.y1 - b.y0) * k);
      }
      if (!savePng(page1.surface(), out + "/" + (k == 1 ? file : twinPath(file)))) return false;
    }
    json << (p ? ",\n" : "\n") << "  {\"file\": \"" << file << "\", \"width\": " << pw << ", \"height\": " << ph << "}";
  }
  json << "\n ],\n \"frames\": {";
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Box& b = at[i].ink;
    json << (i ? ",\n" : "\n") << "  \"" << frames[i].path << "\": {\"page\": " << at[i].page << ", \"x\": " << at[i].x
         << ", \"y\": " << at[i].y << ", \"w\": " << b.x1 - b.x0 << ", \"h\": " << b.y1 - b.y0 << ", \"ox\": " << b.x0
         << ", \"oy\": " << b.y0 << ", \"width\": " << frames[i].width << ", \"height\": " << frames[i].height << "}";
  }
  json << "\n }\n}\n";
  return saveText(out + "/" + name + ".json", json.str());
}

}  // namespace assetgen
