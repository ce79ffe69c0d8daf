// SPDX-License-Identifier: GPL-3.0-or-later
// Level backgrounds and sea floors, the menu layers, the credits frame and the level map.
#include <cmath>

#include "assets/common/gen.hpp"
#include "assets/fish/fish.hpp"
#include "assets/scenes/nature.hpp"

using namespace assetgen;
using namespace scenery;

namespace {

// Selects the scenery branches in background() and foreground() and the table in coralColour(). A
// value with no case of its own in foreground(), such as Wreck or Deep, ends up with the default
// mix of corals.
enum class Feature { Reef, Kelp, Sand, Wreck, Deep, Vents, Dusk, Lagoon };

// The rows in theme() fill this by position, so the field order here and there must change
// together. The two water colours also tint the haze and the fish schools, and near also tints the
// foreground rocks.
struct Theme {
  Feature feature;
  Rgb top, bottom, far, near, sand, sandShade;
  int shafts;
};

// Numbers outside 1 to 7 all share the Lagoon row, so no level number is rejected here.
Theme theme(int n) {
  // One theme a row.
  // clang-format off
  switch (n) {
    case 1: return {Feature::Reef, hex(0x55d6f2), hex(0x0a5d9e), hex(0x3f93c2), hex(0x2d6f9a), hex(0xe9d59a), hex(0xa88f5a), 7};
    case 2: return {Feature::Kelp, hex(0x47c2ae), hex(0x0a3a44), hex(0x2f8a80), hex(0x1f5f5a), hex(0xb8b07a), hex(0x6b6a44), 5};
    case 3: return {Feature::Sand, hex(0x86ecf4), hex(0x2aa2c4), hex(0x7fcfe0), hex(0x68b8d0), hex(0xf5e3ac), hex(0xc9ad6e), 8};
    case 4: return {Feature::Wreck, hex(0x3191b8), hex(0x072c4c), hex(0x2a6f96), hex(0x1c4f70), hex(0xb9a77a), hex(0x6f5f3f), 5};
    case 5: return {Feature::Deep, hex(0x1f66b8), hex(0x020b2c), hex(0x163f7a), hex(0x0e2c5a), hex(0x7e8aa0), hex(0x3a4256), 9};
    case 6: return {Feature::Vents, hex(0x3d6e8e), hex(0x140b16), hex(0x3a4a5a), hex(0x2a2a34), hex(0x5a4a4a), hex(0x2a1e22), 3};
    case 7: return {Feature::Dusk, hex(0x7070dc), hex(0x1a1246), hex(0x5a4aa8), hex(0x3d2f80), hex(0xd8b8c8), hex(0x8a6a8a), 5};
    default: return {Feature::Lagoon, hex(0x62e2ca), hex(0x0e6e7a), hex(0x4cb8b0), hex(0x2f8f8e), hex(0xf0e0b0), hex(0xb09a6a), 6};
  }
  // clang-format on
}

// The i-th of n things across a width, each in its own stretch so none bunch up or leave gaps.
double spread(Rng& rng, int i, int n, double w) { return (i + rng.range(0.1, 0.9)) * w / n; }

// Takes one draw from the generator per call. Features without a table of their own, Wreck and
// Deep among them, use the reef colours.
Rgb coralColour(Rng& rng, Feature f) {
  static const std::uint32_t reef[] = {0xff6f61, 0xffb347, 0xff7eb9, 0xb388ff, 0xffd54f, 0x4dd0e1};
  static const std::uint32_t dusk[] = {0xff7eb9, 0xc58aff, 0xff9ecf, 0x9f7aea, 0xffc2e2, 0x7e57c2};
  static const std::uint32_t kelp[] = {0xc9a227, 0xa0a040, 0xd98a3a, 0x8fbf5a};
  static const std::uint32_t vents[] = {0x8a5a5a, 0xa06a4a, 0x6a5a6a, 0xc07040};
  const std::uint32_t* table = reef;
  // Must equal the length of the table in use. The kelp and vents tables hold four colours, so
  // leaving n at 6 for them would let the index run past their end.
  int n = 6;
  if (f == Feature::Dusk) table = dusk;
  if (f == Feature::Kelp) table = kelp, n = 4;
  if (f == Feature::Vents) table = vents, n = 4;
  return hex(table[rng.irange(0, n - 1)]);
}

// Lays one flat translucent sheet over whatever is already painted, so the call's place in the
// drawing order decides which layers look distant and which stay crisp.
void haze(cairo_t* cr, int w, int h, Rgb c, double a) {
  setRgb(cr, c, a);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
}

// The ship is laid out in its own units, about 460 wide, around an origin that lands on x, y. At
// the scale of 1.3 used by background() the hull spans roughly 600 pixels. The negative rotation
// lifts its right end.
void wreck(cairo_t* cr, double x, double y, double s, Rgb c) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -0.12);
  cairo_scale(cr, s, s);
  cairo_new_path(cr);
  cairo_move_to(cr, -220, -40);
  cairo_line_to(cr, 200, -60);
  cairo_curve_to(cr, 240, -60, 250, -40, 230, 0);
  cairo_curve_to(cr, 180, 60, -150, 70, -200, 30);
  cairo_close_path(cr);
  // This colour stays the source for the hull, deck house, masts and rigging, until the portholes
  // change it.
  setRgb(cr, c);
  cairo_fill(cr);
  // Deck house, broken mast and portholes.
  cairo_rectangle(cr, -60, -95, 110, 45);
  cairo_fill(cr);
  cairo_set_line_width(cr, 10);
  cairo_move_to(cr, 90, -60);
  cairo_line_to(cr, 130, -250);
  // Starting again at the masthead makes the broken piece a separate segment of the same stroke.
  cairo_move_to(cr, 130, -250);
  cairo_line_to(cr, 170, -230);
  cairo_move_to(cr, -140, -45);
  cairo_line_to(cr, -165, -170);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 130, -250);
  cairo_line_to(cr, 230, -40);
  cairo_stroke(cr);
  setRgb(cr, lighten(c, 0.25));
  for (int i = 0; i < 6; ++i) {
    // Centres run from -150 to 125 in steps of 55. Filling inside the loop empties the path each
    // time; otherwise cairo_arc would join each circle to the previous one with a line.
    cairo_arc(cr, -150 + i * 55, -10, 9, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // The hole in the hull comes after the portholes because it has to cover part of the one at x =
  // 70.
  setRgb(cr, darken(c, 0.4));
  cairo_move_to(cr, 20, 10);
  cairo_line_to(cr, 60, -20);
  cairo_line_to(cr, 95, 25);
  cairo_line_to(cr, 55, 45);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Builds a chimney standing on y with its mouth at y - h. A height of 200 gives w = 70, so the
// base is 140 wide and the mouth 35.
void vent(cairo_t* cr, Rng& rng, double x, double y, double h, Rgb c) {
  double w = h * 0.35;
  cairo_new_path(cr);
  cairo_move_to(cr, x - w, y);
  cairo_curve_to(cr, x - w * 0.6, y - h * 0.5, x - w * 0.35, y - h * 0.8, x - w * 0.25, y - h);
  cairo_line_to(cr, x + w * 0.25, y - h);
  cairo_curve_to(cr, x + w * 0.35, y - h * 0.8, x + w * 0.6, y - h * 0.5, x + w, y);
  cairo_close_path(cr);
  setRgb(cr, c);
  cairo_fill(cr);
  // Glowing cracks.
  cairo_set_line_width(cr, 2.5);
  for (int k = 0; k < 4; ++k) {
    double cx = x + rng.range(-w * 0.4, w * 0.4), cy = y - rng.range(0.1, 0.8) * h;
    cairo_set_source_rgba(cr, 1, 0.55, 0.1, 0.9);
    cairo_move_to(cr, cx, cy);
    // Both offsets are measured from the crack's start, and the second vertical range begins where
    // the first ends, so a crack runs downwards without doubling back.
    cairo_line_to(cr, cx + rng.range(-8, 8), cy + rng.range(8, 20));
    cairo_line_to(cr, cx + rng.range(-8, 8), cy + rng.range(20, 35));
    cairo_stroke(cr);
  }
  // The gradient reaches zero alpha at the same radius as the arc below, which leaves the glow
  // without a visible rim.
  cairo_pattern_t* g = cairo_pattern_create_radial(x, y - h, 2, x, y - h, w * 1.2);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.6, 0.15, 0.8);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.4, 0.1, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, x, y - h, w * 1.2, 0, 2 * M_PI);
  cairo_fill(cr);
  // Cairo holds its own reference to a source pattern, so the creator's reference can be dropped
  // once the pattern is set and used.
  cairo_pattern_destroy(g);
  // Smoke plume rising and spreading.
  for (int k = 0; k < 14; ++k) {
    // Runs from 0 to 13/14, so the last puff is still faintly visible and sits about 279 pixels
    // above the mouth.
    double t = k / 14.0;
    // Sway is multiplied by t, which pins the plume to the mouth and lets it wander higher up.
    // Adding x to the phase keeps neighbouring plumes from swaying in step.
    double px = x + std::sin(t * 5 + x) * 20 * t, py = y - h - t * 300, r = w * 0.3 + t * 60;
    cairo_set_source_rgba(cr, 0.12, 0.1, 0.12, 0.22 * (1 - t));
    cairo_arc(cr, px, py, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// A far-off school of fish: small dark shapes in a loose flock.
void school(cairo_t* cr, Rng& rng, double cx, double cy, int count, double size, Rgb c, double alpha) {
  // Drawn once, outside the loop, so the whole school faces the same way.
  bool left = rng.uniform() < 0.5;
  for (int i = 0; i < count; ++i) {
    double x = cx + rng.range(-1, 1) * size * 6, y = cy + rng.range(-1, 1) * size * 2.5;
    double k = size * rng.range(0.8, 1.2);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The shape below has its tail on the right and so swims left; mirroring turns it round.
    if (!left) cairo_scale(cr, -1, 1);
    cairo_new_path(cr);
    cairo_save(cr);
    // The squash applies only while the arc is added. Restoring the matrix leaves the path in
    // place, so the tail that follows is in unsquashed units.
    cairo_scale(cr, 1, 0.42);
    cairo_arc(cr, 0, 0, k, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_move_to(cr, k * 0.8, 0);
    cairo_line_to(cr, k * 1.6, -k * 0.45);
    cairo_line_to(cr, k * 1.6, k * 0.45);
    cairo_close_path(cr);
    // Body and tail are one path filled once, so their overlap does not turn darker at partial
    // alpha.
    setRgb(cr, c, alpha);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

// Jellyfish drifting in deep water: a glowing bell with trailing threads.
void jelly(cairo_t* cr, Rng& rng, double x, double y, double r) {
  // The halo goes down first so that the bell and threads are painted over it.
  cairo_pattern_t* g = cairo_pattern_create_radial(x, y - r * 0.2, 1, x, y, r * 2.2);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.8, 0.6, 1, 0.35);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.6, 0.4, 1, 0);
  cairo_set_source(cr, g);
  cairo_arc(cr, x, y, r * 2.2, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_new_path(cr);
  // With y pointing down, the angles from pi to 2 pi trace the upper half of the circle. The curve
  // that follows closes the bell along its underside.
  cairo_arc(cr, x, y, r, M_PI, 2 * M_PI);
  cairo_curve_to(cr, x + r * 0.7, y + r * 0.35, x - r * 0.7, y + r * 0.35, x - r, y);
  cairo_set_source_rgba(cr, 0.85, 0.7, 1, 0.55);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.5);
  for (int i = 0; i < 6; ++i) {
    // Six threads spread evenly from x - 0.7r to x + 0.7r, since 5 * 0.28 = 1.4.
    double tx = x - r * 0.7 + i * r * 0.28;
    cairo_move_to(cr, tx, y + r * 0.2);
    cairo_curve_to(cr, tx + rng.range(-8, 8), y + r * 1.5, tx + rng.range(-10, 10), y + r * 2.5, tx + rng.range(-6, 6),
                   y + r * 3.4);
  }
  // The threads are gathered in one path and stroked together, so this colour covers all six and
  // crossings do not build up opacity.
  cairo_set_source_rgba(cr, 0.85, 0.75, 1, 0.35);
  cairo_stroke(cr);
}

// Sunlight's moving net on a sandy floor.
void sandCaustics(cairo_t* cr, Rng& rng, int w, double top, int h) {
  cairo_save(cr);
  cairo_rectangle(cr, 0, top, w, h - top);
  // Cells near the upper edge would otherwise spill onto the water. The surrounding save and
  // restore lift the clip again.
  cairo_clip(cr);
  cairo_set_line_width(cr, 2.2);
  cairo_set_source_rgba(cr, 1, 1, 0.9, 0.22);
  for (int k = 0; k < 160; ++k) {
    double x = rng.range(0, w), y = rng.range(top, h), r = rng.range(8, 18);
    cairo_new_path(cr);
    for (int i = 0; i <= 5; ++i) {
      // Steps of 72 degrees with jitter. The first and last points get separate jitter, so a cell
      // usually stays slightly open, and the 0.45 below flattens it to lie on the floor.
      double a = i * 2 * M_PI / 5 + rng.range(-0.3, 0.3);
      double px = x + std::cos(a) * r, py = y + std::sin(a) * r * 0.45;
      if (i == 0)
        cairo_move_to(cr, px, py);
      else
        cairo_line_to(cr, px, py);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// Paints strictly from back to front: water, far layer, haze, near layer, sand, then particles and
// shading. Each step covers or tints what came before, so moving a call changes the depth it
// appears at.
void background(cairo_t* cr, int n, int w, int h) {
  Theme t = theme(n);
  // Seeded from the level number, so each level has its own layout. The helpers share this
  // generator, and adding or removing a draw shifts everything placed after it.
  Rng rng(7000 + n);
  waterGradient(cr, w, h, t.top, t.bottom);
  caustics(cr, rng, w, h, t.feature == Feature::Deep || t.feature == Feature::Vents ? 0.06 : 0.14);
  lightShafts(cr, rng, w, h, t.shafts, t.feature == Feature::Deep ? 0.16 : 0.12);
  // Far layer, softened by the water in front of it.
  ridge(cr, rng, w, h * 0.78, h * 0.3, t.far, 1);
  // Stems are rooted at the very bottom of the picture; the near ridge and the sand painted later
  // hide their lower parts.
  if (t.feature == Feature::Kelp)
    for (int i = 0; i < 16; ++i)
      kelp(cr, rng, spread(rng, i, 16, w), h, rng.range(h * 0.6, h * 0.95), hex(0x2f6a3a), 0.55);
  if (t.feature == Feature::Reef || t.feature == Feature::Dusk || t.feature == Feature::Lagoon)
    for (int i = 0; i < 14; ++i) {
      // The feet fall around the far ridge's middle line, which lies at 0.78h - 0.55 * 0.3h =
      // 0.615h.
      double x = spread(rng, i, 14, w), y = h * rng.range(0.62, 0.7);
      // Blending half way to the ridge colour makes these corals look as distant as the ridge they
      // stand on.
      Rgb c = mix(coralColour(rng, t.feature), t.far, 0.5);
      if (i % 3 == 0)
        fanCoral(cr, rng, x, y, rng.range(40, 70), c);
      else
        branchCoral(cr, rng, x, y, rng.range(50, 90), c);
    }
  if (t.feature == Feature::Wreck) wreck(cr, w * 0.58, h * 0.66, 1.3, mix(t.near, hex(0x3a2a1a), 0.5));
  if (t.feature == Feature::Vents)
    for (int i = 0; i < 4; ++i)
      vent(cr, rng, w * (0.12 + 0.26 * i) + rng.range(-40, 40), h * 0.74, rng.range(120, 200), hex(0x2a2228));
  if (t.feature != Feature::Vents)
    for (int i = 0; i < 3; ++i)
      school(cr, rng, spread(rng, i, 3, w), h * rng.range(0.25, 0.5), rng.irange(8, 14), rng.range(5, 8),
             darken(mix(t.top, t.bottom, 0.5), 0.35), 0.45);
  if (t.feature == Feature::Deep)
    for (int i = 0; i < 5; ++i) jelly(cr, rng, spread(rng, i, 5, w), h * rng.range(0.2, 0.6), rng.range(12, 22));
  // Everything painted so far is faded by this sheet. The near ridge and all that follows keep
  // their full contrast.
  haze(cr, w, h, mix(t.top, t.bottom, 0.5), 0.25);
  // Near layer.
  ridge(cr, rng, w, h * 0.88, h * 0.2, t.near, 1.4);
  if (t.feature == Feature::Kelp)
    for (int i = 0; i < 10; ++i)
      kelp(cr, rng, spread(rng, i, 10, w), h, rng.range(h * 0.5, h * 0.8), hex(0x3f8a3f), 0.85);
  if (t.feature == Feature::Sand || t.feature == Feature::Lagoon)
    for (int i = 0; i < 26; ++i)
      seaweed(cr, rng, spread(rng, i, 26, w), h * 0.86, rng.range(40, 110), rng.range(6, 12), hex(0x4f9a4a));
  // Has to follow the ridges and rooted plants, because it covers the ridge bodies, which continue
  // far below their crests.
  sandFloor(cr, rng, w, h * 0.86, h, t.sand, t.sandShade);
  if (t.feature == Feature::Sand || t.feature == Feature::Lagoon || t.feature == Feature::Reef)
    sandCaustics(cr, rng, w, h * 0.87, h);
  specks(cr, rng, w, h, 160, t.feature == Feature::Deep ? 0.5 : 0.3);
  // The reduced height stops the bubble centres at 0.8h, short of the sand's mean edge at 0.86h.
  bubblesSoft(cr, rng, w, static_cast<int>(h * 0.8), 14);
  // Darker at the bottom corners, so the play area reads as deep water.
  cairo_pattern_t* v = cairo_pattern_create_radial(w / 2.0, h * 0.35, h * 0.3, w / 2.0, h * 0.5, w * 0.75);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0.05, 0.35);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
}

// The sea floor drawn in front of the fish.
void foreground(cairo_t* cr, int n, int w, int h) {
  Theme t = theme(n);
  Rng rng(9000 + n);
  double floorTop = h * 0.62;
  // Rocks and corals standing on the floor, behind its front edge.
  for (int i = 0; i < 9; ++i)
    rock(cr, rng, spread(rng, i, 9, w), floorTop + rng.range(10, 30), rng.range(40, 90), rng.range(30, 55),
         mix(t.near, hex(0x555566), 0.4));
  for (int i = 0; i < 16; ++i) {
    // Feet are 10 to 30 pixels below floorTop, while the sand painted afterwards has its mean edge
    // at 40 below, so most of what stands here looks planted behind the floor's edge.
    double x = spread(rng, i, 16, w), y = floorTop + rng.range(10, 30);
    switch (t.feature) {
      case Feature::Kelp: seaweed(cr, rng, x, y, rng.range(70, 140), rng.range(10, 16), hex(0x3f7a32)); break;
      case Feature::Vents: rock(cr, rng, x, y, rng.range(20, 40), rng.range(20, 40), hex(0x2a2226)); break;
      case Feature::Sand:
      case Feature::Lagoon: seaweed(cr, rng, x, y, rng.range(50, 110), rng.range(7, 12), hex(0x5aa84a)); break;
      // Reef, Wreck, Deep and Dusk come here. Cycling on i gives four each of the four coral kinds
      // over the sixteen places.
      default: {
        Rgb c = coralColour(rng, t.feature);
        int k = i % 4;
        if (k == 0)
          branchCoral(cr, rng, x, y, rng.range(60, 100), c);
        else if (k == 1)
          fanCoral(cr, rng, x, y, rng.range(45, 75), c);
        else if (k == 2)
          brainCoral(cr, rng, x, y, rng.range(25, 45), c);
        else
          anemone(cr, rng, x, y, rng.range(22, 36), c);
      }
    }
  }
  // Comes after the rocks and plants so that it can overlap their feet, and before the shells and
  // starfish, which lie on top of it.
  sandFloor(cr, rng, w, floorTop + 40, h, t.sand, t.sandShade);
  for (int i = 0; i < 8; ++i) {
    // The sand's edge swings at most 23 pixels around floorTop + 40, so it is never lower than
    // floorTop + 63. Starting at 70 keeps every centre on sand, and the 20 pixel margin exceeds
    // the largest radius of 16.
    double x = rng.range(20, w - 20), y = rng.range(floorTop + 70, h - 20);
    if (i % 2)
      starfish(cr, x, y, rng.range(10, 16), rng.range(0, 1), hex(i % 4 == 1 ? 0xff7043 : 0xffb74d));
    else
      shell(cr, x, y, rng.range(7, 12), hex(0xffe0c0));
  }
  // Rooted 5 pixels below the picture so that the cut ends of the stalks do not show.
  for (int i = 0; i < 10; ++i)
    seaweed(cr, rng, spread(rng, i, 10, w), h + 5, rng.range(40, 90), rng.range(8, 14), hex(0x2f7a3a));
}

void menuBackground(cairo_t* cr, int w, int h) {
  Rng rng(321);
  waterGradient(cr, w, h, hex(0x6fe0f6), hex(0x0b62a4));
  caustics(cr, rng, w, h, 0.16);
  lightShafts(cr, rng, w, h, 7, 0.14);
  // The same blue is mixed into the corals below to push them into the distance, so change both
  // together.
  ridge(cr, rng, w, h * 0.8, h * 0.32, hex(0x4aa0cc), 1);
  for (int i = 0; i < 10; ++i)
    branchCoral(cr, rng, spread(rng, i, 10, w), h * rng.range(0.64, 0.7), rng.range(40, 70),
                mix(coralColour(rng, Feature::Reef), hex(0x4aa0cc), 0.55));
  haze(cr, w, h, hex(0x3aa0d0), 0.2);
  specks(cr, rng, w, h, 100, 0.35);
  bubblesSoft(cr, rng, w, h, 12);
}

// Layer 2 is the taller row of rocks and corals across the full width. Any other value gives the
// lower layer with sand, and the layer number also varies the seed.
void menuCoral(cairo_t* cr, int w, int h, int layer) {
  Rng rng(400 + layer);
  double base = h;
  if (layer == 2) {
    for (int i = 0; i < 7; ++i)
      rock(cr, rng, spread(rng, i, 7, w), base - rng.range(10, 40), rng.range(50, 90), rng.range(40, 70),
           hex(0x5a7a8a));
    for (int i = 0; i < 14; ++i) {
      double x = spread(rng, i, 14, w);
      Rgb c = coralColour(rng, Feature::Reef);
      if (i % 3 == 0)
        fanCoral(cr, rng, x, base - rng.range(20, 50), rng.range(50, 80), c);
      else if (i % 3 == 1)
        branchCoral(cr, rng, x, base - rng.range(10, 40), rng.range(80, 120), c);
      else
        seaweed(cr, rng, x, base, rng.range(90, 170), rng.range(10, 16), hex(0x3f9a4a));
    }
  } else {
    for (int i = 0; i < 12; ++i) {
      // Six plants go to the left end and six to the right, leaving the middle clear. The limits
      // 220 and 580 are fixed pixels and do not follow w.
      double x = i < 6 ? rng.range(0, 220) : rng.range(580, w);
      Rgb c = coralColour(rng, Feature::Reef);
      if (i % 4 == 0)
        brainCoral(cr, rng, x, base - 10, rng.range(30, 50), c);
      else if (i % 4 == 1)
        anemone(cr, rng, x, base - 20, rng.range(26, 40), c);
      else
        seaweed(cr, rng, x, base, rng.range(60, 130), rng.range(10, 16), hex(0x2f8a3a));
    }
    // The mean sand edge is 28 above the bottom, higher than the feet set at 0, 10 and 20, so
    // painting it now buries them.
    sandFloor(cr, rng, w, base - 28, h, hex(0xf0dca0), hex(0xb89a60));
    for (int i = 0; i < 5; ++i)
      starfish(cr, rng.range(30, w - 30), base - rng.range(5, 18), rng.range(9, 14), rng.range(0, 1), hex(0xff8a50));
  }
}

// The credits: a deep-water backdrop, and a frame with a window where the lines scroll.
void creditsBack(cairo_t* cr, int w, int h) {
  Rng rng(55);
  waterGradient(cr, w, h, hex(0x1f5f9a), hex(0x06193a));
  lightShafts(cr, rng, w, h, 6, 0.1);
  specks(cr, rng, w, h, 120, 0.35);
}

void creditsFrame(cairo_t* cr, int w, int h) {
  Rng rng(56);
  // The window is 535 by 310, centred on (400, 255), which puts its top left corner at (132.5,
  // 100) whatever w and h are.
  const double wx = 400 - 535 / 2.0, wy = 255 - 310 / 2.0, ww = 535, wh = 310;
  // Under this rule a point inside both rectangles counts as outside, so the single fill leaves
  // the window open. Both outlines must be in the path when the fill runs.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, 0, 0, w, h);
  roundedRect(cr, wx, wy, ww, wh, 26);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.12, 0.45, 0.68);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.03, 0.16, 0.33);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Back to the default rule, since later shapes with overlapping outlines would otherwise get
  // holes.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // Rim around the window.
  roundedRect(cr, wx - 3, wy - 3, ww + 6, wh + 6, 28);
  cairo_set_source_rgb(cr, 1, 0.85, 0.45);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);
  roundedRect(cr, wx - 9, wy - 9, ww + 18, wh + 18, 32);
  cairo_set_source_rgba(cr, 0.02, 0.1, 0.25, 0.8);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
  // Corals growing up the sides.
  for (int i = 0; i < 6; ++i) {
    // The window spans 132.5 to 667.5, so both ranges root the corals beside it and not under it.
    double x = i < 3 ? rng.range(10, 110) : rng.range(690, 790);
    branchCoral(cr, rng, x, h, rng.range(70, 120), coralColour(rng, Feature::Reef));
  }
  for (int i = 0; i < 4; ++i)
    seaweed(cr, rng, i < 2 ? rng.range(0, 120) : rng.range(680, 800), h, rng.range(120, 200), 14, hex(0x3f9a4a));
  // A height of 100 keeps the bubble centres above the window, whose top is at 100.
  bubblesSoft(cr, rng, w, 100, 10);
}

// The level map: a sea chart with the path through the level places.
const double kPlaces[44][2] = {
    {158, 258}, {140, 290}, {145, 328}, {175, 355}, {217, 365}, {257, 348}, {288, 318}, {323, 294}, {364, 280},
    {405, 283}, {434, 308}, {455, 345}, {465, 380}, {463, 415}, {494, 438}, {534, 435}, {555, 405}, {595, 392},
    {638, 400}, {680, 392}, {715, 370}, {730, 335}, {725, 297}, {705, 263}, {665, 246}, {620, 243}, {575, 245},
    {527, 245}, {480, 233}, {438, 212}, {405, 180}, {395, 140}, {415, 90},  {450, 60},  {495, 52},  {543, 65},
    {580, 93},  {605, 130}, {640, 160}, {685, 170}, {725, 155}, {740, 120}, {735, 81},  {725, 50}};

// Only builds the path; the caller strokes it. The list must hold at least one point, because the
// first is read unconditionally.
void pathThrough(cairo_t* cr, const std::vector<std::pair<double, double>>& pts) {
  cairo_new_path(cr);
  cairo_move_to(cr, pts[0].first, pts[0].second);
  // At both ends the missing neighbour is replaced by the end point itself, so the curve begins
  // and finishes without reading outside the list.
  for (std::size_t i = 1; i < pts.size(); ++i) {
    // Catmull-Rom through the places, as cubic pieces.
    auto p0 = pts[i > 1 ? i - 2 : 0], p1 = pts[i - 1], p2 = pts[i], p3 = pts[i + 1 < pts.size() ? i + 1 : i];
    // Each control point is offset by a sixth of the line between the neighbours. For the first
    // piece of the map, (200, 245) to (158, 258) with (140, 290) next, they come out near (193,
    // 247.2) and (168, 250.5).
    cairo_curve_to(cr, p1.first + (p2.first - p0.first) / 6, p1.second + (p2.second - p0.second) / 6,
                   p2.first - (p3.first - p1.first) / 6, p2.second - (p3.second - p1.second) / 6, p2.first, p2.second);
  }
}

void levelMap(cairo_t* cr, int w, int h) {
  Rng rng(4242);
  waterGradient(cr, w, h, hex(0x3cc0e6), hex(0x0d5f9a));
  caustics(cr, rng, w, h, 0.12);
  // Sandbanks and reefs under the path.
  for (int i = 0; i < 12; ++i) {
    double x = rng.range(0, w), y = rng.range(0, h), r = rng.range(40, 90);
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 1, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.95, 0.88, 0.62, 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.95, 0.88, 0.62, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
  }
  for (int i = 0; i < 18; ++i) {
    double x = rng.range(0, w), y = rng.range(40, h);
    bool clear = true;
    // Decorations must be more than 45 pixels from every level place. The curve between places is
    // not tested.
    for (const auto& p : kPlaces) clear = clear && std::hypot(p[0] - x, p[1] - y) > 45;
    // A rejected spot is dropped and not tried again, so 18 is an upper limit on the decorations.
    if (!clear) continue;
    Rgb c = coralColour(rng, Feature::Reef);
    if (i % 3 == 0)
      brainCoral(cr, rng, x, y, rng.range(14, 22), c);
    else if (i % 3 == 1)
      branchCoral(cr, rng, x, y, rng.range(26, 40), c);
    else
      starfish(cr, x, y, rng.range(8, 12), rng.range(0, 1), hex(0xff8a50));
  }
  // Compass rose in the lower left corner.
  cairo_save(cr);
  cairo_translate(cr, 70, 410);
  for (int i = 0; i < 8; ++i) {
    // Even spokes are the long main points and odd ones the short points between them. Each is a
    // thin triangle on one side of its axis, which gives the rose its pinwheel look.
    double a = i * M_PI / 4, r = i % 2 ? 22 : 40;
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, std::cos(a - 0.18) * r * 0.35, std::sin(a - 0.18) * r * 0.35);
    cairo_line_to(cr, std::cos(a) * r, std::sin(a) * r);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 0.95, 0.8, i % 2 ? 0.6 : 0.85);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  // The route starts from an extra point that is not a level place, so it gets no round bed later
  // on.
  std::vector<std::pair<double, double>> pts = {{200, 245}};
  for (const auto& p : kPlaces) pts.push_back({p[0], p[1]});
  // The path: a dark under-stroke, then light dashes.
  pathThrough(cr, pts);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgba(cr, 0.05, 0.2, 0.35, 0.55);
  cairo_set_line_width(cr, 14);
  cairo_stroke(cr);
  // Stroking empties the path, so it is built again for the second pass.
  pathThrough(cr, pts);
  cairo_set_source_rgba(cr, 1, 0.96, 0.82, 0.95);
  cairo_set_line_width(cr, 7);
  // Round caps add half of the 7 pixel width at each end, so a dash of 10 shows as 17 and the gap
  // of 9 as 2.
  double dash[] = {10, 9};
  cairo_set_dash(cr, dash, 2, 0);
  cairo_stroke(cr);
  // Restores solid lines, as the dash setting would otherwise stay on the context.
  cairo_set_dash(cr, nullptr, 0, 0);
  // Soft round beds under each place.
  for (const auto& p : kPlaces) {
    cairo_set_source_rgba(cr, 0.02, 0.15, 0.3, 0.35);
    // The 2 pixel drop makes the bed read as a shadow. Coming after the strokes, it also darkens
    // the path under each place.
    cairo_arc(cr, p[0], p[1] + 2, 15, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void badgeFish(cairo_t* cr, int w, int h, int type, bool grey) {
  cairo_save(cr);
  // Disc and fish are gathered in a temporary group and painted on the canvas as one picture.
  cairo_push_group(cr);
  cairo_save(cr);
  cairo_translate(cr, w / 2.0, h / 2.0);
  cairo_scale(cr, 1, 0.85);
  cairo_arc(cr, 0, 0, h / 2.0 - 2, 0, 2 * M_PI);
  // Restoring before the stroke keeps the flattened path but gives the outline an even width.
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.5);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  fishart::Style s = fishart::style(type);
  // Uses the tighter of the two ratios, with 2 pixels of margin per side. For example, a 120 by 60
  // fish on a 64 by 64 canvas gives k = 0.5 and offsets of 2 and 17.
  double k = std::min((w - 4.0) / s.w, (h - 4.0) / s.h);
  cairo_translate(cr, (w - s.w * k) / 2, (h - s.h * k) / 2);
  cairo_scale(cr, k, k);
  if (type == 10) {
    // Shifting by the width before flipping maps x to s.w - x, so the mirrored fish stays in the
    // same box.
    cairo_translate(cr, s.w, 0);
    cairo_scale(cr, -1, 1);
  }
  fishart::drawFish(cr, s, fishart::Pose{});
  // Ending the group also undoes the translation and scaling made inside it, so the picture is
  // painted in its original position.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  cairo_restore(cr);
  if (grey) {
    // Locked milestones are shown in grey.
    cairo_surface_t* s2 = cairo_get_target(cr);
    // Pending drawing must reach memory before the pixels are read directly, and cairo must be
    // told afterwards that they changed.
    cairo_surface_flush(s2);
    unsigned char* d = cairo_image_surface_get_data(s2);
    int stride = cairo_image_surface_get_stride(s2);
    int pw = cairo_image_surface_get_width(s2), ph = cairo_image_surface_get_height(s2);
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        // The stride counts bytes, so the row offset is added before the cast and x after it.
        auto* p = reinterpret_cast<std::uint32_t*>(d + y * stride) + x;
        unsigned a = *p >> 24, r = (*p >> 16) & 255, g = (*p >> 8) & 255, b = *p & 255;
        // The weights add up to 100 and the result is darkened to three quarters: opaque white 255
        // becomes 191. Grey never exceeds the largest channel, so premultiplied pixels stay valid.
        unsigned l = (r * 30 + g * 59 + b * 11) / 100 * 3 / 4;
        *p = (a << 24) | (l << 16) | (l << 8) | l;
      }
    cairo_surface_mark_dirty(s2);
  }
}

// Works from the width alone, so the picture is taken to be square. Any kind other than 1 or 2
// gets the ring.
void point(cairo_t* cr, int w, int kind) {
  double c = w / 2.0;
  if (kind == 1) {  // open level: a bright disc that carries its number
    cairo_pattern_t* g = cairo_pattern_create_radial(c - 4, c - 5, 1, c, c, c);
    cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.93, 0.5);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.98, 0.6, 0.1);
    cairo_set_source(cr, g);
    cairo_arc(cr, c, c, c - 2.5, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  } else if (kind == 2) {  // closed level
    cairo_set_source_rgb(cr, 0.45, 0.5, 0.58);
    cairo_arc(cr, c, c, c - 2, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.2, 0.24, 0.3);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.75, 0.78, 0.82);
    cairo_arc(cr, c, c, c * 0.35, 0, 2 * M_PI);
    cairo_fill(cr);
  } else {  // the current level: a glowing ring
    // Alpha is zero at both ends and peaks at 0.6 of the way from 0.4c to c, which is 0.76c, just
    // outside the white circle at 0.62c.
    cairo_pattern_t* g = cairo_pattern_create_radial(c, c, c * 0.4, c, c, c);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 0.6, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 0.95, 0.4, 0.85);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.8, 0.2, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, c, c, c, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, c, c, c * 0.62, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
}

// Indexed by the badge number in the file name. main() admits only 1 to 6, so slot 0 is never
// read. The last entry, type 10, is the one badgeFish() mirrors.
const int kMapFishType[7] = {0, 8, 4, 9, 14, 15, 10};

}  // namespace

// Handles one entry per call of the lambda: the path picks the painter, and the result of saving
// is passed back. An unknown path, or a badge number outside 1 to 6, returns false before anything
// is written.
int main(int argc, char** argv) {
  return runJob(argc, argv, [](const Entry& e, const std::string& out) {
    Canvas c(e.width, e.height);
    std::vector<int> n;
    bool jpeg = endsWith(e.path, ".jpg");
    if (matchNumbers(e.path, "images/bg#.jpg", &n))
      background(c.cr(), n[0], e.width, e.height);
    else if (matchNumbers(e.path, "images/bgbottom#.png", &n))
      foreground(c.cr(), n[0], e.width, e.height);
    else if (e.path == "images/bgmain1.jpg")
      menuBackground(c.cr(), e.width, e.height);
    else if (e.path == "images/bgmain2.png")
      menuCoral(c.cr(), e.width, e.height, 2);
    else if (e.path == "images/bgmain3.png")
      menuCoral(c.cr(), e.width, e.height, 3);
    else if (e.path == "images/bgcredit1.png")
      creditsBack(c.cr(), e.width, e.height);
    else if (e.path == "images/bgcredit2.png")
      creditsFrame(c.cr(), e.width, e.height);
    else if (e.path == "images/img_map.jpg")
      levelMap(c.cr(), e.width, e.height);
    else if (matchNumbers(e.path, "images/img_map_fish#.png", &n) && n[0] >= 1 && n[0] <= 6)
      badgeFish(c.cr(), e.width, e.height, kMapFishType[n[0]], false);
    else if (matchNumbers(e.path, "images/img_map_fish#_dis.png", &n) && n[0] >= 1 && n[0] <= 6)
      badgeFish(c.cr(), e.width, e.height, kMapFishType[n[0]], true);
    else if (matchNumbers(e.path, "images/img_point#.png", &n))
      point(c.cr(), e.width, n[0]);
    else
      return false;
    return jpeg ? saveJpeg(c.surface(), out) : savePng(c.surface(), out);
  });
}
