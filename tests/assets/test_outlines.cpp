// SPDX-License-Identifier: GPL-3.0-or-later
// Collision outlines in data/shapes.json against the fish pictures they belong to.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "asset_files.hpp"

namespace {

// Compares the collision polygons in the JSON with the alpha channel of the decoded pictures. The
// first two tests look at the data alone: kinds, flags, point counts, convexity and a few fixed
// values. The last one walks over each picture's pixels, asks inside() and opaque() about the same
// point, and judges the outline by the two overlap ratios. Both sides use pixels measured from the
// picture's centre.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> alpha;
  bool opaque(double x, double y) const {  // x, y around the centre
    // Floor, not a plain cast: with w = 4, x = -2.5 gives -0.5, which a cast would turn into
    // column 0 instead of a rejected -1.
    int px = static_cast<int>(std::floor(x + w / 2.0)), py = static_cast<int>(std::floor(y + h / 2.0));
    return px >= 0 && py >= 0 && px < w && py < h && alpha[static_cast<std::size_t>(py) * w + px] > 128;
  }
};

Image load(const std::string& path) {
  Image img;
  SDL_Surface* s = IMG_Load(path.c_str());
  // The width stays 0, which is how the caller learns that loading failed.
  if (!s) return img;
  // RGBA32 fixes the byte order, so alpha is byte 3 of each pixel. Rows are pitch bytes apart,
  // which may be more than 4 * w.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  img.w = c->w;
  img.h = c->h;
  for (int y = 0; y < c->h; ++y)
    for (int x = 0; x < c->w; ++x)
      img.alpha.push_back(static_cast<unsigned char*>(c->pixels)[y * c->pitch + x * 4 + 3]);
  SDL_FreeSurface(c);
  return img;
}

using Poly = std::vector<std::pair<double, double>>;

// Even-odd rule: a ray towards larger x flips the answer at each edge it crosses. j trails i and
// starts at the last point, so the closing edge counts too.
bool inside(const Poly& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    auto [xi, yi] = p[i];
    auto [xj, yj] = p[j];
    // The first test skips level edges, so the division never meets a zero. For the edge
    // (0,0)-(4,4) and the point (1,2) the crossing is at x = 2; 1 < 2, so it flips.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Each corner must turn the same way; either winding passes.
bool convex(const Poly& p) {
  int sign = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    auto [ax, ay] = p[i];
    auto [bx, by] = p[(i + 1) % p.size()];
    auto [cx, cy] = p[(i + 2) % p.size()];
    double z = (bx - ax) * (cy - by) - (by - ay) * (cx - bx);
    // Points in a straight line have no turn direction, and rounding could give them either sign.
    if (std::fabs(z) < 1e-9) continue;
    int s = z > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return true;
}

const nlohmann::json& shapes() {
  // Parsed once for all tests. With exceptions off, bad JSON gives a discarded value, so the check
  // for "data" fails instead of throwing.
  static const nlohmann::json doc = nlohmann::json::parse(
      assettest::readFile(std::string(REEFBITE_RESOURCE_DIR) + "/data/shapes.json"), nullptr, false);
  return doc;
}

}  // namespace

TEST(Outlines, EveryTypeHasConvexMouthAndBodyPieces) {
  ASSERT_TRUE(shapes().contains("data"));
  for (int type = 1; type <= 17; ++type) {
    SCOPED_TRACE("img_fish" + std::to_string(type));
    const auto& list = shapes()["data"]["img_fish" + std::to_string(type)];
    ASSERT_TRUE(list.is_array() && !list.empty());
    bool mouth = false, body = false;
    for (const auto& f : list) {
      std::string id = f["pe_fixture_id"];
      mouth |= id == "1";
      body |= id == "2";
      EXPECT_TRUE(id == "1" || id == "2");
      EXPECT_EQ(f["isSensor"], true);
      EXPECT_EQ(f["filter"]["maskBits"], 65535);
      const auto& s = f["shape"];
      // Flat x, y pairs: 6 to 16 numbers are 3 to 8 points.
      ASSERT_TRUE(s.is_array() && s.size() % 2 == 0 && s.size() >= 6 && s.size() <= 16) << s.dump();
      Poly p;
      for (std::size_t i = 0; i < s.size(); i += 2) p.push_back({s[i].get<double>(), s[i + 1].get<double>()});
      EXPECT_TRUE(convex(p)) << s.dump();
    }
    EXPECT_TRUE(mouth && body);
  }
}

TEST(Outlines, FirstTwoTypesAreTheGivenOnes) {
  const auto& one = shapes()["data"]["img_fish1"];
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[0]["shape"][0], -73);
  EXPECT_EQ(one[0]["shape"][1], 41);
  EXPECT_EQ(one[3]["pe_fixture_id"], "2");
  const auto& two = shapes()["data"]["img_fish2"];
  ASSERT_EQ(two.size(), 6u);
  EXPECT_DOUBLE_EQ(two[0]["shape"][1].get<double>(), 33.5);
}

// Each outline lies inside its picture, on the drawn fish, and covers most of its body;
// the mouth pieces sit at the head end.
TEST(Outlines, FitTheDrawnFish) {
  for (int type = 1; type <= 17; ++type) {
    SCOPED_TRACE("img_fish" + std::to_string(type));
    Image img = load(std::string(REEFBITE_RESOURCE_DIR) + "/images/img_fish" + std::to_string(type) + "_1.png");
    ASSERT_GT(img.w, 0);
    std::vector<Poly> polys;
    double mouthX = 0, bodyX = 0;
    int mouthN = 0, bodyN = 0;
    for (const auto& f : shapes()["data"]["img_fish" + std::to_string(type)]) {
      Poly p;
      const auto& s = f["shape"];
      for (std::size_t i = 0; i < s.size(); i += 2) {
        double x = s[i], y = s[i + 1];
        EXPECT_LE(std::fabs(x), img.w / 2.0) << "outside the picture";
        EXPECT_LE(std::fabs(y), img.h / 2.0) << "outside the picture";
        p.push_back({x, y});
        (f["pe_fixture_id"] == "1" ? mouthX : bodyX) += x;
        (f["pe_fixture_id"] == "1" ? mouthN : bodyN) += 1;
      }
      polys.push_back(p);
    }
    // Mean over corners, not area. A kind with no corners gives NaN, and the comparison below then
    // fails.
    mouthX /= mouthN;
    bodyX /= bodyN;
    if (type == 10)
      EXPECT_GT(mouthX, bodyX) << "the shark's picture faces right";
    else
      EXPECT_LT(mouthX, bodyX) << "the head is on the left";
    int inOutline = 0, inOutlineOpaque = 0, opaque = 0, opaqueCovered = 0;
    // Samples pixel centres: a width of 4 gives x = -1.5, -0.5, 0.5, 1.5, which opaque() maps to
    // columns 0 to 3.
    for (double y = -img.h / 2.0 + 0.5; y < img.h / 2.0; y += 1)
      for (double x = -img.w / 2.0 + 0.5; x < img.w / 2.0; x += 1) {
        bool covered = false;
        // Pieces may overlap; a pixel under several still counts once.
        for (const auto& p : polys) covered = covered || inside(p, x, y);
        bool o = img.opaque(x, y);
        inOutline += covered;
        inOutlineOpaque += covered && o;
        opaque += o;
        opaqueCovered += o && covered;
      }
    ASSERT_GT(inOutline, 0);
    // Both ratios are needed: a tiny outline could pass this one, and an oversized one the next.
    // With 1000 covered pixels, 950 of them opaque, and 2000 opaque in all, they are 0.95 and
    // 0.475.
    EXPECT_GT(static_cast<double>(inOutlineOpaque) / inOutline, 0.9) << "outline spills off the fish";
    // Tail, fins and feelers are drawn but not eaten; the body itself is most of the picture.
    // Angel fish trail long fins, shrimps long feelers and legs.
    bool finny = (type >= 11 && type <= 13) || type == 5 || type == 6;
    EXPECT_GT(static_cast<double>(opaqueCovered) / opaque, finny ? 0.35 : 0.45) << "outline misses much of the fish";
  }
}
