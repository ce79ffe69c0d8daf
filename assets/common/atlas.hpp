// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Atlas pages: the frames of one set (a fish type's swim, the bubble's burst) packed onto
// shared pictures, so the game draws a school of one kind from one texture. Each frame is
// trimmed to its ink; the table keeps its full size and where the ink sits inside it.
//
// atlas/NAME.json:
//   { "pages": [ {"file": "atlas/NAME-1.png", "width": 1024, "height": 412}, ... ],
//     "frames": { "images/img_fish3_1.png": {"page": 0, "x": 2, "y": 2, "w": 180, "h": 96,
//                                            "ox": 14, "oy": 12, "width": 210, "height": 120}, ... } }
// x, y, w, h: the ink's box on the page; ox, oy: where that box sits in the frame; width,
// height: the frame's full size. All in the pictures' units: the twice-size page
// (atlas/NAME-1@2x.png) has every number doubled.
#include <cairo.h>

#include <string>
#include <vector>

namespace assetgen {

struct AtlasFrame {
  std::string path;                 // the frame's name, as the game asks for it
  int width = 0, height = 0;        // its full size
  cairo_surface_t* small = nullptr; // drawn at its size
  cairo_surface_t* big = nullptr;   // drawn at twice its size
};

// Writes atlas/NAME.json and its pages at both sizes under out. name is "atlas/NAME".
bool writeAtlas(const std::string& out, const std::string& name, const std::vector<AtlasFrame>& frames);

}  // namespace assetgen
