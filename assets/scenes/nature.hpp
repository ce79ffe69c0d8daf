// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Underwater scenery pieces shared by the level backgrounds, the sea floors and the menu.
#include "assets/common/gen.hpp"

namespace scenery {

using assetgen::Rgb;
using assetgen::Rng;

// A smooth wobble in [-1, 1] made of a few sines with seeded phases.
class Wobble {
 public:
  Wobble(Rng& rng, double scale);
  double at(double x) const;

 private:
  double f_[4], p_[4], a_[4];
};

void waterGradient(cairo_t* cr, int w, int h, Rgb top, Rgb bottom);
void lightShafts(cairo_t* cr, Rng& rng, int w, int h, int count, double alpha);
void caustics(cairo_t* cr, Rng& rng, int w, int h, double alpha);
void specks(cairo_t* cr, Rng& rng, int w, int h, int count, double alpha);
// A ridge of rocks or reef across the picture: from y base up by height, filled with colour.
void ridge(cairo_t* cr, Rng& rng, int w, double base, double height, Rgb colour, double bumpiness);
void rock(cairo_t* cr, Rng& rng, double x, double y, double rx, double ry, Rgb colour);
void branchCoral(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour);
void fanCoral(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour);
void brainCoral(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour);
void seaweed(cairo_t* cr, Rng& rng, double x, double y, double height, double width, Rgb colour);
void kelp(cairo_t* cr, Rng& rng, double x, double y, double height, Rgb colour, double alpha);
void anemone(cairo_t* cr, Rng& rng, double x, double y, double size, Rgb colour);
void starfish(cairo_t* cr, double x, double y, double r, double angle, Rgb colour);
void shell(cairo_t* cr, double x, double y, double r, Rgb colour);
void sandFloor(cairo_t* cr, Rng& rng, int w, double top, int h, Rgb sand, Rgb shade);
void bubblesSoft(cairo_t* cr, Rng& rng, int w, int h, int count);

}  // namespace scenery
