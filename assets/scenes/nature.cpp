// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/scenes/nature.hpp"

#include <cmath>

namespace scenery {

using namespace assetgen;

// Sums up four sine waves, each about twice as fast and half as strong as the one before. The
// slowest has a wavelength near 2 pi * scale, roughly 250 pixels for a scale of 40. The scale must
// not be zero.
Wobble::Wobble(Rng& rng, double scale) {
  for (int i = 0; i < 4; ++i) {
    f_[i] = (1 << i) * rng.range(0.8, 1.3) / scale;
    p_[i] = rng.range(0, 2 * M_PI);
    a_[i] = 1.0 / (1 << i);
  }
}

// Dividing by the sum of the strengths, 1.875, keeps the result within -1 to 1, and callers size
// their swings on that. It takes no random draws, so the same x gives the same value again.
double Wobble::at(double x) const {
  double v = 0, n = 0;
  for (int i = 0; i < 4; ++i) {
    v += a_[i] * std::sin(x * f_[i] + p_[i]);
    n += a_[i];
  }
  return v / n;
}

void waterGradient(cairo_t* cr, int w, int h, Rgb top, Rgb bottom) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
  Rgb m = mix(top, bottom, 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0.45, m.r, m.g, m.b);
  cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void lightShafts(cairo_t* cr, Rng& rng, int w, int h, int count, double alpha) {
  for (int i = 0; i < count; ++i) {
    // Starting points may lie up to a tenth of the width left of the picture, because the shafts
    // lean right and would otherwise leave the lower left dark.
    double x = rng.range(-0.1, 1.0) * w, top = rng.range(30, 110), slant = rng.range(0.25, 0.45) * h;
    double len = rng.range(0.6, 1.0) * h;
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, len);
    double a = alpha * rng.range(0.5, 1.0);
    // The beam fades to nothing exactly at its lower end, so that edge is not seen.
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.95, a);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 0.95, 0);
    cairo_set_source(cr, g);
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x + top, 0);
    // The beam widens to 2.5 times its top width: 40 pixels at the surface become 100 at the end.
    cairo_line_to(cr, x + top + slant + top * 1.5, len);
    cairo_line_to(cr, x + slant, len);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
}

// Draws ten wavy lines that stay within about the top 95 pixels, whatever the height of the
// picture.
void caustics(cairo_t* cr, Rng& rng, int w, int h, double alpha) {
  cairo_set_line_width(cr, 2);
  for (int row = 0; row < 10; ++row) {
    double y0 = row * 9.0 + rng.range(0, 6);
    // A fresh wave for each row lets neighbouring lines approach and cross, giving the look of a
    // net.
    Wobble wb(rng, 40);
    cairo_new_path(cr);
    for (int x = 0; x <= w; x += 8) {
      double y = y0 + 6 * wb.at(x);
      if (x == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    // The first row has the full alpha and the last a tenth of it, so the pattern dies out with
    // depth.
    cairo_set_source_rgba(cr, 1, 1, 1, alpha * (1 - row / 10.0));
    cairo_stroke(cr);
  }
  (void)h;
}

void specks(cairo_t* cr, Rng& rng, int w, int h, int count, double alpha) {
  for (int i = 0; i < count; ++i) {
    double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(0.6, 2.0);
    cairo_set_source_rgba(cr, 1, 1, 1, alpha * rng.range(0.3, 1));
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// The crest lies on average 0.55 of height above base. With bumpiness 1 it can range from 0.05 to
// 1.05 of height, so peaks may slightly exceed the nominal height.
void ridge(cairo_t* cr, Rng& rng, int w, double base, double height, Rgb colour, double bumpiness) {
  // The first wave shapes broad hills and the second adds small bumps, scaled by bumpiness.
  Wobble a(rng, 180), b(rng, 45);
  cairo_new_path(cr);
  // The body reaches 400 pixels below base, so layers painted in front meet solid colour and not
  // water.
  cairo_move_to(cr, 0, base + 400);
  for (int x = 0; x <= w; x += 4) {
    double y = base - height * (0.55 + 0.35 * a.at(x) + bumpiness * 0.15 * b.at(x));
    cairo_line_to(cr, x, y);
  }
  cairo_line_to(cr, w, base + 400);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, base - height, 0, base + 100);
  Rgb l = lighten(colour, 0.12), d = darken(colour, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void rock(cairo_t* cr, Rng& rng, double x, double y, double rx, double ry, Rgb colour) {
  const int n = 14;
  cairo_new_path(cr);
  for (int i = 0; i <= n; ++i) {
    // Walks the upper half of an ellipse from left to right, and the random factor below roughens
    // each point.
    double a = M_PI + M_PI * i / n;
    double k = rng.range(0.85, 1.12);
    double px = x + std::cos(a) * rx * k, py = y + std::sin(a) * ry * k;
    if (i == 0)
      cairo_move_to(cr, px, y);
    else
      cairo_line_to(cr, px, py);
  }
  // A shallow skirt below y gives the rock a flat foot that a floor can cover.
  cairo_line_to(cr, x + rx, y + ry * 0.15);
  cairo_line_to(cr, x - rx, y + ry * 0.15);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(x - rx * 0.3, y - ry * 0.6, 1, x, y, std::max(rx, ry) * 1.2);
  Rgb l = lighten(colour, 0.25), d = darken(colour, 0.35);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
  cairo_set_source(cr, g);
  // The path is kept because the outline below strokes the same shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  setRgb(cr, darken(colour, 0.5), 0.6);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

namespace {
// Draws one curved segment, then calls itself from the tip with shorter, thinner children. With at
// most three children and four levels, one stem makes no more than 1 + 3 + 9 + 27 = 40 segments.
void branch(cairo_t* cr, Rng& rng, double x, double y, double angle, double len, double width, int depth, Rgb c) {
  double x2 = x + std::cos(angle) * len, y2 = y + std::sin(angle) * len;
  setRgb(cr, mix(c, darken(c, 0.3), depth * 0.12));
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x, y);
  // The last control point lies straight below the tip, so a segment turns upwards at its end even
  // when its angle leans.
  cairo_curve_to(cr, x + (x2 - x) * 0.3 + rng.range(-4, 4), y + (y2 - y) * 0.5, x2, y2 + len * 0.2, x2, y2);
  cairo_stroke(cr);
  // Either limit ends the recursion. A coral of size 100 starts at length 40 and stops by depth,
  // while one of size 26 starts at 10.4 and mostly stops after one split by length. The lighter
  // ball marks a tip.
  if (depth >= 3 || len < 8) {
    setRgb(cr, lighten(c, 0.35));
    cairo_arc(cr, x2, y2, width * 0.55, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  int kids = rng.irange(2, 3);
  for (int i = 0; i < kids; ++i)
    branch(cr, rng, x2, y2, angle + rng.range(-0.6, 0.6), len * rng.range(0.6, 0.8), width * 0.72, depth + 1, c);
}
}  // namespace

// Stems rise from almost the same foot within half a radian of vertical. The round line cap set by
// branch() stays on the context after this returns.
void branchCoral(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour) {
  int stems = rng.irange(2, 4);
  for (int i = 0; i < stems; ++i)
    branch(cr, rng, x + rng.range(-size * 0.1, size * 0.1), y, -M_PI / 2 + rng.range(-0.5, 0.5), size * 0.4, size * 0.1,
           0, colour);
}

void fanCoral(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  for (int i = 0; i <= 20; ++i) {
    double a = M_PI + M_PI * i / 20.0;
    // The rim varies between 0.7 and 1.0 of size, which gives the fan a scalloped edge.
    double r = size * (0.85 + 0.15 * std::sin(i * 1.7 + rng.range(0, 0.3)));
    cairo_line_to(cr, x + std::cos(a) * r * 0.8, y + std::sin(a) * r);
  }
  cairo_close_path(cr);
  setRgb(cr, colour, 0.35);
  cairo_fill_preserve(cr);
  // The ribs below are drawn past the rim and rely on this clip to end exactly on it. The outer
  // save and restore remove it.
  cairo_clip(cr);
  setRgb(cr, colour, 0.9);
  cairo_set_line_width(cr, std::max(1.0, size / 40));
  for (int i = 0; i <= 14; ++i) {
    double a = M_PI + M_PI * i / 14.0;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + std::cos(a) * size, y + std::sin(a) * size * 1.1);
  }
  for (int k = 1; k < 6; ++k) {
    // Without a new sub-path, cairo_arc would draw a line from the previous end point to the start
    // of this arc.
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 0.8, 1);
    cairo_arc(cr, 0, 0, size * k / 6.0, M_PI, 2 * M_PI);
    cairo_restore(cr);
  }
  // Ribs and rings share one stroke, so their crossings are not more opaque than the rest of the
  // net.
  cairo_stroke(cr);
  cairo_restore(cr);
}

void brainCoral(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, 1, 0.7);
  cairo_arc(cr, 0, 0, size, M_PI, 2 * M_PI);
  cairo_restore(cr);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_radial(x - size * 0.3, y - size * 0.5, 1, x, y, size * 1.1);
  Rgb l = lighten(colour, 0.3), d = darken(colour, 0.3);
  cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  // The wavy grooves span the full width at every height, and the clip trims them to the dome.
  cairo_clip(cr);
  setRgb(cr, darken(colour, 0.4), 0.6);
  cairo_set_line_width(cr, std::max(1.0, size / 18));
  Wobble wb(rng, size / 4);
  for (int k = 0; k < 8; ++k) {
    double yy = y - size * 0.7 + k * size * 0.11;
    cairo_move_to(cr, x - size, yy);
    // Shifting the sample by 17 per line makes each groove wave differently even though they share
    // one Wobble.
    for (double xx = x - size; xx <= x + size; xx += 3) cairo_line_to(cr, xx, yy + size * 0.05 * wb.at(xx + k * 17));
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void seaweed(cairo_t* cr, Rng& rng, double x, double y, double height, double width, Rgb colour) {
  Wobble wb(rng, height / 3);
  const int n = 20;
  std::vector<std::pair<double, double>> left, right;
  for (int i = 0; i <= n; ++i) {
    double t = static_cast<double>(i) / n;
    // The sway grows with t, so the foot stays at x while the tip can move up to 1.6 widths
    // sideways.
    double cx = x + wb.at(t * height) * width * 1.6 * t;
    double cy = y - t * height;
    // Tapers from the full width at the foot to 15 percent at the tip: 16 pixels become 2.4.
    double hw = width * (1 - t * 0.85) / 2;
    left.push_back({cx - hw, cy});
    right.push_back({cx + hw, cy});
  }
  cairo_new_path(cr);
  cairo_move_to(cr, left[0].first, left[0].second);
  for (auto& p : left) cairo_line_to(cr, p.first, p.second);
  // The right edge is followed from tip to foot, so the outline goes round the blade without
  // crossing itself.
  for (auto it = right.rbegin(); it != right.rend(); ++it) cairo_line_to(cr, it->first, it->second);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(x - width, 0, x + width, 0);
  Rgb l = lighten(colour, 0.25), d = darken(colour, 0.25);
  cairo_pattern_add_color_stop_rgb(g, 0, d.r, d.g, d.b);
  cairo_pattern_add_color_stop_rgb(g, 0.5, l.r, l.g, l.b);
  cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

void kelp(cairo_t* cr, Rng& rng, double x, double y, double height, Rgb colour, double alpha) {
  Wobble wb(rng, 120);
  setRgb(cr, colour, alpha);
  cairo_set_line_width(cr, 5);
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  // Remembers the points of the swaying stem so that the blades can be attached exactly on it.
  std::vector<std::pair<double, double>> stem;
  for (double t = 0; t <= height; t += 8) {
    double sx = x + 30 * wb.at(t) * (t / height);
    stem.push_back({sx, y - t});
    cairo_line_to(cr, sx, y - t);
  }
  cairo_stroke(cr);
  // Blades along the stem, alternating sides.
  for (std::size_t i = 3; i < stem.size(); i += 3) {
    double side = (i / 3) % 2 ? 1 : -1;
    double bx = stem[i].first, by = stem[i].second;
    double L = rng.range(28, 46);
    cairo_new_path(cr);
    cairo_move_to(cr, bx, by);
    cairo_curve_to(cr, bx + side * L * 0.4, by - 18, bx + side * L, by - 10, bx + side * L * 1.1, by - 22);
    cairo_curve_to(cr, bx + side * L * 0.8, by - 2, bx + side * L * 0.3, by + 2, bx, by);
    // Each blade is lightened by a small random amount, so they do not merge into one flat shape.
    setRgb(cr, lighten(colour, 0.1 * rng.uniform()), alpha);
    cairo_fill(cr);
  }
}

void anemone(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 22; ++i) {
    // Tentacles fan out up to 1.1 radians, about 63 degrees, to each side of straight up.
    double a = -M_PI / 2 + rng.range(-1.1, 1.1);
    double L = size * rng.range(0.7, 1.1);
    double ex = x + std::cos(a) * L, ey = y + std::sin(a) * L;
    setRgb(cr, mix(colour, lighten(colour, 0.5), rng.uniform()));
    cairo_set_line_width(cr, size * 0.12);
    cairo_move_to(cr, x + rng.range(-size * 0.2, size * 0.2), y);
    cairo_curve_to(cr, x, y - L * 0.4, ex - std::cos(a) * L * 0.3 + rng.range(-5, 5), ey + L * 0.2, ex, ey);
    cairo_stroke(cr);
  }
  // The base is painted last to cover the roots: they spread 0.2 of size from the centre, and the
  // disc reaches 0.35.
  setRgb(cr, darken(colour, 0.35));
  cairo_save(cr);
  cairo_translate(cr, x, y + size * 0.05);
  cairo_scale(cr, 1, 0.45);
  cairo_arc(cr, 0, 0, size * 0.35, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_fill(cr);
}

void starfish(cairo_t* cr, double x, double y, double r, double angle, Rgb colour) {
  cairo_new_path(cr);
  for (int i = 0; i < 10; ++i) {
    double a = angle + i * M_PI / 5 - M_PI / 2;
    // Odd points are pulled in to 0.42 of the radius, so ten points make five arms. Heights are
    // scaled by 0.6 to lay the star on the floor.
    double rr = i % 2 ? r * 0.42 : r;
    if (i == 0)
      cairo_move_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr * 0.6);
    else
      cairo_line_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr * 0.6);
  }
  cairo_close_path(cr);
  setRgb(cr, colour);
  cairo_fill_preserve(cr);
  setRgb(cr, darken(colour, 0.4));
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  setRgb(cr, lighten(colour, 0.5), 0.8);
  for (int i = 0; i < 5; ++i) {
    double a = angle + i * 2 * M_PI / 5 - M_PI / 2;
    // The dots sit half way along the arms. The vertical factor 0.3 is that half times the same
    // 0.6 flattening.
    cairo_arc(cr, x + std::cos(a) * r * 0.5, y + std::sin(a) * r * 0.3, r * 0.07, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void shell(cairo_t* cr, double x, double y, double r, Rgb colour) {
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  cairo_arc(cr, x, y, r, M_PI, 2 * M_PI);
  cairo_close_path(cr);
  setRgb(cr, colour);
  cairo_fill_preserve(cr);
  setRgb(cr, darken(colour, 0.4));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Ribs are 30 degrees apart. Steps 0 and 6 are left out because they would lie on the flat edge.
  for (int i = 1; i < 6; ++i) {
    double a = M_PI + M_PI * i / 6;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + std::cos(a) * r, y + std::sin(a) * r);
  }
  cairo_stroke(cr);
}

void sandFloor(cairo_t* cr, Rng& rng, int w, double top, int h, Rgb sand, Rgb shade) {
  Wobble a(rng, 200), b(rng, 40);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, h);
  // The edge swings at most 18 + 5 = 23 pixels around top, and callers place things on the sand
  // with that in mind.
  for (int x = 0; x <= w; x += 4) cairo_line_to(cr, x, top + 18 * a.at(x) + 5 * b.at(x));
  cairo_line_to(cr, w, h);
  cairo_close_path(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, top - 20, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, sand.r, sand.g, sand.b);
  cairo_pattern_add_color_stop_rgb(g, 1, shade.r, shade.g, shade.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  cairo_save(cr);
  // Ripples and grains are scattered by the level line of top, so the clip cuts off those that
  // would float above a dip in the edge.
  cairo_clip(cr);
  // Ripples and grains.
  setRgb(cr, darken(sand, 0.15), 0.4);
  cairo_set_line_width(cr, 2);
  for (int k = 0; k < 40; ++k) {
    double x = rng.range(0, w), y = rng.range(top + 15, h), L = rng.range(20, 60);
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x + L / 3, y - 4, x + 2 * L / 3, y - 4, x + L, y);
  }
  cairo_stroke(cr);
  for (int k = 0; k < 400; ++k) {
    setRgb(cr, k % 2 ? lighten(sand, 0.3) : darken(sand, 0.25), 0.5);
    cairo_arc(cr, rng.range(0, w), rng.range(top, h), rng.range(0.5, 1.5), 0, 2 * M_PI);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// The h given here bounds the bubble centres and need not be the picture's height; callers pass
// less to keep bubbles in an upper band.
void bubblesSoft(cairo_t* cr, Rng& rng, int w, int h, int count) {
  for (int i = 0; i < count; ++i) {
    double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(2, 7);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, 1.2);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    // The glint is offset to the upper left and reaches about 0.75 of the radius, so it stays
    // within the ring.
    cairo_arc(cr, x - r * 0.35, y - r * 0.35, r * 0.25, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

}  // namespace scenery
