// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/common/gen.hpp"
#include "assets/common/atlas.hpp"
#include "assets/common/png.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace assetgen {

namespace {
// Runs a generator's job from manifest to files, and supplies helpers for drawing, text, colours
// and file output. runJob picks the job's entries and calls the producer, whose pictures come back
// through savePng or saveJpeg. Two globals steer that path: gScale sets how many pixels a new
// Canvas gets per unit, and gCapture diverts a saved picture into memory. Both must be back at 1
// and empty before the next ordinary save, and neither is locked, so entries are drawn one after
// another. Atlas frames are held until the loop ends and are then packed together.
int gScale = 1;
// While set, saved pictures are handed here instead of being written (atlas frames).
std::function<void(cairo_surface_t*)> gCapture;
}  // namespace

int Canvas::scale() { return gScale; }
void Canvas::setScale(int k) { gScale = k < 1 ? 1 : k; }

// Keeps the scale it was made with, so a later setScale does not touch it. Canvas(210, 120) at
// scale 2 has 420 by 240 pixels and is still drawn on in 210 by 120 units.
Canvas::Canvas(int w, int h) : w_(w), h_(h), k_(gScale) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * k_, h * k_);
  cr_ = cairo_create(surface_);
  if (k_ != 1) cairo_scale(cr_, k_, k_);
}

Canvas::~Canvas() {
  // Drops only this object's references: a surface that gCapture took its own reference to
  // outlives the Canvas.
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void makeParents(const std::string& path) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
  }
}

bool savePng(cairo_surface_t* s, const std::string& path, bool fewerColours) {
  cairo_surface_flush(s);
  // The surface is only lent: the receiver must take its own reference, as the caller's Canvas may
  // free it next. Nothing is written and path goes unused.
  if (gCapture) {
    gCapture(s);
    return true;
  }
  makeParents(path);
  // Write to a temporary name first so an interrupted run never leaves a half file.
  std::string tmp = path + ".tmp";
  if (!writePng(s, tmp, fewerColours)) return false;
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// JPEG has no alpha, so each pixel's colour is divided back out of cairo's premultiplied form and
// its alpha dropped; fully clear pixels come out black.
bool saveJpeg(cairo_surface_t* s, const std::string& path, int quality) {
  cairo_surface_flush(s);
  if (gCapture) {
    gCapture(s);
    return true;
  }
  makeParents(path);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    const std::uint32_t* px = reinterpret_cast<const std::uint32_t*>(data + c.next_scanline * stride);
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = px[x];
      unsigned a = v >> 24;
      // A channel of 64 at alpha 128 gives 64 * 255 / 128 = 127.
      auto un = [a](unsigned ch) { return a == 0 ? 0u : std::min(255u, ch * 255u / a); };
      row[x * 3 + 0] = static_cast<unsigned char>(un((v >> 16) & 255));
      row[x * 3 + 1] = static_cast<unsigned char>(un((v >> 8) & 255));
      row[x * 3 + 2] = static_cast<unsigned char>(un(v & 255));
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

bool savePlaceholder(const std::string& path, int w, int h) {
  Canvas c(w > 0 ? w : 64, h > 0 ? h : 64);
  cairo_set_source_rgba(c.cr(), 1, 0, 1, 0.8);
  cairo_paint(c.cr());
  if (endsWith(path, ".jpg")) return saveJpeg(c.surface(), path);
  return savePng(c.surface(), path);
}

bool saveText(const std::string& path, const std::string& text) {
  makeParents(path);
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary);
    if (!f) return false;
    f << text;
    if (!f) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Unsigned arithmetic wraps, so a seed gives the same sequence on every platform. The state
// advances by a fixed step and the rest only scrambles it for output.
std::uint64_t Rng::next() {
  std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
// The top 53 bits, as many as a double holds exactly, times 2 to the power -53: the largest result
// is just below 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
double Rng::range(double a, double b) { return a + (b - a) * uniform(); }
// b must not be below a. irange(1, 6) takes next() modulo 6, so a remainder of 4 gives 5.
int Rng::irange(int a, int b) { return a + static_cast<int>(next() % static_cast<std::uint64_t>(b - a + 1)); }

Rgb hex(std::uint32_t v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb lighten(Rgb c, double t) { return mix(c, {1, 1, 1}, t); }
Rgb darken(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }
void setRgb(cairo_t* cr, Rgb c, double a) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

std::string findFont(const std::vector<std::string>& candidates) {
  for (const auto& c : candidates)
    if (std::filesystem::exists(c)) return c;
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

namespace {
FT_Library ftLibrary() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}
}  // namespace

// Only successes are cached, so a missing file is tried and reported again at each use. The null
// it returns makes cairo_set_font_face fall back to cairo's default font. The FT_Face must live as
// long as the cairo face, and neither is released.
cairo_font_face_t* fontFace(const std::string& file) {
  static std::map<std::string, cairo_font_face_t*> cache;
  auto it = cache.find(file);
  if (it != cache.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(ftLibrary(), file.c_str(), 0, &face) != 0) {
    std::cerr << "cannot open font " << file << "\n";
    return nullptr;
  }
  cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
  cache[file] = cf;
  return cf;
}

namespace {
// Hinting is off so glyphs and their advances scale evenly, keeping the twice-size drawing's
// layout the same as the small one's. This changes the context's font, so callers wrap it in save
// and restore.
void applyFont(cairo_t* cr, const TextStyle& st) {
  cairo_set_font_face(cr, fontFace(st.fontFile));
  cairo_set_font_size(cr, st.size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}
}  // namespace

void textExtents(cairo_t* cr, const TextStyle& st, const std::string& text, double* w, double* h) {
  cairo_save(cr);
  applyFont(cr, st);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_restore(cr);
  *w = e.width + st.outlineWidth + st.shadow;
  *h = e.height + st.outlineWidth + st.shadow;
}

void drawText(cairo_t* cr, const TextStyle& st, const std::string& text, double x, double y) {
  cairo_save(cr);
  applyFont(cr, st);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Subtracting the bearing places the ink, not the pen origin, at x. Centred at 100 with bearing
  // 2 and width 40, ox is 78 and the ink runs from 80 to 120.
  double ox = x - e.x_bearing;
  if (st.align == Align::Center) ox = x - e.x_bearing - e.width / 2;
  if (st.align == Align::Right) ox = x - e.x_bearing - e.width;
  double oy = y - e.y_bearing - e.height / 2;
  // cairo_save does not cover the path, so one left by the caller would be painted too.
  cairo_new_path(cr);
  if (st.shadow > 0) {
    cairo_move_to(cr, ox + st.shadow, oy + st.shadow);
    cairo_text_path(cr, text.c_str());
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_set_line_width(cr, st.outlineWidth * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    cairo_fill(cr);
  }
  cairo_move_to(cr, ox, oy);
  cairo_text_path(cr, text.c_str());
  if (st.outlineWidth > 0) {
    setRgb(cr, st.outline);
    // The pen is centred on the glyph edge, so it is twice outlineWidth wide; the gradient fill
    // below covers the inner half. The path is preserved for that fill.
    cairo_set_line_width(cr, st.outlineWidth * 2);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y - e.height / 2, 0, y + e.height / 2);
  cairo_pattern_add_color_stop_rgb(g, 0, st.top.r, st.top.g, st.top.b);
  cairo_pattern_add_color_stop_rgb(g, 1, st.bottom.r, st.bottom.g, st.bottom.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

TextStyle fitText(cairo_t* cr, TextStyle st, const std::string& text, double maxW, double maxH) {
  // Size 40 goes to 38.4, then 36.86. The outline shrinks more slowly, and the try limit returns
  // the last style even if the text never fits.
  for (int i = 0; i < 200; ++i) {
    double w, h;
    textExtents(cr, st, text, &w, &h);
    if (w <= maxW && h <= maxH) break;
    st.size *= 0.96;
    st.outlineWidth *= 0.97;
  }
  return st;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Caps the radius at half the shorter side: 15 on a 100 by 20 box becomes 10.
  r = std::min(r, std::min(w, h) / 2);
  // Without a new sub-path, a line would run from the current point to the first arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
std::string stem(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool matchNumbers(const std::string& s, const std::string& pattern, std::vector<int>* nums) {
  std::vector<int> found;
  std::size_t i = 0, j = 0;
  while (j < pattern.size()) {
    if (pattern[j] == '#') {
      std::size_t k = i;
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      // Nine digits at most keeps std::stoi within int. A '#' takes every digit it meets, so a
      // digit or a second '#' right after it in the pattern cannot match.
      if (k == i || k - i > 9) return false;
      found.push_back(std::stoi(s.substr(i, k - i)));
      i = k;
      ++j;
    } else {
      if (i >= s.size() || s[i] != pattern[j]) return false;
      ++i;
      ++j;
    }
  }
  if (i != s.size()) return false;
  if (nums) *nums = found;
  return true;
}

std::string twinPath(const std::string& path) {
  auto dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return path + "@2x";
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}

namespace {
bool isPicture(const std::string& p) { return endsWith(p, ".png") || endsWith(p, ".jpg"); }

// Draws e at scale k into memory.
cairo_surface_t* drawToMemory(const Producer& produce, const Entry& e, int k) {
  cairo_surface_t* got = nullptr;
  gCapture = [&](cairo_surface_t* s) {
    // If the producer saves more than once, the last picture wins.
    if (got) cairo_surface_destroy(got);
    got = cairo_surface_reference(s);
  };
  Canvas::setScale(k);
  bool ok = produce(e, "");
  // Both globals are reset before returning: with gCapture left set, runJob's save of the small
  // frame would land in this finished call's lambda instead of a file.
  Canvas::setScale(1);
  gCapture = nullptr;
  if (!ok && got) {
    cairo_surface_destroy(got);
    got = nullptr;
  }
  return got;
}
}  // namespace

int runJob(int argc, char** argv, const Producer& produce, bool twins) {
  std::string job, out, manifest;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--job")
      job = argv[i + 1];
    else if (k == "--out")
      out = argv[i + 1];
    else if (k == "--manifest")
      manifest = argv[i + 1];
  }
  if (job.empty() || out.empty() || manifest.empty()) {
    std::cerr << "usage: " << argv[0] << " --job NAME --out DIR --manifest FILE\n";
    return 2;
  }
  std::string error;
  auto entries = loadManifest(manifest, &error);
  if (!entries) {
    std::cerr << error << "\n";
    return 1;
  }
  int count = 0, failed = 0;
  std::map<std::string, std::vector<AtlasFrame>> atlases;  // by atlas name, in manifest order
  for (const auto& e : *entries) {
    if (e.job != job) continue;
    ++count;
    std::string file = out + "/" + e.path;
    makeParents(file);
    if (twins && !e.atlas.empty() && isPicture(e.path)) {
      // A packed frame: drawn once at each size; the small one is also written on its own.
      AtlasFrame f{e.path, e.width, e.height, drawToMemory(produce, e, 1), drawToMemory(produce, e, 2)};
      bool ok = f.small && f.big && savePng(f.small, file);
      // On failure the surfaces are freed here; on success the atlas list owns them until the last
      // loop.
      if (!ok) {
        std::cerr << job << ": no drawing for " << e.path << "\n";
        ++failed;
        if (f.small) cairo_surface_destroy(f.small);
        if (f.big) cairo_surface_destroy(f.big);
        continue;
      }
      atlases[e.atlas].push_back(f);
      continue;
    }
    if (!produce(e, file)) {
      std::cerr << job << ": no drawing for " << e.path << "\n";
      ++failed;
      continue;
    }
    if (!twins || e.single || !isPicture(e.path)) continue;
    Canvas::setScale(2);
    bool ok = produce(e, twinPath(file));
    Canvas::setScale(1);
    if (!ok) {
      std::cerr << job << ": no twice-size drawing for " << e.path << "\n";
      ++failed;
    }
  }
  for (auto& [name, frames] : atlases) {
    if (!writeAtlas(out, name, frames)) {
      std::cerr << job << ": cannot write " << name << "\n";
      ++failed;
    }
    for (auto& f : frames) {
      cairo_surface_destroy(f.small);
      cairo_surface_destroy(f.big);
    }
  }
  // A job name that matches nothing is a failure, so a misspelt one does not pass as done.
  if (count == 0) {
    std::cerr << "job " << job << " has no entries\n";
    return 1;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace assetgen
