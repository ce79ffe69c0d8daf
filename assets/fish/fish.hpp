// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fish of the catalogue: one parametric side view per type, drawn facing left around
// the image centre. The same geometry gives the collision outlines, so they fit the art.
#include <cairo.h>

#include <string>
#include <vector>

#include "assets/common/gen.hpp"

namespace fishart {

using assetgen::Rgb;

struct Point {
  double x, y;
};

enum class Tail { Forked, Round, Lunate, Truncate, Fan, Shark, Sword };
enum class FinKind { None, Round, Tri, Spiky, Sail, Trailing };

struct Fin {
  FinKind kind = FinKind::None;
  double ua = 0, ub = 0;  // where it sits along the body, 0 = nose, 1 = tail base
  double height = 0;
  double sweep = 0.4;     // how far the outer edge leans back, per unit of height
};

struct Stripe {
  double u, width;  // centre along the body and width, both in body-length fractions
  Rgb colour;
  double alpha = 1;
  bool edge = false;  // a thin darker rim around the band
};

struct Style {
  int type = 0;
  int w = 0, h = 0;
  double nose = 0, tailBase = 0;  // x of the nose tip and of the tail root
  double yc = 0;                  // y of the body axis
  double hUp = 0, hDn = 0;        // largest half-heights above and below the axis
  double um = 0.4;                // where the body is deepest
  double e1 = 0.6, e2 = 1.4;      // head roundness, taper towards the tail
  double ped = 0.25;              // tail-root half-height as a fraction of the largest
  double blunt = 0.1;             // half-height at the nose as a fraction of the largest
  double arch = 0, curl = 0;      // shrimp: the back humps up and the tail curls down
  Rgb tailColour{-1, 0, 0};       // when set (r >= 0), the tail differs from the fins
  Tail tail = Tail::Forked;
  double tailLen = 40, tailSpread = 30;
  Fin dorsal, anal, pelvic;
  double pectU = 0.32, pectLen = 18;
  Rgb top, belly, fin, finEdge;
  double finAlpha = 0.9;
  std::vector<Stripe> stripes;
  Rgb spotColour{1, 1, 1};
  int spots = 0;
  double spotSize = 3;
  bool lateralBand = false;
  Rgb bandColour{1, 1, 1};
  double eyeU = 0.15, eyeDy = -0.3, eyeR = 6;  // eyeDy: fraction of the upper half-height
  bool hero = false;
  Rgb iris{0.1, 0.1, 0.1};
  double mouthDy = 0;  // mouth height relative to the axis
  bool shark = false, shrimp = false, puffer = false;
  std::vector<Point> envTop, envBottom;  // explicit body profile (types 1 and 2)
};

// A pose of a frame.
struct Pose {
  double phase = 0;  // swimming phase, 0..2pi, loops
  double mouth = 0;  // 0 closed .. 1 wide open
  double turn = 1;   // x scale of the turn: 1 facing left, -1 turned round
  double swim = 1;   // how strongly fins and tail move
};

Style style(int type);
// Body profile: samples from nose to tail root of (x, top y, bottom y).
struct Profile {
  std::vector<double> x, top, bottom;
};
Profile profile(const Style& s);

void drawFish(cairo_t* cr, const Style& s, const Pose& p);

struct Fixture {
  std::string id;  // "1" mouth and head, "2" body
  std::vector<Point> points;
};
// The collision outline of a type, in image units around the image centre; facing left,
// except type 10, whose image faces right, so its outline does too.
std::vector<Fixture> outline(int type);

// Number of frames and the cycles of each type, as the catalogue gives them.
struct Cycles {
  int numImg;
  int swimA, swimB, slewA, slewB, eatA, eatB;  // 0 when absent
};
Cycles cycles(int type);
Pose poseOf(int type, int frame);

}  // namespace fishart
