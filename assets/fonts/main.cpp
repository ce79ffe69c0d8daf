// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap fonts: every glyph the game shows, rasterised with FreeType from Debian's font
// packages into one white picture per font, and the glyph table the text module reads.
//
// Every glyph cell has the font's full line height with the baseline at the same row, so
// glyphs placed side by side at the same y line up; a cell is as wide as the glyph's
// advance (wider only when its ink overhangs), since the layout advances by cell width.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "assets/common/gen.hpp"
#include "assets/fonts/charset.hpp"

using namespace assetgen;

namespace {

struct FontSpec {
  std::string name;
  std::vector<std::string> faces;  // first existing file is the face; missing glyphs come from the fallback
  int pixelSize;                   // pixels per em at the table's design size 100
  int atlasWidth;
  bool twice = true;  // also at twice the size (not for a font drawn far below its design size)
};

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::vector<FontSpec> specs() {
  return {
      {"arial",
       {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", kDejaVu},
       44,
       1024},
      // Credits lines use this one at size 28, so its pictures are large: a 100 pixel em
      // drawn at 28 stays sharp in any window, and a twice-size picture would be 48 MB.
      {"uvn_dalat", {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", kDejaVuBold}, 100, 2048, false},
      {"uvn_dalat2", {"/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf", kDejaVuBold}, 48, 1024},
  };
}

struct Glyph {
  std::uint32_t cp;
  int left = 0, top = 0, w = 0, h = 0;  // ink box relative to the pen origin (top = above baseline)
  int advance = 0;
  std::vector<unsigned char> alpha;
  int cellW = 0, originX = 0;
  int x = 0, y = 0;       // place in the picture
  bool fallback = false;  // drawn from the fallback face
};

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

bool renderGlyph(FT_Face face, std::uint32_t cp, Glyph& g) {
  FT_UInt index = FT_Get_Char_Index(face, cp);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return false;
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  g.cp = cp;
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  g.w = static_cast<int>(bm.width);
  g.h = static_cast<int>(bm.rows);
  g.advance = static_cast<int>(std::lround(face->glyph->advance.x / 64.0));
  g.alpha.assign(static_cast<std::size_t>(g.w) * g.h, 0);
  for (int y = 0; y < g.h; ++y) std::memcpy(&g.alpha[static_cast<std::size_t>(y) * g.w], bm.buffer + y * bm.pitch, g.w);
  return true;
}

bool buildFont(const FontSpec& spec, const std::string& dir) {
  std::string primary = findFont(spec.faces);
  FT_Face face = nullptr, fallback = nullptr;
  if (FT_New_Face(library(), primary.c_str(), 0, &face) != 0) return false;
  if (FT_New_Face(library(), kDejaVuBold.c_str(), 0, &fallback) != 0) return false;
  FT_Set_Pixel_Sizes(face, 0, spec.pixelSize);
  FT_Set_Pixel_Sizes(fallback, 0, spec.pixelSize);

  std::vector<Glyph> glyphs;
  for (std::uint32_t cp : fontCharset()) {
    Glyph g;
    g.fallback = !renderGlyph(face, cp, g);
    if (g.fallback && !renderGlyph(fallback, cp, g)) {
      std::cerr << spec.name << ": no glyph for U+" << std::hex << cp << std::dec << "\n";
      return false;
    }
    glyphs.push_back(std::move(g));
  }
  // One line box for all glyphs: the highest ink top and the lowest ink bottom.
  int top = 0, bottom = 0;
  for (const auto& g : glyphs) {
    if (g.h == 0) continue;
    top = std::max(top, g.top);
    bottom = std::min(bottom, g.top - g.h);
  }
  const int pad = 1;
  const int cellH = top - bottom + 2 * pad;
  const int gap = 2;  // transparent gap between cells, so filtering never pulls in a neighbour
  int x = gap, y = gap;
  for (auto& g : glyphs) {
    int x0 = std::min(0, g.left), x1 = std::max(g.advance, g.left + g.w);
    g.cellW = std::max(1, x1 - x0);
    g.originX = -x0;
    if (x + g.cellW + gap > spec.atlasWidth) {
      x = gap;
      y += cellH + gap;
    }
    g.x = x;
    g.y = y;
    x += g.cellW + gap;
  }
  int atlasH = y + cellH + gap;
  atlasH = (atlasH + 3) / 4 * 4;
  Canvas canvas(spec.atlasWidth, atlasH);
  cairo_surface_flush(canvas.surface());
  unsigned char* data = cairo_image_surface_get_data(canvas.surface());
  int stride = cairo_image_surface_get_stride(canvas.surface());
  const int baseline = pad + top;
  for (const auto& g : glyphs) {
    for (int gy = 0; gy < g.h; ++gy)
      for (int gx = 0; gx < g.w; ++gx) {
        unsigned a = g.alpha[static_cast<std::size_t>(gy) * g.w + gx];
        int px = g.x + g.originX + g.left + gx;
        int py = g.y + baseline - g.top + gy;
        if (a == 0 || px < 0 || py < 0 || px >= spec.atlasWidth || py >= atlasH) continue;
        auto* p = reinterpret_cast<std::uint32_t*>(data + py * stride) + px;
        *p = (a << 24) | (a << 16) | (a << 8) | a;  // white, premultiplied
      }
  }
  cairo_surface_mark_dirty(canvas.surface());
  if (!savePng(canvas.surface(), dir + "/" + spec.name + ".png")) return false;

  if (spec.twice) {
    // The twice-size picture: every cell at twice its place and size, each glyph rasterised
    // afresh at twice the size on the same baseline, so the table serves both.
    FT_Set_Pixel_Sizes(face, 0, spec.pixelSize * 2);
    FT_Set_Pixel_Sizes(fallback, 0, spec.pixelSize * 2);
    Canvas big(spec.atlasWidth * 2, atlasH * 2);
    cairo_surface_flush(big.surface());
    unsigned char* bd = cairo_image_surface_get_data(big.surface());
    int bstride = cairo_image_surface_get_stride(big.surface());
    for (const auto& g : glyphs) {
      Glyph g2;
      if (!renderGlyph(g.fallback ? fallback : face, g.cp, g2)) return false;
      int cx0 = 2 * g.x, cy0 = 2 * g.y, cx1 = cx0 + 2 * g.cellW, cy1 = cy0 + 2 * cellH;
      for (int gy = 0; gy < g2.h; ++gy)
        for (int gx = 0; gx < g2.w; ++gx) {
          unsigned a = g2.alpha[static_cast<std::size_t>(gy) * g2.w + gx];
          int px = 2 * (g.x + g.originX) + g2.left + gx;
          int py = 2 * (g.y + baseline) - g2.top + gy;
          if (a == 0 || px < cx0 || py < cy0 || px >= cx1 || py >= cy1) continue;  // kept inside its cell
          auto* p = reinterpret_cast<std::uint32_t*>(bd + py * bstride) + px;
          *p = (a << 24) | (a << 16) | (a << 8) | a;
        }
    }
    cairo_surface_mark_dirty(big.surface());
    if (!savePng(big.surface(), dir + "/" + spec.name + "@2x.png")) return false;
  }

  nlohmann::ordered_json frames = nlohmann::ordered_json::array();
  nlohmann::ordered_json index = nlohmann::ordered_json::object();
  int spaceAdvance = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const auto& g = glyphs[i];
    frames.push_back({{"x", g.x}, {"y", g.y}, {"width", g.cellW}, {"height", cellH}});
    index[charKey(g.cp)] = static_cast<int>(i) + 1;
    if (g.cp == ' ') spaceAdvance = g.advance;
  }
  nlohmann::ordered_json doc;
  doc["sheet"] = {{"frames", frames}, {"sheetContentWidth", spec.atlasWidth}, {"sheetContentHeight", atlasH}};
  doc["frameIndex"] = index;
  // lineHeight is half the distance between two lines.
  doc["info"] = {{"lineHeight", static_cast<int>(std::lround(spec.pixelSize * 0.68))},
                 {"base", std::max(1, spec.pixelSize / 40)},
                 {"space", spaceAdvance},
                 {"size", 100},
                 {"baseline", baseline},
                 {"cellHeight", cellH}};
  FT_Done_Face(face);
  FT_Done_Face(fallback);
  return saveText(dir + "/" + spec.name + ".json", doc.dump(1) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> done;
  return runJob(
      argc, argv,
      [&](const Entry& e, const std::string& out) {
        std::string name = stem(e.path);
        if (std::find(done.begin(), done.end(), name) != done.end()) return true;  // table written with its picture
        std::string dir = out.substr(0, out.find_last_of('/'));
        for (const auto& spec : specs())
          if (spec.name == name) {
            done.push_back(name);
            return buildFont(spec, dir);
          }
        return false;
      },
      false);
}
