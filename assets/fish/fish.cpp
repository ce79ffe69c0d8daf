// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/fish/fish.hpp"

#include <algorithm>
#include <cmath>

namespace fishart {

using namespace assetgen;

namespace {

// The outlines of types 1 and 2 come with the game's level content; their drawings follow them.
const std::vector<Fixture>& givenOutline(int type) {
  // Each polygon must be convex, because envelope() only looks at edges and outline() hands these
  // polygons back unchanged. Coordinates have y growing downwards, as on the cairo canvas, so the
  // negative values are the fish's back. Moving a point changes both the outline and the drawn
  // body, since style() builds the body from these same polygons.
  static const std::vector<Fixture> one = {
      {"1", {{-73, 41}, {-93, 17}, {-94, -2}, {-87, -18}, {-75, -29}, {-34, 4}, {-39, 29}, {-52, 45}}},
      {"1", {{-41, -20}, {-34, 4}, {-75, -29}, {-50, -34}}},
      {"1", {{-93, 17}, {-73, 41}, {-86, 32}}},
      {"2", {{20, 37}, {-9, 51}, {-46, 48}, {-72, -23}, {-44, -37}, {-6, -37}, {25, -21}, {66, 10}}},
      {"2", {{-46, 48}, {-67, 37}, {-84, 21}, {-87, 0}, {-72, -23}}},
  };
  static const std::vector<Fixture> two = {
      {"1",
       {{-84, 33.5}, {-107, -5.5}, {-100, -26.5}, {-71, -42.5}, {-36, -29.5}, {-32, -2.5}, {-36, 22.5}, {-46, 38.5}}},
      {"1", {{-36, -29.5}, {-71, -42.5}, {-46, -40.5}}},
      {"1", {{-71, -42.5}, {-100, -26.5}, {-88, -38.5}}},
      {"1", {{-84, 33.5}, {-95, 26.5}, {-105, 13.5}, {-107, -5.5}}},
      {"2", {{-45, -40.5}, {-1, -37.5}, {56, -11.5}, {56, 6.5}, {-45, 38.5}, {-99, 1.5}, {-91, -24.5}, {-75, -39.5}}},
      {"2", {{-99, 1.5}, {-45, 38.5}, {-75, 30.5}, {-91, 18.5}}},
  };
  // Anything other than 1 gets the second set, so callers must check that the type is 1 or 2
  // before asking.
  return type == 1 ? one : two;
}

// Top and bottom of the union of convex polygons along vertical lines, one sample a unit.
void envelope(const std::vector<Fixture>& fx, double pad, std::vector<Point>& top, std::vector<Point>& bottom) {
  // The sampling range is the leftmost to the rightmost point of all polygons together. For type 1
  // that is -94 to 66, which gives 161 columns one unit apart.
  double x0 = 1e9, x1 = -1e9;
  for (const auto& f : fx)
    for (const auto& p : f.points) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
  // The small tolerance keeps the last column when x lands on the right-hand end, where a rounding
  // error could otherwise drop it.
  for (double x = x0; x <= x1 + 1e-9; x += 1) {
    double lo = 1e9, hi = -1e9;
    for (const auto& f : fx) {
      const auto& ps = f.points;
      for (std::size_t i = 0; i < ps.size(); ++i) {
        Point a = ps[i], b = ps[(i + 1) % ps.size()];
        // An edge counts at both of its end points, so a column through a corner sees the two
        // edges that meet there. The extreme left and right columns, which touch the shape only at
        // a corner, rely on this.
        if ((x < std::min(a.x, b.x)) || (x > std::max(a.x, b.x))) continue;
        // A vertical edge has no single height at x and would divide by zero in the interpolation,
        // so it contributes its upper end to lo and its lower end to hi instead.
        double y = a.x == b.x ? std::min(a.y, b.y) : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        double y2 = a.x == b.x ? std::max(a.y, b.y) : y;
        lo = std::min(lo, y);
        hi = std::max(hi, y2);
      }
    }
    // A column that meets no edge keeps lo at 1e9 and hi at -1e9 and is left out. Top and bottom
    // are pushed together, so the two lists have the same length and the same x values in rising
    // order, which interp() depends on.
    if (lo <= hi) {
      // With y growing downwards, subtracting pad lifts the back and adding it below lowers the
      // belly, so the drawing reaches slightly beyond the polygons.
      top.push_back({x, lo - pad});
      bottom.push_back({x, hi + pad});
    }
  }
  // Smooth, but never inside the raw envelope.
  auto smooth = [](std::vector<Point>& v, bool up) {
    // The averages are taken from an untouched copy. Reading v itself would mix already smoothed
    // points into later ones and drag the curve towards one end.
    std::vector<Point> raw = v;
    for (std::size_t i = 0; i < v.size(); ++i) {
      double s = 0;
      int n = 0;
      // The window is nine samples wide, four to each side. Near the ends it shrinks to what
      // exists, down to five samples at the first and last point, and n keeps the mean correct.
      for (int k = -4; k <= 4; ++k) {
        long j = static_cast<long>(i) + k;
        if (j < 0 || j >= static_cast<long>(v.size())) continue;
        s += raw[j].y;
        ++n;
      }
      // The mean is used only where it lies outside the raw curve. On the back, a raw height of
      // -10 with a mean of -8 stays at -10, while a mean of -12 moves it out to -12. Peaks
      // therefore survive and hollows are filled.
      v[i].y = up ? std::min(s / n, raw[i].y) : std::max(s / n, raw[i].y);
    }
  };
  smooth(top, true);
  smooth(bottom, false);
}

// Linear interpolation in a list that must be non-empty and sorted by x. Positions beyond either
// end take the height of the nearest end point rather than extrapolating.
double interp(const std::vector<Point>& v, double x) {
  if (x <= v.front().x) return v.front().y;
  if (x >= v.back().x) return v.back().y;
  // The two returns above guarantee that x lies strictly inside the list, so the search cannot
  // give the first element or the end, and the element before it exists. That element lies
  // strictly left of x, so the division below is not by zero.
  auto it = std::lower_bound(v.begin(), v.end(), x, [](const Point& p, double xv) { return p.x < xv; });
  const Point& b = *it;
  const Point& a = *(it - 1);
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

// ua and ub are where the fin starts and ends along the body, as fractions from the nose (0) to
// the tail root (1). The height is in drawing units, and sweep is how far a point leans back per
// unit of its own height.
Fin fin(FinKind k, double ua, double ub, double h, double sweep = 0.4) {
  Fin f;
  f.kind = k;
  f.ua = ua;
  f.ub = ub;
  f.height = h;
  f.sweep = sweep;
  return f;
}

}  // namespace

// Collects the proportions and colours that profile() and drawFish() turn into a picture. Lengths
// are in drawing units around the picture's centre with y growing downwards, and values named with
// a U, like those of fins and stripes, are fractions of the body from nose to tail root. Types 1
// and 2 fill the envelope lists; the others leave them empty, and that is what makes profile()
// compute the shape from hUp, hDn, um and the exponents.
Style style(int type) {
  Style s;
  s.type = type;
  s.finEdge = {0.1, 0.1, 0.2};
  switch (type) {
    case 1: {  // blue reef tang with a yellow tail
      s.w = 210, s.h = 120;
      envelope(givenOutline(1), 2.5, s.envTop, s.envBottom);
      // The nose is read from the envelope, so envelope() has to run first. The tail root at 62
      // lies a little inside the outline's right end at 66, and profile() samples only up to it.
      s.nose = s.envTop.front().x, s.tailBase = 62, s.yc = 8;
      // The envelope decides this body's shape, but these two heights still set how far it sways,
      // how much the jaw drops and how wide the mouth opens.
      s.hUp = 44, s.hDn = 44;
      s.tail = Tail::Lunate, s.tailLen = 38, s.tailSpread = 28;
      s.dorsal = fin(FinKind::Round, 0.3, 0.9, 12, 0.3);
      s.anal = fin(FinKind::Round, 0.55, 0.9, 6, 0.3);
      s.pectU = 0.3, s.pectLen = 22;
      s.top = hex(0x1b4fc4), s.belly = hex(0x55b0ff), s.fin = hex(0x1a3a96), s.finEdge = hex(0x0a1440);
      s.tailColour = hex(0xffd23a);
      // A stripe holds its centre, its width as a share of the body length, its colour and its
      // opacity. The body is 156 units long here, so this one is about 59 units wide, centred near
      // x = -8.
      s.stripes = {{0.55, 0.38, hex(0x0b1a4a), 0.55}};
      s.eyeU = 0.12, s.eyeDy = -0.2, s.eyeR = 7, s.iris = hex(0x0a0a20);
      s.mouthDy = 8;
      break;
    }
    case 2: {  // yellow fish with black bars
      s.w = 224, s.h = 110;
      envelope(givenOutline(2), 2.5, s.envTop, s.envBottom);
      s.nose = s.envTop.front().x, s.tailBase = 52, s.yc = -2;
      s.hUp = 40, s.hDn = 40;
      s.tail = Tail::Forked, s.tailLen = 52, s.tailSpread = 30;
      s.dorsal = fin(FinKind::Spiky, 0.3, 0.85, 10, 0.5);
      s.anal = fin(FinKind::Round, 0.6, 0.88, 9, 0.4);
      s.pelvic = fin(FinKind::Tri, 0.36, 0.44, 9, 0.8);
      s.pectU = 0.33, s.pectLen = 20;
      s.top = hex(0xd8b21e), s.belly = hex(0xfff6cf), s.fin = hex(0xf2cf3a), s.finEdge = hex(0x6b5200);
      for (double u : {0.3, 0.47, 0.64, 0.81}) s.stripes.push_back({u, 0.07, hex(0x1a1a1a), 0.9});
      s.eyeU = 0.1, s.eyeDy = -0.25, s.eyeR = 7, s.iris = hex(0x301800);
      s.mouthDy = -4;
      break;
    }
    case 3:  // puffer
      s.w = 200, s.h = 120;
      // The body is deepest at um. e1 shapes the rise from the nose and e2 the fall to the tail
      // root: a small exponent gives a full, rounded contour, a larger one a quicker taper.
      s.nose = -78, s.tailBase = 55, s.yc = 0, s.hUp = 46, s.hDn = 50, s.um = 0.45, s.e1 = 0.45, s.e2 = 1.1;
      // ped and blunt are the shares of the full height left at the tail root and at the nose.
      // With hUp at 46, the back stands about 10 units above the axis at the tail and about 14 at
      // the nose.
      s.ped = 0.22, s.blunt = 0.3;
      s.tail = Tail::Round, s.tailLen = 36, s.tailSpread = 24;
      s.dorsal = fin(FinKind::Round, 0.72, 0.88, 12, 0.5);
      s.anal = fin(FinKind::Round, 0.72, 0.88, 10, 0.5);
      s.pectU = 0.3, s.pectLen = 20;
      s.top = hex(0xc08f2f), s.belly = hex(0xfbf0cf), s.fin = hex(0xe3b860), s.finEdge = hex(0x5a3a10);
      s.spots = 26, s.spotColour = hex(0x5b3a12), s.spotSize = 4;
      s.eyeU = 0.2, s.eyeDy = -0.35, s.eyeR = 9, s.iris = hex(0x2a6e3a);
      s.puffer = true;
      break;
    case 4:  // hero: coral red
      s.w = 160, s.h = 120;
      s.nose = -66, s.tailBase = 36, s.yc = 2, s.hUp = 36, s.hDn = 36, s.um = 0.38, s.e1 = 0.5, s.e2 = 1.3;
      s.ped = 0.3, s.blunt = 0.22;
      s.tail = Tail::Round, s.tailLen = 38, s.tailSpread = 30;
      s.dorsal = fin(FinKind::Round, 0.25, 0.8, 16, 0.4);
      s.anal = fin(FinKind::Round, 0.55, 0.85, 10, 0.4);
      s.pelvic = fin(FinKind::Round, 0.34, 0.46, 9, 0.6);
      s.pectU = 0.35, s.pectLen = 18;
      s.top = hex(0xff5a30), s.belly = hex(0xffd58f), s.fin = hex(0xffa33a), s.finEdge = hex(0xb5301a);
      // The fifth value asks drawBody() to outline the stripe in a dark shade of the back colour;
      // stripes that leave it out are filled only.
      s.stripes = {{0.4, 0.07, hex(0xffffff), 0.95, true}};
      s.eyeU = 0.22, s.eyeDy = -0.2, s.eyeR = 13, s.iris = hex(0x2d5fd0);
      s.hero = true, s.mouthDy = 8;
      break;
    case 5:  // shrimp
      s.w = 70, s.h = 44;
      s.nose = -26, s.tailBase = 18, s.yc = 1, s.hUp = 9, s.hDn = 6, s.um = 0.3, s.e1 = 0.7, s.e2 = 1.0;
      // arch lifts the middle of the body axis and curl bends its rear end down. A curl above zero
      // also makes drawTail() tilt the tail fan to follow the bend.
      s.ped = 0.4, s.blunt = 0.35, s.arch = 4, s.curl = 7;
      s.tail = Tail::Fan, s.tailLen = 12, s.tailSpread = 9;
      s.top = hex(0xff7a58), s.belly = hex(0xffd3c4), s.fin = hex(0xff9c80), s.finEdge = hex(0xa83a22);
      // At a body length of 44 units these stripes are only about half a unit wide, so they read
      // as the joints between shell segments rather than as bands.
      for (double u : {0.42, 0.54, 0.66, 0.78, 0.9}) s.stripes.push_back({u, 0.012, hex(0xb0402a), 0.6});
      s.eyeU = 0.1, s.eyeDy = -0.6, s.eyeR = 2.4, s.iris = hex(0x101010);
      s.shrimp = true, s.finAlpha = 0.8;
      break;
    case 6:  // krill
      s.w = 52, s.h = 36;
      s.nose = -19, s.tailBase = 13, s.yc = 0, s.hUp = 6.5, s.hDn = 4.5, s.um = 0.3, s.e1 = 0.7, s.e2 = 1.0;
      s.ped = 0.4, s.blunt = 0.35, s.arch = 3, s.curl = 5;
      s.tail = Tail::Fan, s.tailLen = 9, s.tailSpread = 6;
      s.top = hex(0x5cc6dc), s.belly = hex(0xd9fbff), s.fin = hex(0x9fe6f2), s.finEdge = hex(0x1b6f86);
      for (double u : {0.45, 0.6, 0.75, 0.9}) s.stripes.push_back({u, 0.015, hex(0x2a8aa0), 0.6});
      s.eyeU = 0.1, s.eyeDy = -0.6, s.eyeR = 2.0, s.iris = hex(0x101010);
      s.shrimp = true, s.finAlpha = 0.8;
      break;
    case 7:  // green wrasse with blue spots
      s.w = 110, s.h = 76;
      s.nose = -48, s.tailBase = 28, s.yc = 0, s.hUp = 21, s.hDn = 19, s.um = 0.4, s.e1 = 0.6, s.e2 = 1.4;
      s.ped = 0.28;
      s.tail = Tail::Forked, s.tailLen = 23, s.tailSpread = 18;
      s.dorsal = fin(FinKind::Spiky, 0.25, 0.8, 10, 0.4);
      s.anal = fin(FinKind::Round, 0.6, 0.85, 8, 0.4);
      s.pectU = 0.33, s.pectLen = 12;
      s.top = hex(0x1e9a52), s.belly = hex(0xc4f7b8), s.fin = hex(0x5fd68a), s.finEdge = hex(0x0c4d27);
      s.spots = 14, s.spotColour = hex(0x6fd3ff), s.spotSize = 2.2;
      s.eyeU = 0.13, s.eyeDy = -0.3, s.eyeR = 4.5, s.iris = hex(0xd03a2a);
      break;
    case 8:  // hero: golden with blue fins, the first player fish
      s.w = 196, s.h = 140;
      s.nose = -80, s.tailBase = 44, s.yc = 4, s.hUp = 42, s.hDn = 40, s.um = 0.38, s.e1 = 0.5, s.e2 = 1.3;
      s.ped = 0.3, s.blunt = 0.22;
      s.tail = Tail::Round, s.tailLen = 46, s.tailSpread = 38;
      s.dorsal = fin(FinKind::Sail, 0.2, 0.75, 22, 0.5);
      s.anal = fin(FinKind::Round, 0.55, 0.85, 14, 0.5);
      s.pelvic = fin(FinKind::Round, 0.33, 0.45, 12, 0.6);
      s.pectU = 0.36, s.pectLen = 24;
      s.top = hex(0xf59a10), s.belly = hex(0xfff3b5), s.fin = hex(0x45b9ff), s.finEdge = hex(0x1559c4);
      s.stripes = {{0.62, 0.05, hex(0xffffff), 0.7}};
      s.eyeU = 0.22, s.eyeDy = -0.2, s.eyeR = 16, s.iris = hex(0x2b6cd6);
      s.hero = true, s.mouthDy = 10;
      break;
    case 9:  // hero: round purple
      s.w = 138, s.h = 110;
      s.nose = -56, s.tailBase = 30, s.yc = 2, s.hUp = 35, s.hDn = 35, s.um = 0.42, s.e1 = 0.45, s.e2 = 1.2;
      s.ped = 0.3, s.blunt = 0.28;
      s.tail = Tail::Round, s.tailLen = 33, s.tailSpread = 26;
      s.dorsal = fin(FinKind::Round, 0.3, 0.78, 14, 0.4);
      s.anal = fin(FinKind::Round, 0.55, 0.82, 10, 0.4);
      s.pectU = 0.36, s.pectLen = 16;
      s.top = hex(0x8a3ee0), s.belly = hex(0xffc9f2), s.fin = hex(0xff7ad9), s.finEdge = hex(0x8c1f7a);
      s.spots = 10, s.spotColour = hex(0xffe1ff), s.spotSize = 3;
      s.eyeU = 0.23, s.eyeDy = -0.2, s.eyeR = 13, s.iris = hex(0x7a2bb8);
      s.hero = true, s.mouthDy = 8;
      break;
    case 10:  // shark (drawn facing left, turned round when saved)
      s.w = 250, s.h = 120;
      s.nose = -118, s.tailBase = 72, s.yc = 6, s.hUp = 22, s.hDn = 20, s.um = 0.34, s.e1 = 0.75, s.e2 = 1.6;
      s.ped = 0.18, s.blunt = 0.05;
      s.tail = Tail::Shark, s.tailLen = 46, s.tailSpread = 30;
      s.dorsal = fin(FinKind::Tri, 0.36, 0.54, 30, 0.55);
      s.anal = fin(FinKind::Tri, 0.78, 0.86, 7, 0.6);
      s.pelvic = fin(FinKind::Tri, 0.6, 0.68, 9, 0.7);
      s.pectU = 0.3, s.pectLen = 34;
      s.top = hex(0x56708e), s.belly = hex(0xeef3f6), s.fin = hex(0x4d6580), s.finEdge = hex(0x27364a);
      s.eyeU = 0.11, s.eyeDy = -0.3, s.eyeR = 4, s.iris = hex(0x050505);
      s.shark = true, s.mouthDy = 12, s.finAlpha = 1;
      break;
    case 11:  // angel: blue with yellow stripes
      s.w = 200, s.h = 220;
      s.nose = -75, s.tailBase = 40, s.yc = 0, s.hUp = 58, s.hDn = 58, s.um = 0.45, s.e1 = 0.55, s.e2 = 1.2;
      s.ped = 0.22, s.blunt = 0.12;
      s.tail = Tail::Truncate, s.tailLen = 28, s.tailSpread = 34;
      s.dorsal = fin(FinKind::Trailing, 0.25, 0.92, 40, 0.6);
      s.anal = fin(FinKind::Trailing, 0.35, 0.92, 38, 0.6);
      s.pelvic = fin(FinKind::Tri, 0.3, 0.38, 26, 1.2);
      s.pectU = 0.35, s.pectLen = 20;
      s.top = hex(0x1a3aa8), s.belly = hex(0x2f74e0), s.fin = hex(0x2350c8), s.finEdge = hex(0x0d1f70);
      s.tailColour = hex(0xffd030);
      // Nine narrow stripes with centres from 0.22 to 0.90, in steps of 0.085.
      for (int i = 0; i < 9; ++i) s.stripes.push_back({0.22 + i * 0.085, 0.025, hex(0xffd84a), 0.95});
      // Stripes are painted in list order, so this dark band comes last to lie over its
      // neighbours. It is centred where the eye sits, and the eye is drawn over it later.
      s.stripes.push_back({0.13, 0.09, hex(0x0b1030), 0.9});
      s.eyeU = 0.13, s.eyeDy = -0.25, s.eyeR = 7, s.iris = hex(0x101010);
      s.finAlpha = 0.95;
      break;
    case 12:  // angel: gold with blue bars
      s.w = 140, s.h = 150;
      s.nose = -55, s.tailBase = 28, s.yc = 0, s.hUp = 40, s.hDn = 40, s.um = 0.45, s.e1 = 0.55, s.e2 = 1.2;
      s.ped = 0.22, s.blunt = 0.12;
      s.tail = Tail::Truncate, s.tailLen = 22, s.tailSpread = 24;
      s.dorsal = fin(FinKind::Trailing, 0.25, 0.92, 27, 0.6);
      s.anal = fin(FinKind::Trailing, 0.35, 0.92, 26, 0.6);
      s.pelvic = fin(FinKind::Tri, 0.3, 0.38, 18, 1.2);
      s.pectU = 0.35, s.pectLen = 14;
      s.top = hex(0xff8a00), s.belly = hex(0xffe27a), s.fin = hex(0xffb020), s.finEdge = hex(0x1f5fff);
      for (double u : {0.3, 0.5, 0.7}) s.stripes.push_back({u, 0.06, hex(0x2a7fff), 0.95, true});
      s.eyeU = 0.14, s.eyeDy = -0.25, s.eyeR = 6, s.iris = hex(0x101010);
      break;
    case 13:  // angel: silver with black bands
      s.w = 140, s.h = 150;
      s.nose = -55, s.tailBase = 28, s.yc = 0, s.hUp = 40, s.hDn = 40, s.um = 0.45, s.e1 = 0.55, s.e2 = 1.2;
      s.ped = 0.22, s.blunt = 0.12;
      s.tail = Tail::Lunate, s.tailLen = 24, s.tailSpread = 26;
      s.dorsal = fin(FinKind::Trailing, 0.25, 0.92, 30, 0.8);
      s.anal = fin(FinKind::Trailing, 0.35, 0.92, 30, 0.8);
      s.pelvic = fin(FinKind::Tri, 0.3, 0.38, 24, 1.4);
      s.pectU = 0.35, s.pectLen = 14;
      s.top = hex(0x9aa3b5), s.belly = hex(0xf7f8fb), s.fin = hex(0xcfd6e2), s.finEdge = hex(0x20242c);
      for (double u : {0.16, 0.45, 0.75}) s.stripes.push_back({u, 0.07, hex(0x15181e), 0.9});
      s.eyeU = 0.14, s.eyeDy = -0.25, s.eyeR = 6, s.iris = hex(0xc81e1e);
      s.finAlpha = 0.85;
      break;
    case 14:  // hero: teal with a forked tail
      s.w = 184, s.h = 130;
      s.nose = -76, s.tailBase = 40, s.yc = 3, s.hUp = 39, s.hDn = 37, s.um = 0.38, s.e1 = 0.5, s.e2 = 1.3;
      s.ped = 0.3, s.blunt = 0.22;
      s.tail = Tail::Forked, s.tailLen = 46, s.tailSpread = 36;
      s.dorsal = fin(FinKind::Round, 0.2, 0.75, 20, 0.5);
      s.anal = fin(FinKind::Round, 0.55, 0.85, 12, 0.5);
      s.pelvic = fin(FinKind::Round, 0.33, 0.45, 10, 0.6);
      s.pectU = 0.36, s.pectLen = 22;
      s.top = hex(0x14a88a), s.belly = hex(0xd0ffec), s.fin = hex(0x7ff0d0), s.finEdge = hex(0x0d7a64);
      s.spots = 12, s.spotColour = hex(0xeafff6), s.spotSize = 3.2;
      s.eyeU = 0.22, s.eyeDy = -0.2, s.eyeR = 15, s.iris = hex(0x13806a);
      s.hero = true, s.mouthDy = 9;
      break;
    case 15:  // hero: long pink with a sail fin
      s.w = 228, s.h = 150;
      s.nose = -96, s.tailBase = 54, s.yc = 6, s.hUp = 37, s.hDn = 33, s.um = 0.4, s.e1 = 0.55, s.e2 = 1.4;
      s.ped = 0.28, s.blunt = 0.2;
      s.tail = Tail::Lunate, s.tailLen = 50, s.tailSpread = 40;
      s.dorsal = fin(FinKind::Sail, 0.15, 0.8, 30, 0.5);
      s.anal = fin(FinKind::Round, 0.55, 0.85, 14, 0.5);
      s.pectU = 0.33, s.pectLen = 24;
      s.top = hex(0xff3d6e), s.belly = hex(0xffd6e0), s.fin = hex(0xffa23d), s.finEdge = hex(0xc8421a);
      s.stripes = {{0.36, 0.05, hex(0xffffff), 0.9}, {0.56, 0.05, hex(0xffffff), 0.9}};
      s.eyeU = 0.2, s.eyeDy = -0.2, s.eyeR = 15, s.iris = hex(0xd12a52);
      s.hero = true, s.mouthDy = 9;
      break;
    case 16:  // damsel: blue back, yellow belly
      s.w = 96, s.h = 64;
      s.nose = -40, s.tailBase = 22, s.yc = 0, s.hUp = 18, s.hDn = 17, s.um = 0.4, s.e1 = 0.6, s.e2 = 1.4;
      s.ped = 0.28;
      s.tail = Tail::Forked, s.tailLen = 20, s.tailSpread = 14;
      s.dorsal = fin(FinKind::Spiky, 0.22, 0.8, 8, 0.4);
      s.anal = fin(FinKind::Round, 0.6, 0.85, 6, 0.4);
      s.pectU = 0.33, s.pectLen = 10;
      s.top = hex(0x1b45d8), s.belly = hex(0xffd23a), s.fin = hex(0x2a5ae8), s.finEdge = hex(0x0a1e70);
      s.tailColour = hex(0xffc830);
      s.eyeU = 0.13, s.eyeDy = -0.3, s.eyeR = 4, s.iris = hex(0x101010);
      break;
    // Besides 17, any number without a case of its own ends up here, so the function returns a
    // complete style for whatever it is given.
    default:  // 17: tetra with a neon band
      s.w = 96, s.h = 70;
      s.nose = -40, s.tailBase = 22, s.yc = 0, s.hUp = 16, s.hDn = 16, s.um = 0.42, s.e1 = 0.6, s.e2 = 1.4;
      s.ped = 0.28;
      s.tail = Tail::Forked, s.tailLen = 20, s.tailSpread = 14;
      s.dorsal = fin(FinKind::Tri, 0.45, 0.62, 10, 0.5);
      s.anal = fin(FinKind::Round, 0.62, 0.85, 6, 0.4);
      s.pectU = 0.33, s.pectLen = 9;
      s.top = hex(0x4f6e80), s.belly = hex(0xff3b3b), s.fin = hex(0xc8dde8), s.finEdge = hex(0x40505a);
      s.lateralBand = true, s.bandColour = hex(0x3cf2ff);
      s.eyeU = 0.13, s.eyeDy = -0.2, s.eyeR = 4.2, s.iris = hex(0x101010);
      s.finAlpha = 0.7;
      break;
  }
  return s;
}

// Samples the resting body at 64 evenly spaced positions from nose to tail root. The three lists
// always have equal length, and the same index means the same position in each; Body looks points
// up by that rule, and outline() uses the result without any pose.
Profile profile(const Style& s) {
  Profile p;
  const int n = 64;
  for (int i = 0; i < n; ++i) {
    double u = static_cast<double>(i) / (n - 1);
    double x = s.nose + u * (s.tailBase - s.nose);
    double t, b;
    if (!s.envTop.empty()) {
      t = interp(s.envTop, x);
      b = interp(s.envBottom, x);
      // Keep a tail root thick enough to carry the tail.
      double mid = (t + b) / 2, minHalf = 8;
      // A body thinner than 16 units in its rear half is widened evenly about its middle: a depth
      // of 10 gains 3 above and 3 below. The front half is exempt so that the nose can stay
      // pointed.
      if (b - t < 2 * minHalf && u > 0.5) t = std::min(t, mid - minHalf), b = std::max(b, mid + minHalf);
    } else {
      double f;
      // Both branches reach exactly 1 at um, so the contour has no step there. The sine starts
      // from blunt at the nose and the cosine ends at ped at the tail root. The bases of pow stay
      // between 0 and 1 for um inside that range; a negative base with these fractional exponents
      // would give NaN.
      if (u < s.um)
        f = s.blunt + (1 - s.blunt) * std::pow(std::sin(M_PI / 2 * u / s.um), s.e1);
      else
        f = s.ped + (1 - s.ped) * std::pow(std::cos(M_PI / 2 * (u - s.um) / (1 - s.um)), s.e2);
      // Minus is up, so arch raises the axis most at mid-body. The fourth power keeps curl near
      // the tail: for type 5 it adds only about 0.4 at u = 0.5 but the full 7 at u = 1.
      double axis = s.yc - s.arch * std::sin(M_PI * u) + s.curl * std::pow(u, 4);
      t = axis - s.hUp * f;
      b = axis + s.hDn * f;
    }
    p.x.push_back(x);
    p.top.push_back(t);
    p.bottom.push_back(b);
  }
  return p;
}

namespace {

// A profile that can be read at any position u, not just at its samples. The drawing functions
// place fins, eyes and markings through it, so whatever posed() does to the profile carries them
// along.
struct Body {
  Profile p;
  double at(const std::vector<double>& v, double u) const {
    // u is clamped, so positions outside 0 to 1 give the nose or the tail root. With 64 samples, u
    // = 0.5 becomes 31.5 and the result lies half way between samples 31 and 32.
    double f = std::clamp(u, 0.0, 1.0) * (v.size() - 1);
    std::size_t i = static_cast<std::size_t>(std::floor(f));
    // At u = 1 there is no following sample to blend with, so the last value is returned directly.
    if (i + 1 >= v.size()) return v.back();
    return v[i] + (v[i + 1] - v[i]) * (f - i);
  }
  double x(double u) const { return at(p.x, u); }
  double top(double u) const { return at(p.top, u); }
  double bottom(double u) const { return at(p.bottom, u); }
  double mid(double u) const { return (top(u) + bottom(u)) / 2; }
};

// Bends a fresh copy of the resting profile into one moment of the swimming beat; the style itself
// is not changed.
Body posed(const Style& s, const Pose& pose) {
  Body b{profile(s)};
  // The rear of the body sways a little with the swimming beat.
  double amp = 0.05 * (s.hUp + s.hDn) / 2 * pose.swim;
  for (std::size_t i = 0; i < b.p.x.size(); ++i) {
    double u = static_cast<double>(i) / (b.p.x.size() - 1);
    // The square of u holds the nose still and gives the tail root the full sway, 1.8 units for
    // type 4 at full swim. The -2.2 * u delays the movement towards the rear, so a wave seems to
    // run down the body. drawTail() uses the same delay at u = 1, and the two must stay equal for
    // the tail to move with its root.
    double dy = amp * u * u * std::sin(pose.phase - 2.2 * u);
    b.p.top[i] += dy;
    b.p.bottom[i] += dy;
  }
  // An open mouth deepens the jaw a little.
  if (pose.mouth > 0 && !s.shark) {
    for (std::size_t i = 0; i < b.p.x.size(); ++i) {
      double u = static_cast<double>(i) / (b.p.x.size() - 1);
      if (u > 0.3) break;
      // The drop is largest at the nose and fades to nothing at u = 0.3, so the belly line stays
      // unbroken where the loop stops. For type 4 with the mouth fully open it is about 4.3 units
      // at the nose.
      double k = pose.mouth * (1 - u / 0.3) * 0.12 * s.hDn;
      b.p.bottom[i] += k;
    }
  }
  return b;
}

// Only builds the closed outline and leaves it as the current path; the caller fills, clips or
// strokes it. It replaces any path begun earlier, and it needs a profile of at least two samples.
void bodyPath(cairo_t* cr, const Body& b) {
  const auto& p = b.p;
  cairo_new_path(cr);
  // Round the nose: start half way up its front.
  double nx = p.x[0], nt = p.top[0], nb = p.bottom[0];
  cairo_move_to(cr, nx + 0.5, (nt + nb) / 2);
  // The control point lies ahead of the nose by 15 percent of the nose's depth, so a blunt nose
  // bulges forward while a thin one stays sharp. The closing curve along the jaw mirrors it.
  cairo_curve_to(cr, nx - 0.5 * (nb - nt) * 0.3, nt, (nx + p.x[1]) / 2, p.top[1], p.x[1], p.top[1]);
  for (std::size_t i = 2; i < p.x.size(); ++i) cairo_line_to(cr, p.x[i], p.top[i]);
  // Counts down from the last sample to sample 1. Sample 0 is left to the closing nose curve, and
  // testing before the decrement keeps the unsigned index from wrapping.
  for (std::size_t i = p.x.size(); i-- > 1;) cairo_line_to(cr, p.x[i], p.bottom[i]);
  cairo_curve_to(cr, (nx + p.x[1]) / 2, p.bottom[1], nx - 0.5 * (nb - nt) * 0.3, nb, nx + 0.5, (nt + nb) / 2);
  cairo_close_path(cr);
}

// Paints and then outlines the current path, which is used up afterwards. The gradient runs from
// the fin colour at the first point, meant to be the root, towards a mix with the edge colour at
// the second. Both points are in the caller's current coordinates.
void finFill(cairo_t* cr, const Style& s, double x0, double y0, double x1, double y1) {
  cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgba(g, 0, s.fin.r, s.fin.g, s.fin.b, s.finAlpha);
  Rgb e = mix(s.fin, s.finEdge, 0.55);
  cairo_pattern_add_color_stop_rgba(g, 1, e.r, e.g, e.b, s.finAlpha);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  // The context keeps its own reference to the pattern, so it can be released here before the next
  // drawing step.
  cairo_pattern_destroy(g);
  setRgb(cr, darken(s.finEdge, 0.2), 0.8);
  cairo_set_line_width(cr, std::max(1.0, s.w / 160.0));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Gives the share of the fin's full height at t, which runs from 0 at the front of its base to 1
// at the rear. Round, sail and spiky fins return to zero at both ends, and a tri fin peaks at t =
// 0.3. A trailing fin is still at about 0.84 at the rear, which leaves room for the tip that
// drawFin() adds. t must stay within 0 to 1, or pow may receive a negative base.
double finShape(FinKind k, double t) {
  switch (k) {
    case FinKind::Round: return std::pow(std::sin(M_PI * t), 0.7);
    case FinKind::Tri: return t < 0.3 ? t / 0.3 : std::pow((1 - t) / 0.7, 0.8);
    case FinKind::Sail: return std::pow(std::sin(M_PI * std::pow(t, 0.7)), 0.55);
    case FinKind::Spiky: return std::pow(std::sin(M_PI * t), 0.5);
    case FinKind::Trailing: return t < 0.35 ? std::sin(M_PI / 2 * t / 0.35) : 1.0 - 0.25 * (t - 0.35);
    default: return 0;
  }
}

// A fin along the back (up) or the belly (down).
void drawFin(cairo_t* cr, const Style& s, const Body& b, const Fin& f, bool up, const Pose& pose) {
  // A style that sets no such fin can still be passed in, which lets drawFish() call this for
  // dorsal, anal and pelvic fins alike.
  if (f.kind == FinKind::None) return;
  const int m = 24;
  std::vector<Point> outer, base;
  for (int i = 0; i <= m; ++i) {
    double t = static_cast<double>(i) / m;
    double u = f.ua + t * (f.ub - f.ua);
    double bx = b.x(u), by = up ? b.top(u) : b.bottom(u);
    // The fin ripples by up to 8 percent of its height, and the 5 * t makes the ripple travel
    // along it instead of pumping the whole fin at once.
    double h = f.height * finShape(f.kind, t) * (1 + 0.08 * std::sin(pose.phase + 5 * t) * pose.swim);
    // Shortening every second point makes the jagged edge. m is even, so the first and last points
    // keep their full height.
    if (f.kind == FinKind::Spiky && i % 2 == 1) h *= 0.7;
    double sweep = f.sweep * h;
    // The backward lean grows along the fin, so its front edge stays steep while the rear streams
    // out.
    if (f.kind == FinKind::Trailing) sweep = f.sweep * h * t * 1.4;
    outer.push_back({bx + sweep, up ? by - h : by + h});
    // The base is sunk 3 units into the body. The body is painted later and hides the seam, even
    // while both sway.
    base.push_back({bx, up ? by + 3 : by - 3});
  }
  if (f.kind == FinKind::Trailing) {
    // The long trailing tip sweeps back past the tail root.
    Point last = outer.back();
    double wave = 0.1 * std::sin(pose.phase + 4) * pose.swim;
    // This extra point has no partner in base, so the two lists differ in length from here on. For
    // type 11 the dorsal tip lands 14 units further back and, at rest, 6 units lower than the last
    // point of the edge.
    outer.push_back({last.x + f.height * 0.35, last.y + (up ? 1 : -1) * f.height * (0.15 + wave)});
  }
  cairo_new_path(cr);
  cairo_move_to(cr, base.front().x, base.front().y);
  for (const auto& p : outer) cairo_line_to(cr, p.x, p.y);
  for (std::size_t i = base.size(); i-- > 0;) cairo_line_to(cr, base[i].x, base[i].y);
  cairo_close_path(cr);
  double ymid = up ? b.top(f.ua) : b.bottom(f.ua);
  finFill(cr, s, 0, ymid, 0, ymid + (up ? -f.height : f.height));
  // Rays.
  setRgb(cr, s.finEdge, 0.25);
  cairo_set_line_width(cr, std::max(0.6, s.w / 300.0));
  // The indices stop below m, where outer and base still correspond, so the added tip of a
  // trailing fin gets no ray.
  for (int i = 2; i < m; i += 3) {
    cairo_move_to(cr, base[i].x, base[i].y);
    cairo_line_to(cr, outer[i].x, outer[i].y);
  }
  cairo_stroke(cr);
}

// Works in a frame of its own: the origin is at the tail root, x runs backwards along the tail and
// y is zero on its middle line. Each shape starts at the upper side of the root, goes round the
// tips and comes back to the lower side, so it fits the body's real depth there.
void drawTail(cairo_t* cr, const Style& s, const Body& b, const Pose& pose) {
  double half = (b.bottom(1) - b.top(1)) / 2;
  double L = s.tailLen, S = s.tailSpread, bh = half;
  cairo_save(cr);
  // The root is set 3 units inside the body, so that the body, painted afterwards, covers the
  // joint when the tail swings.
  cairo_translate(cr, s.tailBase - 3, b.mid(1));
  if (s.curl > 0) cairo_rotate(cr, 0.6);  // the shrimp's fan follows its curled tail
  // The swing is at most 0.14 radians, about 8 degrees to each side, in step with the sway that
  // posed() gives the rear end.
  cairo_rotate(cr, 0.14 * std::sin(pose.phase - 2.2) * pose.swim);
  // Seen from the side, the beating tail narrows as it turns towards the viewer.
  cairo_scale(cr, 1 - 0.3 * pose.swim * (0.5 - 0.5 * std::cos(2 * pose.phase)), 1);
  cairo_new_path(cr);
  cairo_move_to(cr, -2, -bh);
  switch (s.tail) {
    case Tail::Forked:
      cairo_curve_to(cr, L * 0.3, -bh, L * 0.7, -S * 0.8, L, -S);
      cairo_curve_to(cr, L * 0.75, -S * 0.45, L * 0.5, -S * 0.1, L * 0.45, 0);
      cairo_curve_to(cr, L * 0.5, S * 0.1, L * 0.75, S * 0.45, L, S);
      cairo_curve_to(cr, L * 0.7, S * 0.8, L * 0.3, bh, -2, bh);
      break;
    case Tail::Round:
      cairo_curve_to(cr, L * 0.4, -S, L * 1.05, -S * 0.95, L, 0);
      cairo_curve_to(cr, L * 1.05, S * 0.95, L * 0.4, S, -2, bh);
      break;
    case Tail::Lunate:
      cairo_curve_to(cr, L * 0.3, -S * 0.4, L * 0.7, -S, L * 1.0, -S);
      cairo_curve_to(cr, L * 0.7, -S * 0.5, L * 0.62, -S * 0.2, L * 0.62, 0);
      cairo_curve_to(cr, L * 0.62, S * 0.2, L * 0.7, S * 0.5, L * 1.0, S);
      cairo_curve_to(cr, L * 0.7, S, L * 0.3, S * 0.4, -2, bh);
      break;
    case Tail::Truncate:
      cairo_line_to(cr, L * 0.95, -S);
      cairo_curve_to(cr, L * 1.02, -S / 3, L * 1.02, S / 3, L * 0.95, S);
      cairo_line_to(cr, -2, bh);
      break;
    case Tail::Fan:
      cairo_curve_to(cr, L * 0.3, -S * 0.6, L * 0.6, -S, L * 0.85, -S);
      cairo_curve_to(cr, L * 1.0, -S * 0.7, L * 0.8, -S * 0.35, L * 1.0, -S * 0.2);
      cairo_curve_to(cr, L * 1.05, 0, L * 1.05, 0, L * 1.0, S * 0.2);
      cairo_curve_to(cr, L * 0.8, S * 0.35, L * 1.0, S * 0.7, L * 0.85, S);
      cairo_curve_to(cr, L * 0.6, S, L * 0.3, S * 0.6, -2, bh);
      break;
    case Tail::Shark:
      cairo_curve_to(cr, L * 0.4, -bh - S * 0.3, L * 0.8, -S * 1.2, L * 1.05, -S * 1.45);
      cairo_curve_to(cr, L * 0.78, -S * 0.7, L * 0.6, -S * 0.2, L * 0.55, 0);
      cairo_curve_to(cr, L * 0.62, S * 0.3, L * 0.72, S * 0.6, L * 0.78, S * 0.9);
      cairo_curve_to(cr, L * 0.45, S * 0.6, L * 0.2, bh, -2, bh);
      break;
    case Tail::Sword: break;
  }
  cairo_close_path(cr);
  // The recolouring is done on a copy, so only this fill sees it. A negative red value in
  // tailColour means that the tail shares the colours of the fins.
  Style t = s;
  if (s.tailColour.r >= 0) t.fin = s.tailColour, t.finEdge = darken(s.tailColour, 0.3);
  finFill(cr, t, 0, 0, L, 0);
  // Rays fanning out from the root.
  setRgb(cr, s.finEdge, 0.22);
  cairo_set_line_width(cr, std::max(0.6, s.w / 300.0));
  for (int i = -3; i <= 3; ++i) {
    // Seven rays start close together at the root and spread towards the tip. The outermost ones
    // reach 0.83 of the spread, which keeps them off the edge of the tail.
    cairo_move_to(cr, 2, i * bh / 4);
    cairo_line_to(cr, L * 0.8, i * S / 3.6);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// drawFish() calls this before the body for the far fin and again after it for the near one, with
// the opacity telling them apart. The fin hangs from a point slightly below the body's middle and
// turns about that point.
void drawPectoral(cairo_t* cr, const Style& s, const Body& b, const Pose& pose, double alpha) {
  double u = s.pectU;
  double px = b.x(u), py = b.mid(u) + 0.18 * (b.bottom(u) - b.top(u)) / 2;
  double L = s.pectLen, W = s.pectLen * (s.shark ? 0.35 : 0.5);
  cairo_save(cr);
  cairo_translate(cr, px, py);
  // A positive angle tips the rear end downwards. The fin beats once per swimming cycle on a shark
  // and twice on other fish; a whole number of beats is needed for the last frame of the cycle to
  // lead back into the first.
  cairo_rotate(cr, (s.shark ? 0.55 : 0.35) + 0.3 * std::sin(pose.phase * (s.shark ? 1 : 2)) * pose.swim);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, -W * 0.3);
  if (s.shark) {
    cairo_curve_to(cr, L * 0.4, -W * 0.4, L * 0.9, W * 0.2, L, W * 1.2);
    cairo_curve_to(cr, L * 0.6, W * 0.6, L * 0.2, W * 0.5, 0, W * 0.4);
  } else {
    cairo_curve_to(cr, L * 0.4, -W, L, -W * 0.6, L, 0);
    cairo_curve_to(cr, L, W * 0.6, L * 0.4, W, 0, W * 0.3);
  }
  cairo_close_path(cr);
  Style t = s;
  // The opacity is changed on a copy because finFill() takes it from the style, and the other fins
  // must keep theirs.
  t.finAlpha = alpha;
  finFill(cr, t, 0, 0, L, 0);
  cairo_restore(cr);
}

void drawEye(cairo_t* cr, const Style& s, const Body& b) {
  double ex = b.x(s.eyeU);
  double m = b.mid(s.eyeU);
  double ey = m + s.eyeDy * (m - b.top(s.eyeU)) * -1 * -1;
  // eyeDy is a share of the distance from the middle line to the back, and negative values go up.
  // Where that distance is 30, a value of -0.2 puts the eye 6 units above the middle.
  ey = m + s.eyeDy * (m - b.top(s.eyeU));
  double R = s.eyeR;
  if (s.shrimp) {
    // Eye on a short stalk above the head.
    setRgb(cr, darken(s.top, 0.3));
    cairo_set_line_width(cr, R * 0.7);
    cairo_move_to(cr, ex + R, m);
    cairo_line_to(cr, ex, ey);
    cairo_stroke(cr);
    setRgb(cr, s.iris);
    cairo_arc(cr, ex, ey, R, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_arc(cr, ex - R * 0.3, ey - R * 0.35, R * 0.35, 0, 2 * M_PI);
    cairo_fill(cr);
    return;
  }
  if (s.hero) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, ex, ey, R, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    setRgb(cr, darken(s.top, 0.55));
    cairo_set_line_width(cr, std::max(1.5, R * 0.12));
    cairo_stroke(cr);
    // The iris is shifted towards the nose, so the fish looks where it swims. Its radius of 0.62 R
    // plus the shift comes to about 0.83 R, which keeps it inside the white.
    double ix = ex - R * 0.2, iy = ey + R * 0.05;
    cairo_pattern_t* g = cairo_pattern_create_radial(ix, iy - R * 0.2, R * 0.05, ix, iy, R * 0.62);
    Rgb l = lighten(s.iris, 0.35);
    cairo_pattern_add_color_stop_rgb(g, 0, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 1, s.iris.r, s.iris.g, s.iris.b);
    cairo_set_source(cr, g);
    cairo_arc(cr, ix, iy, R * 0.62, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgb(cr, 0.03, 0.03, 0.06);
    cairo_arc(cr, ix - R * 0.05, iy, R * 0.36, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_arc(cr, ix - R * 0.28, iy - R * 0.3, R * 0.2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_arc(cr, ix + R * 0.15, iy + R * 0.2, R * 0.09, 0, 2 * M_PI);
    cairo_fill(cr);
    // Rosy cheek.
    cairo_save(cr);
    cairo_translate(cr, ex + R * 0.6, ey + R * 1.25);
    cairo_scale(cr, 1, 0.6);
    cairo_arc(cr, 0, 0, R * 0.5, 0, 2 * M_PI);
    // Cairo fixes path points with the transform in force when they are added, so the flattened
    // circle survives the restore. The colour has to be set after this call, because restoring
    // would bring back the earlier source.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 1, 0.35, 0.45, 0.35);
    cairo_fill(cr);
    return;
  }
  Rgb ring = s.shark ? hex(0x2a2f38) : hex(0xf4e7a0);
  setRgb(cr, ring);
  cairo_arc(cr, ex, ey, R, 0, 2 * M_PI);
  cairo_fill_preserve(cr);
  setRgb(cr, darken(s.top, 0.6), 0.8);
  cairo_set_line_width(cr, std::max(0.8, R * 0.15));
  cairo_stroke(cr);
  setRgb(cr, s.iris);
  cairo_arc(cr, ex - R * 0.1, ey, R * 0.62, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.02, 0.02, 0.02);
  cairo_arc(cr, ex - R * 0.12, ey, R * 0.38, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_arc(cr, ex - R * 0.35, ey - R * 0.3, R * 0.22, 0, 2 * M_PI);
  cairo_fill(cr);
}

// Draws one of several mouths: a shark's closed line or toothed jaws, a short line or smile for
// other fish at rest, or an open wedge. It has to run after drawBody(), which would otherwise
// paint over it.
void drawMouth(cairo_t* cr, const Style& s, const Body& b, const Pose& pose) {
  double len = s.tailBase - s.nose;
  double lw = std::max(1.0, s.w / 120.0);
  if (s.shark) {
    double mx = b.x(0.1), my = b.bottom(0.1) - 3;
    double open = pose.mouth;
    if (open <= 0) {
      setRgb(cr, hex(0x2a2a33), 0.9);
      cairo_set_line_width(cr, lw);
      cairo_move_to(cr, mx - 8, my - 2);
      cairo_curve_to(cr, mx + 6, my + 2, mx + 16, my, mx + 22, my - 4);
      cairo_stroke(cr);
      return;
    }
    // The mouth's depth is fixed while its opening grows with the pose, up to 14 units below the
    // corner line and about 4 above it.
    double depth = 26, gape = 14 * open;
    cairo_new_path(cr);
    cairo_move_to(cr, mx - 14, my - 2 - gape * 0.3);
    cairo_line_to(cr, mx + depth, my - 4);
    cairo_line_to(cr, mx - 10, my + gape);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.45, 0.06, 0.1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.2, 0.03, 0.05);
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    // Teeth along both jaws.
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (int i = 0; i < 5; ++i) {
      double t = i / 5.0;
      // Each tooth is rooted on the straight line from the jaw's tip to the corner of the mouth,
      // so the teeth close up with the jaws as gape shrinks.
      double ux = mx - 12 + t * (depth + 10), uy = my - 2 - gape * 0.3 * (1 - t) - 4 * t;
      cairo_move_to(cr, ux, uy);
      cairo_line_to(cr, ux + 2.5, uy + 4);
      cairo_line_to(cr, ux + 5, uy);
      double lx = mx - 8 + t * (depth + 6), ly = my + gape * (1 - t) - 4 * t;
      cairo_move_to(cr, lx, ly);
      cairo_line_to(cr, lx + 2.5, ly - 4);
      cairo_line_to(cr, lx + 5, ly);
    }
    // One fill paints all ten teeth, and cairo closes each open triangle by itself when filling.
    cairo_fill(cr);
    return;
  }
  // A body taken from an envelope need not follow yc, so its mouth is placed from the real middle
  // just behind the nose, with a smaller share of mouthDy: 2.4 units instead of 8 for type 1.
  double my = s.envTop.empty() ? s.yc + s.mouthDy : b.mid(0.04) + s.mouthDy * 0.3;
  double nx = b.x(0);
  if (pose.mouth <= 0.01) {
    // A closed shrimp mouth would be lost among the legs and feelers, so none is drawn.
    if (s.shrimp) return;
    setRgb(cr, darken(s.top, 0.6), 0.9);
    cairo_set_line_width(cr, lw);
    cairo_move_to(cr, nx + 1, my);
    if (s.hero)
      cairo_curve_to(cr, nx + len * 0.04, my + len * 0.05, nx + len * 0.09, my + len * 0.04, nx + len * 0.11, my);
    else
      cairo_line_to(cr, nx + len * 0.07, my + len * 0.01);
    cairo_stroke(cr);
    return;
  }
  double depth = len * (0.1 + 0.08 * pose.mouth);
  // For type 4 fully open, this gives about 16 units above the corner and 19 below at the wedge's
  // front edge, while depth grows from 10 to 18 percent of the body length.
  double gape = pose.mouth * (s.hUp + s.hDn) * 0.22;
  cairo_save(cr);
  // The wedge starts 6 units ahead of the nose and is cut off by the body's outline, so the
  // opening follows the shape of the head. The clip lasts until the restore at the end; the
  // outline must be the one of this pose, or the cut would miss the lowered jaw.
  bodyPath(cr, b);
  cairo_clip(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, nx - 6, my - gape);
  cairo_line_to(cr, nx + depth, my);
  cairo_line_to(cr, nx - 6, my + gape * 1.2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.35, 0.04, 0.1);
  cairo_fill_preserve(cr);
  setRgb(cr, lighten(s.top, 0.3));
  cairo_set_line_width(cr, lw * 1.6);
  cairo_stroke(cr);
  cairo_move_to(cr, nx + depth * 0.2, my + gape * 0.6);
  cairo_line_to(cr, nx + depth * 0.7, my + gape * 0.15);
  cairo_set_source_rgba(cr, 1, 0.5, 0.6, 0.8);
  cairo_set_line_width(cr, gape * 0.4 + 0.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void drawShrimpLimbs(cairo_t* cr, const Style& s, const Body& b, const Pose& pose) {
  double lw = std::max(0.8, s.w / 70.0);
  setRgb(cr, darken(s.top, 0.15), 0.9);
  cairo_set_line_width(cr, lw);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Swimmerets paddling in a wave.
  for (int i = 0; i < 5; ++i) {
    double u = 0.35 + i * 0.1;
    double x = b.x(u), y = b.bottom(u) - 1;
    // Each limb runs 0.9 radians behind the one before it, which turns five equal swings into a
    // wave passing backwards.
    double a = 0.5 * std::sin(pose.phase - i * 0.9) * pose.swim;
    double L = s.hDn * 1.3;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + L * std::sin(a) + 1, y + L * std::cos(a));
  }
  // Walking legs under the head.
  for (int i = 0; i < 3; ++i) {
    double u = 0.12 + i * 0.07;
    double x = b.x(u), y = b.bottom(u) - 1;
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x - 2, y + s.hDn * 1.4);
  }
  cairo_stroke(cr);
  // Rostrum spike and two long feelers.
  double nx = b.x(0), ny = b.mid(0);
  setRgb(cr, darken(s.top, 0.1));
  cairo_move_to(cr, nx + 4, b.top(0.05));
  cairo_line_to(cr, nx - s.w * 0.1, ny - s.hUp * 0.5);
  cairo_line_to(cr, nx + 4, ny);
  cairo_fill(cr);
  setRgb(cr, darken(s.top, 0.25), 0.85);
  cairo_set_line_width(cr, lw * 0.6);
  for (int k = 0; k < 2; ++k) {
    double w = std::sin(pose.phase + k) * 0.1 * pose.swim;
    cairo_move_to(cr, nx + 2, ny - 1);
    // The feelers' far ends are measured from the picture's size, not from the body. For type 5
    // they end near y = -19 while the picture's top edge is at -22, so changing these factors can
    // push them out of the picture.
    cairo_curve_to(cr, nx - s.w * 0.12, ny - s.h * (0.3 + 0.08 * k), nx + s.w * (0.2 + w), -s.h * (0.45 - 0.05 * k),
                   nx + s.w * (0.7 + w), -s.h * (0.44 - 0.04 * k));
  }
  cairo_stroke(cr);
}

void drawPufferSpines(cairo_t* cr, const Style& s, const Body& b) {
  setRgb(cr, darken(s.top, 0.25));
  // Thirteen spines on each side, from u = 0.135 to 0.795, which leaves the snout and the tail
  // root bare. They are painted before the body, so only the parts that stand out from it remain
  // visible.
  for (int i = 1; i < 14; ++i) {
    double u = 0.08 + i * 0.055;
    for (int side = 0; side < 2; ++side) {
      double x = b.x(u), y = side ? b.bottom(u) : b.top(u);
      double d = side ? 1 : -1;
      cairo_move_to(cr, x - 2.5, y);
      cairo_line_to(cr, x + 2, y + d * 9);
      cairo_line_to(cr, x + 2.5, y);
      cairo_close_path(cr);
    }
  }
  cairo_fill(cr);
}

// Layers the body from the inside out: base colour, stripes, band, spots, light and gills, all
// held within the outline, then the outline itself. The order matters, as each layer covers the
// ones before it.
void drawBody(cairo_t* cr, const Style& s, const Body& b, const Pose& pose) {
  double lw = std::max(1.2, s.w / 110.0);
  bodyPath(cr, b);
  // The height range is that of the posed body, so the shading moves with it; the stripes use the
  // same two values to reach past both edges.
  double top = *std::min_element(b.p.top.begin(), b.p.top.end());
  double bot = *std::max_element(b.p.bottom.begin(), b.p.bottom.end());
  cairo_pattern_t* g = cairo_pattern_create_linear(0, top, 0, bot);
  Rgb hi = lighten(s.top, 0.15);
  cairo_pattern_add_color_stop_rgb(g, 0, s.top.r, s.top.g, s.top.b);
  cairo_pattern_add_color_stop_rgb(g, s.shark ? 0.5 : 0.35, hi.r, hi.g, hi.b);
  // The extra stop squeezes a shark's change from back to belly colour into the span from 0.5 to
  // 0.62 and leaves everything below it plain. Other fish blend gradually down to the belly.
  if (s.shark) cairo_pattern_add_color_stop_rgb(g, 0.62, s.belly.r, s.belly.g, s.belly.b);
  cairo_pattern_add_color_stop_rgb(g, 1, s.belly.r, s.belly.g, s.belly.b);
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);

  cairo_save(cr);
  // The path kept by the fill above becomes the clip here, so every marking can be drawn too large
  // and is trimmed to the body.
  cairo_clip(cr);
  double len = s.tailBase - s.nose;
  for (const auto& st : s.stripes) {
    double x = b.x(st.u), w = st.width * len;
    cairo_new_path(cr);
    // Bands bow forward a little, following the body's roundness.
    double bow = w * 0.6 + len * 0.02;
    cairo_move_to(cr, x - w / 2, top - 4);
    cairo_curve_to(cr, x - w / 2 - bow, (top + bot) / 2, x - w / 2 - bow, (top + bot) / 2, x - w / 2, bot + 4);
    cairo_line_to(cr, x + w / 2, bot + 4);
    cairo_curve_to(cr, x + w / 2 - bow, (top + bot) / 2, x + w / 2 - bow, (top + bot) / 2, x + w / 2, top - 4);
    cairo_close_path(cr);
    setRgb(cr, st.colour, st.alpha);
    if (st.edge) {
      cairo_fill_preserve(cr);
      setRgb(cr, darken(s.top, 0.5), 0.8);
      cairo_set_line_width(cr, lw);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  }
  if (s.lateralBand) {
    cairo_new_path(cr);
    for (int i = 0; i <= 20; ++i) {
      double u = 0.15 + i * 0.04;
      // The band follows the body three quarters of the way down from the back to the middle line,
      // so it bends along with the swimming pose.
      double y = b.top(u) + (b.mid(u) - b.top(u)) * 0.75;
      if (i == 0)
        cairo_move_to(cr, b.x(u), y);
      else
        cairo_line_to(cr, b.x(u), y);
    }
    setRgb(cr, s.bandColour, 0.95);
    cairo_set_line_width(cr, (s.hUp + s.hDn) * 0.16);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  }
  if (s.spots > 0) {
    // The seed depends only on the type, so a fish has the same spots in each frame and they do
    // not flicker as it moves.
    Rng rng(1000 + s.type);
    setRgb(cr, s.spotColour, 0.85);
    // Four candidates are generated for each spot that is kept: 14 spots take 56 rounds. The limit
    // of 400 rounds therefore allows at most 100 spots.
    for (int i = 0; i < s.spots * 4 && i < 400; ++i) {
      double u = rng.range(0.2, 0.95);
      double y = rng.range(0, 1);
      double x = b.x(u), yy = b.top(u) + (b.bottom(u) - b.top(u)) * (0.1 + 0.7 * y);
      double r = s.spotSize * rng.range(0.7, 1.2);
      if (i % 4 != 0) continue;  // sparse, but drawn from the same sequence every build
      // Without a new sub-path, cairo would join each circle to the previous one with a line, and
      // the fill would show the slivers between them.
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, yy, r, 0, 2 * M_PI);
    }
    cairo_fill(cr);
  }
  // Soft light from above, darker flank below.
  double hx = b.x(0.32), hy = top + (bot - top) * 0.3;
  cairo_pattern_t* light = cairo_pattern_create_radial(hx, hy, 1, hx, hy, len * 0.45);
  cairo_pattern_add_color_stop_rgba(light, 0, 1, 1, 1, 0.38);
  cairo_pattern_add_color_stop_rgba(light, 1, 1, 1, 1, 0);
  cairo_set_source(cr, light);
  // Painting covers everything inside the clip. Beyond its outer circle the gradient goes on with
  // its last stop, which is fully transparent, so the rest of the body is unchanged.
  cairo_paint(cr);
  cairo_pattern_destroy(light);
  // Gill arc behind the head.
  if (!s.shrimp) {
    double gx = b.x(s.shark ? 0.22 : 0.27);
    setRgb(cr, darken(s.top, 0.5), 0.35);
    cairo_set_line_width(cr, lw);
    int slits = s.shark ? 4 : 1;
    for (int k = 0; k < slits; ++k) {
      double x = gx + k * len * 0.025;
      double ty = b.top(0.27) + (bot - top) * (s.shark ? 0.3 : 0.18), by = b.bottom(0.27) - (bot - top) * 0.18;
      cairo_move_to(cr, x, ty);
      cairo_curve_to(cr, x + len * 0.05, (ty + by) / 2, x + len * 0.05, (ty + by) / 2, x, by);
    }
    cairo_stroke(cr);
  }
  // The clip has to go before the outline is stroked, or the outer half of the line's width would
  // be cut away.
  cairo_restore(cr);

  bodyPath(cr, b);
  setRgb(cr, darken(s.top, 0.55));
  cairo_set_line_width(cr, lw);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  (void)pose;
}

}  // namespace

// Paints one frame from back to front: far fin, other fins and tail, limbs or spines, body, mouth,
// eye and near fin. Moving a call changes what covers what, and the fins and tail count on the
// body to hide their roots. The origin is moved to the picture's centre, which is what the
// coordinates in style() refer to.
void drawFish(cairo_t* cr, const Style& s, const Pose& pose) {
  Body b = posed(s, pose);
  cairo_save(cr);
  cairo_translate(cr, s.w / 2.0, s.h / 2.0);
  // A turn of 1 shows the fish as drawn, facing left, and -1 mirrors it to face right.
  double sx = pose.turn;
  // Edge-on, the fish still shows its thickness.
  if (std::fabs(sx) < 0.14) sx = sx < 0 ? -0.14 : 0.14;
  cairo_scale(cr, sx, 1);
  // A turned fish leans into the turn a little.
  double facing = pose.turn;
  // The height shrinks by 6 percent when the fish is edge-on and is back to full size once it has
  // turned round completely.
  if (facing < 0.999) cairo_scale(cr, 1, 1 - 0.06 * (1 - std::fabs(facing)));

  drawPectoral(cr, s, b, pose, s.finAlpha * 0.55);  // far-side fin, seen through the water
  drawFin(cr, s, b, s.dorsal, true, pose);
  drawFin(cr, s, b, s.anal, false, pose);
  drawFin(cr, s, b, s.pelvic, false, pose);
  drawTail(cr, s, b, pose);
  if (s.shrimp) drawShrimpLimbs(cr, s, b, pose);
  if (s.puffer) drawPufferSpines(cr, s, b);
  drawBody(cr, s, b, pose);
  drawMouth(cr, s, b, pose);
  drawEye(cr, s, b);
  if (!s.shrimp) drawPectoral(cr, s, b, pose, 0.8);
  cairo_restore(cr);
}

namespace {

// Convex hull by sweeping the sorted points from left to right and back again. Takes its argument
// by value because it sorts it, and needs at least one point.
std::vector<Point> hull(std::vector<Point> pts) {
  std::sort(pts.begin(), pts.end(),
            [](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // The two sweeps together can briefly hold up to twice as many points as were given, so the
  // buffer is sized for that and cut down at the end.
  std::vector<Point> h(2 * pts.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 1e-6) --k;
    h[k++] = pts[i];
  }
  // The return sweep starts at the last point but one, since the last is already in place. t marks
  // where the first sweep ended, so that removing points here cannot eat into it.
  for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 1e-6) --k;
    h[k++] = pts[i];
  }
  // The return sweep ends on the starting point, which is already first in the list, so this
  // second copy is dropped.
  h.resize(k > 1 ? k - 1 : k);
  return h;
}

// Rounds to the nearest half unit, not to a whole one: 3.3 becomes 3.5 and 3.2 becomes 3.
double round1(double v) { return std::round(v * 2) / 2; }

}  // namespace

// Gives the fish's shape as convex polygons: the given ones for types 1 and 2, else three pieces
// cut from the resting body. Fins and tail are not included, and the polygons do not move with the
// pose.
std::vector<Fixture> outline(int type) {
  if (type == 1 || type == 2) return givenOutline(type);
  Style s = style(type);
  Profile p = profile(s);
  Body b{p};
  // Takes four positions along the back and the same four along the belly in reverse, so a piece
  // has at most eight points, fewer when the hull drops some. The inset pulls both sides inwards,
  // which keeps the polygon slightly slimmer than the drawing.
  auto piece = [&](const char* id, std::vector<double> us, double inset) {
    std::vector<Point> pts;
    for (double u : us) pts.push_back({b.x(u), b.top(u) + inset});
    for (auto it = us.rbegin(); it != us.rend(); ++it) pts.push_back({b.x(*it), b.bottom(*it) - inset});
    // Round to half units, then take the hull again so rounding cannot dent it.
    for (auto& q : pts) q = {round1(q.x), round1(q.y)};
    return Fixture{id, hull(pts)};
  };
  // Neighbouring pieces overlap, from 0.17 to 0.21 and from 0.58 to 0.62, so no gap opens between
  // them along the body.
  std::vector<Fixture> f = {
      piece("1", {0.0, 0.07, 0.14, 0.21}, 1),
      piece("2", {0.17, 0.32, 0.47, 0.62}, 1),
      piece("2", {0.58, 0.72, 0.86, 1.0}, 2),
  };
  // The shark is drawn facing left but saved facing right, so its polygons are mirrored about the
  // picture's centre to match.
  if (type == 10)
    for (auto& fx : f)
      for (auto& q : fx.points) q.x = -q.x;
  return f;
}

Cycles cycles(int type) {
  static const Cycles table[17] = {
      {27, 1, 15, 16, 20, 21, 27}, {21, 1, 11, 12, 15, 16, 21}, {24, 1, 15, 16, 19, 20, 24},
      {26, 1, 15, 16, 20, 21, 26}, {26, 1, 15, 16, 26, 1, 1},   {26, 1, 15, 16, 26, 1, 1},
      {24, 1, 14, 15, 19, 20, 24}, {24, 2, 15, 16, 19, 20, 24}, {24, 1, 13, 14, 18, 19, 24},
      {13, 1, 8, 0, 0, 9, 13},     {16, 1, 16, 0, 0, 0, 0},     {20, 1, 20, 0, 0, 0, 0},
      {20, 1, 20, 0, 0, 0, 0},     {24, 1, 13, 14, 18, 19, 24}, {22, 1, 14, 15, 18, 19, 22},
      {21, 1, 16, 17, 21, 1, 1},   {17, 1, 13, 14, 17, 1, 1},
  };
  // Types below 1 use the first row and types above 17 the last, so the lookup stays inside the
  // table.
  return table[std::clamp(type, 1, 17) - 1];
}

// Turns a frame number, counted as in the cycle table, into a pose. The ranges are tested in the
// order swim, slew, eat, and the first match wins. A start of zero, or an eating range of a single
// frame, means that the type has no such cycle; a frame outside all ranges gets the default pose.
Pose poseOf(int type, int frame) {
  Cycles c = cycles(type);
  Pose p;
  if (frame >= c.swimA && frame <= c.swimB) {
    int n = c.swimB - c.swimA + 1;
    // Dividing by n rather than n - 1 leaves the last frame one step short of a full beat. With 15
    // frames the steps are 24 degrees and the last is at 336, so the loop runs on without showing
    // the same pose twice.
    p.phase = 2 * M_PI * (frame - c.swimA) / n;
  } else if (c.slewA && frame >= c.slewA && frame <= c.slewB) {
    int n = c.slewB - c.slewA + 1;
    double t = static_cast<double>(frame - c.slewA + 1) / n;  // the last frame is fully turned round
    // The cosine makes the turn slow at its ends and quick in the middle. Over five frames it
    // gives about 0.81, 0.31, -0.31, -0.81 and -1.
    p.turn = std::cos(M_PI * t);
    p.swim = 0.4;
    p.phase = 2 * M_PI * t;
  } else if (c.eatA && c.eatB > c.eatA && frame >= c.eatA && frame <= c.eatB) {
    int n = c.eatB - c.eatA + 1;
    // The mouth opens and closes once. With seven frames it starts at 0.38, is fully open in the
    // fourth and is back at 0.38 in the last; the + 1 on both sides avoids spending frames on a
    // closed mouth.
    p.mouth = std::sin(M_PI * (frame - c.eatA + 1) / (n + 1));
    p.swim = 0.5;
    p.phase = 2 * M_PI * (frame - c.eatA) / n;
  }
  return p;
}

}  // namespace fishart
