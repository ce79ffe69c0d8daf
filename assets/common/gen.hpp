// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the asset generators: drawing surfaces, file output, a seeded random
// source (every asset must come out byte for byte the same each build), fonts and the
// job runner that each generator's main hands its drawing functions to.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "assets/common/manifest.hpp"

namespace assetgen {

// A cairo ARGB32 surface with its context; frees both on destruction. Drawings are made
// in the picture's own units: while the job draws the twice-size set (scale() == 2) the
// surface has twice the pixels and the context is scaled to match, so nothing else changes.
class Canvas {
 public:
  Canvas(int w, int h);
  static int scale();
  static void setScale(int k);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }
  int width() const { return w_; }  // in the picture's units
  int height() const { return h_; }
  int pixelWidth() const { return w_ * k_; }
  int pixelHeight() const { return h_ * k_; }

 private:
  int w_, h_, k_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// Creates the parent folders of path.
void makeParents(const std::string& path);
// A picture as PNG: with a palette where it takes one within the measured bound (png.hpp),
// else in full colour; fewerColours false always writes full colour (review sheets).
bool savePng(cairo_surface_t* s, const std::string& path, bool fewerColours = true);
bool saveJpeg(cairo_surface_t* s, const std::string& path, int quality = 88);
// Writes a plain image of the given size (used only while a drawing is missing).
bool savePlaceholder(const std::string& path, int w, int h);
bool saveText(const std::string& path, const std::string& text);

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next();
  double uniform();                  // [0, 1)
  double range(double a, double b);  // [a, b)
  int irange(int a, int b);          // inclusive
 private:
  std::uint64_t s_;
};

// Colours as 0..1 components.
struct Rgb {
  double r, g, b;
};
Rgb hex(std::uint32_t rgb);
Rgb mix(Rgb a, Rgb b, double t);
Rgb lighten(Rgb c, double t);  // towards white
Rgb darken(Rgb c, double t);   // towards black
void setRgb(cairo_t* cr, Rgb c, double a = 1.0);

// Font files from Debian's font packages, first existing one wins.
std::string findFont(const std::vector<std::string>& candidates);
// A cairo font face for a font file (kept alive for the whole run).
cairo_font_face_t* fontFace(const std::string& file);

enum class Align { Left, Center, Right };
// Text with an outline stroke and a vertical gradient fill, centred on (x, y) when Center.
struct TextStyle {
  std::string fontFile;
  double size = 40;
  Rgb top{1, 1, 1}, bottom{0.85, 0.9, 1};
  Rgb outline{0.05, 0.15, 0.35};
  double outlineWidth = 4;
  double shadow = 2;  // drop-shadow offset, 0 for none
  Align align = Align::Center;
};
// Measures text; returns its ink width and height.
void textExtents(cairo_t* cr, const TextStyle& st, const std::string& text, double* w, double* h);
void drawText(cairo_t* cr, const TextStyle& st, const std::string& text, double x, double y);
// Shrinks the style's size until the text fits maxW x maxH.
TextStyle fitText(cairo_t* cr, TextStyle st, const std::string& text, double maxW, double maxH);

// Common shapes.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A generator's drawing function for one manifest entry: draws the file at out and returns
// true, or returns false when it does not know the entry.
using Producer = std::function<bool(const Entry& e, const std::string& out)>;

// Runs one job: argv holds --job NAME --out DIR --manifest FILE. Every manifest entry of the
// job goes to produce(); an entry that it does not know fails the run. With twins, every
// picture is drawn a second time at twice the size, as NAME@2x.png (or .jpg) beside it, and
// the pictures that name an atlas are packed into its pages at both sizes (see atlas.hpp).
int runJob(int argc, char** argv, const Producer& produce, bool twins = true);

// "images/a.png" -> "images/a@2x.png".
std::string twinPath(const std::string& path);

// Helpers for file names.
bool startsWith(const std::string& s, const std::string& p);
bool endsWith(const std::string& s, const std::string& p);
std::string stem(const std::string& path);  // "images/btnplay1.png" -> "btnplay1"
// Matches s against a pattern in which each '#' stands for one or more digits; the numbers
// go to nums. "images/img_fish#_#.png" matches "images/img_fish3_12.png" with {3, 12}.
bool matchNumbers(const std::string& s, const std::string& pattern, std::vector<int>* nums = nullptr);

}  // namespace assetgen
