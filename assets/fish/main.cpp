// SPDX-License-Identifier: GPL-3.0-or-later
// Fish frames, still pictures and the collision outlines of every type.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "assets/common/gen.hpp"
#include "assets/fish/fish.hpp"

using namespace assetgen;

namespace {

// Type 10 is stored facing right: drawn facing left, then turned round. The still picture
// is the rest pose made small for the level report's rows.
bool saveFish(int type, const fishart::Pose& pose, const std::string& out, int w = 0, int h = 0) {
  fishart::Style s = fishart::style(type);
  Canvas c(w > 0 ? w : s.w, h > 0 ? h : s.h);
  if (w > 0) {
    // Fits the whole fish into w by h without stretching: the smaller ratio wins and the spare
    // room is split evenly. A 200x100 style in a 50x50 picture gets k = 0.25, is drawn 50x25 and
    // starts 12.5 down.
    double k = std::min(static_cast<double>(w) / s.w, static_cast<double>(h) / s.h);
    cairo_translate(c.cr(), (w - s.w * k) / 2, (h - s.h * k) / 2);
    cairo_scale(c.cr(), k, k);
  }
  if (type == 10) {
    // Cairo applies the latest transform first, so x becomes s.w - x in the style's own units
    // before any fitting; hence the shift is s.w, not w.
    cairo_translate(c.cr(), s.w, 0);
    cairo_scale(c.cr(), -1, 1);
  }
  fishart::drawFish(c.cr(), s, pose);
  return savePng(c.surface(), out);
}

bool saveShapes(const std::string& out) {
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  for (int type = 1; type <= 17; ++type) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& f : fishart::outline(type)) {
      nlohmann::ordered_json shape = nlohmann::ordered_json::array();
      // Points are flattened to x0, y0, x1, y1 and so on, so a triangle gives six numbers.
      for (const auto& p : f.points) {
        shape.push_back(p.x);
        shape.push_back(p.y);
      }
      list.push_back({{"pe_fixture_id", f.id},
                      {"density", 0},
                      {"friction", 0},
                      {"bounce", 0},
                      {"isSensor", true},
                      {"filter", {{"categoryBits", 1}, {"maskBits", 65535}, {"groupIndex", 0}}},
                      {"shape", shape}});
    }
    data["img_fish" + std::to_string(type)] = list;
  }
  nlohmann::ordered_json doc;
  doc["data"] = data;
  return saveText(out, doc.dump(1) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  return runJob(argc, argv, [](const Entry& e, const std::string& out) {
    std::vector<int> n;
    if (e.path == "data/shapes.json") return saveShapes(out);
    // n[0] is the type and n[1] the frame; with no size passed, the picture keeps the style's own
    // w and h.
    if (matchNumbers(e.path, "images/img_fish#_#.png", &n)) return saveFish(n[0], fishart::poseOf(n[0], n[1]), out);
    if (matchNumbers(e.path, "images/img_fish#.png", &n))
      return saveFish(n[0], fishart::Pose{}, out, e.width, e.height);
    // A path that fits no pattern gives the same false as a failed save.
    return false;
  });
}
