// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Collision outlines of the fish types: convex polygons marked mouth ("1") or body ("2").
// A fish eats another when its mouth touches the other's body, so every actor asks which
// fixture of each side touched.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game::shape {

struct Filter {
  int categoryBits = 1;
  int maskBits = 65535;
  int groupIndex = 0;
};

struct Fixture {
  std::string pe_fixture_id;  // "1" mouth and head, "2" body
  double density = 0;
  double friction = 0;
  double bounce = 0;
  bool isSensor = true;
  Filter filter;
  std::vector<double> shape;     // x, y, x, y, ... around the image centre, facing left
  std::optional<double> radius;  // a circle in place of the polygon
};

// Outlines by physics name ("img_fish1" ... "img_fish17").
class OutlineSet {
 public:
  // The fixtures of a fish type in order: fixture i (1-based) is the body element that
  // collision events report as i. Empty for an unknown name.
  const std::vector<Fixture>& get(std::string_view physicName) const;
  // The pe_fixture_id of fixture `index` (1-based); nullopt when there is none.
  std::optional<std::string> getFixtureId(std::string_view physicName, int index) const;
  bool has(std::string_view physicName) const;

  std::map<std::string, std::vector<Fixture>, std::less<>> data;
};

// A fresh scaled copy of every outline: x coordinates times `second`, y coordinates and
// radii times `first` (an absent factor is 1). Callers pass the fish's scale as both and
// negate `second` when the image is mirrored. The stored outlines never change.
OutlineSet physicsData(std::optional<double> first = std::nullopt, std::optional<double> second = std::nullopt);

// The stored, unscaled outlines (loaded on first use).
const OutlineSet& stored();

// Where the generated outlines and fish images are looked for: <dir>/data/shape.json and
// <dir>/images/. Resets what was loaded, so the next use reads again.
void setResourceDir(const std::string& dir);

// Reads outlines from JSON of the form {"img_fish3": [ {fixture}, ... ], ...} into the
// stored set; an outline that is not sound (no fixtures, a polygon of fewer than 3 or more
// than 8 points, an odd count, a bad id) is skipped with a log line. The outlines of types
// 1 and 2 are built in and kept. Returns how many outlines were taken.
int loadOutlines(const nlohmann::json& doc);

// The outline used for a type that has no generated one: a head box and a body box from the
// size of its first frame image (mouth on the left, or on the right for type 10, which is
// drawn facing right).
std::vector<Fixture> rectangleOutline(int type, double imageWidth, double imageHeight);

}  // namespace game::shape
