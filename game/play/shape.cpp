// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/shape.h"

#include <cmath>
#include <fstream>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/files.h"

namespace game::shape {

namespace {

// Builds and hands out the collision outlines of the fish types, kept in one shared store. On
// first use the store takes the two hand-drawn outlines, then those that pass the checks in the
// JSON file, and fills the types still lacking one with boxes sized from their first image.
// Callers read the stored set or take a scaled copy from physicsData, which leaves the store
// alone. Setting the resource folder marks the store as not loaded, so the next use builds it
// again.
constexpr int kTypes = 17;
// Frame size assumed for a type whose image cannot be read either.
constexpr double kDefaultImageW = 200, kDefaultImageH = 120;

// Sets just the id and the points; the struct defaults make the piece a sensor with zero density,
// friction and bounce.
Fixture polygon(const char* id, std::vector<double> points) {
  Fixture f;
  f.pe_fixture_id = id;
  f.shape = std::move(points);
  return f;
}

// The two outlines drawn by hand; every other type comes from the generated data.
std::vector<Fixture> fish1() {
  // Order matters, because getFixtureId looks pieces up by position: here 1 to 3 are mouth and 4
  // to 5 are body. Reordering them would change which piece a touch is reported on.
  return {
      polygon("1", {-73, 41, -93, 17, -94, -2, -87, -18, -75, -29, -34, 4, -39, 29, -52, 45}),
      polygon("1", {-41, -20, -34, 4, -75, -29, -50, -34}),
      polygon("1", {-93, 17, -73, 41, -86, 32}),
      polygon("2", {20, 37, -9, 51, -46, 48, -72, -23, -44, -37, -6, -37, 25, -21, 66, 10}),
      polygon("2", {-46, 48, -67, 37, -84, 21, -87, 0, -72, -23}),
  };
}

std::vector<Fixture> fish2() {
  return {
      polygon("1", {-84, 33.5, -107, -5.5, -100, -26.5, -71, -42.5, -36, -29.5, -32, -2.5, -36, 22.5, -46, 38.5}),
      polygon("1", {-36, -29.5, -71, -42.5, -46, -40.5}),
      polygon("1", {-71, -42.5, -100, -26.5, -88, -38.5}),
      polygon("1", {-84, 33.5, -95, 26.5, -105, 13.5, -107, -5.5}),
      polygon("2", {-45, -40.5, -1, -37.5, 56, -11.5, 56, 6.5, -45, 38.5, -99, 1.5, -91, -24.5, -75, -39.5}),
      polygon("2", {-99, 1.5, -45, 38.5, -75, 30.5, -91, 18.5}),
  };
}

struct Store {
  OutlineSet set;
  bool loaded = false;
  // A folder set by setResourceDir; while it is empty the engine's own folder is used.
  std::optional<std::string> resourceDir;
};

Store& store() {
  static Store s;
  return s;
}

std::string resourceDir() {
  Store& s = store();
  if (s.resourceDir) return *s.resourceDir;
  return engine::rt().files().resourceDir();
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return data;
}

// Width and height from a PNG's header, or nullopt when it is not a PNG.
std::optional<std::pair<double, double>> pngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The 24 bytes cover the 8-byte signature, the first chunk's length and type, then width at
  // offset 16 and height at offset 20.
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i)
    if (h[i] != sig[i]) return std::nullopt;
  if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return std::nullopt;
  auto be = [&](int at) {
    // PNG stores numbers with the high byte first: 0, 0, 1, 44 reads as 300. Widening before the
    // shift keeps a high byte of 128 or more out of the sign bit of an int.
    return (uint32_t(h[at]) << 24) | (uint32_t(h[at + 1]) << 16) | (uint32_t(h[at + 2]) << 8) | uint32_t(h[at + 3]);
  };
  const uint32_t w = be(16), ht = be(20);
  if (w == 0 || ht == 0 || w > 100000 || ht > 100000) return std::nullopt;
  return std::make_pair(double(w), double(ht));
}

// True means the key was absent or held a finite number; out is written only in the second case,
// so the caller's default survives a failure too.
bool number(const nlohmann::json& j, const char* key, double& out) {
  auto it = j.find(key);
  if (it == j.end()) return true;  // absent: keep the default
  if (!it->is_number()) return false;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

bool integer(const nlohmann::json& j, const char* key, int& out) {
  double v = out;
  if (!number(j, key, v)) return false;
  // Checked before the cast, since converting a double outside int's range is undefined. A
  // fraction is cut off: 2.7 becomes 2.
  if (v < -2147483648.0 || v > 2147483647.0) return false;
  out = static_cast<int>(v);
  return true;
}

std::optional<Fixture> parseFixture(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  Fixture f;
  auto id = j.find("pe_fixture_id");
  if (id == j.end()) return std::nullopt;
  if (id->is_string()) {
    f.pe_fixture_id = id->get<std::string>();
  } else if (id->is_number_integer()) {
    // The id may be written as 1 or "1"; both end up as the same string for the eat tests to
    // compare.
    f.pe_fixture_id = std::to_string(id->get<long long>());
  } else {
    return std::nullopt;
  }
  if (f.pe_fixture_id != "1" && f.pe_fixture_id != "2") return std::nullopt;
  if (!number(j, "density", f.density) || !number(j, "friction", f.friction) || !number(j, "bounce", f.bounce)) {
    return std::nullopt;
  }
  if (auto s = j.find("isSensor"); s != j.end()) {
    if (!s->is_boolean()) return std::nullopt;
    f.isSensor = s->get<bool>();
  }
  if (auto fl = j.find("filter"); fl != j.end()) {
    if (!fl->is_object() || !integer(*fl, "categoryBits", f.filter.categoryBits) ||
        !integer(*fl, "maskBits", f.filter.maskBits) || !integer(*fl, "groupIndex", f.filter.groupIndex)) {
      return std::nullopt;
    }
  }
  auto shape = j.find("shape");
  auto radius = j.find("radius");
  // When a fixture has both a shape and a radius, the shape is used and the radius is not read.
  if (shape != j.end()) {
    if (!shape->is_array()) return std::nullopt;
    for (const auto& v : *shape) {
      if (!v.is_number() || !std::isfinite(v.get<double>())) return std::nullopt;
      f.shape.push_back(v.get<double>());
    }
    // Six to sixteen numbers are three to eight points: 6 passes as a triangle, while 7 is odd and
    // 18 is nine points.
    if (f.shape.size() % 2 != 0 || f.shape.size() < 6 || f.shape.size() > 16) return std::nullopt;
  } else if (radius != j.end()) {
    if (!radius->is_number()) return std::nullopt;
    const double r = radius->get<double>();
    if (!std::isfinite(r) || r <= 0) return std::nullopt;
    f.radius = r;
  } else {
    return std::nullopt;
  }
  return f;
}

void ensureLoaded() {
  Store& s = store();
  if (s.loaded) return;
  // Set before reading, so a missing or unreadable file is tried once and not on each later call.
  s.loaded = true;
  // Drops what an earlier resource folder supplied, so its outlines cannot linger beside the new
  // ones.
  s.set.data.clear();
  s.set.data["img_fish1"] = fish1();
  s.set.data["img_fish2"] = fish2();

  const std::string dir = resourceDir();
  const std::string path = dir + "/data/shapes.json";
  if (auto text = readFile(path)) {
    auto doc = engine::parseJson(*text);
    if (doc.is_discarded()) {
      engine::log("shape: " + path + " is not JSON; fish use box outlines");
    } else {
      loadOutlines(doc);
    }
  } else {
    engine::log("shape: " + path + " file not found; fish use box outlines");
  }
  for (int type = 3; type <= kTypes; ++type) {
    const std::string name = "img_fish" + std::to_string(type);
    // Outlines taken from the JSON are kept; a box is made just for the names still missing.
    if (s.set.data.count(name)) continue;
    auto size = pngSize(dir + "/images/" + name + "_1.png");
    s.set.data[name] =
        rectangleOutline(type, size ? size->first : kDefaultImageW, size ? size->second : kDefaultImageH);
  }
}

}  // namespace

const std::vector<Fixture>& OutlineSet::get(std::string_view physicName) const {
  // A shared empty list lets get() return a reference for unknown names as well. A reference to a
  // found list lasts only as long as the set it came from.
  static const std::vector<Fixture> none;
  auto it = data.find(physicName);
  return it == data.end() ? none : it->second;
}

std::optional<std::string> OutlineSet::getFixtureId(std::string_view physicName, int index) const {
  const auto& fixtures = get(physicName);
  // For img_fish1, with five fixtures, index 4 gives "2", while 0 and 6 give nullopt.
  if (index < 1 || index > static_cast<int>(fixtures.size())) return std::nullopt;
  return fixtures[static_cast<size_t>(index - 1)].pe_fixture_id;
}

bool OutlineSet::has(std::string_view physicName) const { return data.find(physicName) != data.end(); }

OutlineSet physicsData(std::optional<double> first, std::optional<double> second) {
  const double fy = first.value_or(1);
  const double fx = second.value_or(1);
  OutlineSet out = stored();
  for (auto& [name, fixtures] : out.data) {
    for (auto& f : fixtures) {
      // 1-based odd positions are x, even positions are y
      for (size_t i = 0; i < f.shape.size(); ++i) f.shape[i] *= (i % 2 == 0) ? fx : fy;
      // The radius takes the y factor because the x factor is negative for a mirrored fish, which
      // would make the radius negative.
      if (f.radius) *f.radius *= fy;
    }
  }
  return out;
}

const OutlineSet& stored() {
  ensureLoaded();
  return store().set;
}

void setResourceDir(const std::string& dir) {
  Store& s = store();
  s.resourceDir = dir;
  s.loaded = false;
}

int loadOutlines(const nlohmann::json& docIn) {
  const nlohmann::json* doc = &docIn;
  // The outlines may sit at the top level or inside a "data" object; both forms are read alike.
  if (auto d = docIn.find("data"); docIn.is_object() && d != docIn.end() && d->is_object()) doc = &*d;
  if (!doc->is_object()) {
    engine::log("shape: outline data is not an object");
    return 0;
  }
  Store& s = store();
  s.loaded = true;  // what is read here is kept even before the first use
  // The drawn outlines are added here too, because marking the store as loaded makes ensureLoaded
  // skip its own step for them.
  if (!s.set.has("img_fish1")) s.set.data["img_fish1"] = fish1();
  if (!s.set.has("img_fish2")) s.set.data["img_fish2"] = fish2();
  int taken = 0;
  for (const auto& [name, list] : doc->items()) {
    if (name == "img_fish1" || name == "img_fish2") continue;  // the drawn ones stay
    if (!list.is_array() || list.empty()) {
      engine::log("shape: outline " + name + " has no fixtures; skipped");
      continue;
    }
    std::vector<Fixture> fixtures;
    bool ok = true;
    for (const auto& fj : list) {
      auto f = parseFixture(fj);
      if (!f) {
        // One bad fixture rejects the whole outline: leaving it out alone would shift the
        // positions that fixture lookups rely on.
        ok = false;
        break;
      }
      fixtures.push_back(std::move(*f));
    }
    if (!ok) {
      engine::log("shape: outline " + name + " has a fixture that is not sound; skipped");
      continue;
    }
    // Replaces any outline already held under this name; a rejected one leaves the earlier outline
    // in place.
    s.set.data[name] = std::move(fixtures);
    ++taken;
  }
  return taken;
}

std::vector<Fixture> rectangleOutline(int type, double w, double h) {
  // Written as a negated test so that NaN is caught along with zero and negative sizes; both sides
  // are then replaced together.
  if (!(w > 0) || !(h > 0)) {
    w = kDefaultImageW;
    h = kDefaultImageH;
  }
  // Facing left: the head is the left quarter, the body the rest, both a little inside
  // the picture's edges.
  const double s = type == 10 ? -1 : 1;  // type 10 is drawn facing right
  auto box = [&](double x1, double x2, double halfH) {
    return std::vector<double>{s * x1, -halfH, s * x2, -halfH, s * x2, halfH, s * x1, halfH};
  };
  Fixture mouth, body;
  mouth.pe_fixture_id = "1";
  // For a 200 by 120 image the mouth spans x -96 to -50 and y -30 to 30, and the body x -80 to 90
  // and y -42 to 42. The two overlap from -80 to -50; for type 10 the x values change sign.
  mouth.shape = box(-0.48 * w, -0.25 * w, 0.25 * h);
  body.pe_fixture_id = "2";
  body.shape = box(-0.40 * w, 0.45 * w, 0.35 * h);
  return {mouth, body};
}

}  // namespace game::shape
