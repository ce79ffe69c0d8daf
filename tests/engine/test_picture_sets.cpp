// SPDX-License-Identifier: GPL-3.0-or-later
// Picture sets and atlases: which file a picture comes from at each density, frames drawn
// from an atlas page, and atlas tables that do not hold together are left alone.
#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

void writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

class PictureSets : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = tempDir("picture_sets");
    std::filesystem::create_directories(dir + "/images");
    std::filesystem::create_directories(dir + "/atlas");
    writePng(dir + "/images/a.png", 10, 6, 255, 0, 0);
    writePng(dir + "/images/a@2x.png", 20, 12, 0, 255, 0);
    writePng(dir + "/images/b.png", 8, 8, 0, 0, 255);  // no twice-size form
    writePng(dir + "/atlas/set-1.png", 16, 16, 255, 255, 0);
    writePng(dir + "/atlas/set-1@2x.png", 32, 32, 255, 0, 255);
    writeText(dir + "/atlas/set.json", R"({"pages": [{"file": "atlas/set-1.png", "width": 16, "height": 16}],
      "frames": {"images/f1.png": {"page": 0, "x": 2, "y": 3, "w": 4, "h": 5, "ox": 1, "oy": 1, "width": 8, "height": 7}}})");
    rt().files().setResourceDir(dir);
  }
  Picture pic(const std::string& path) {
    auto p = rt().display().textures().picture(path);
    EXPECT_TRUE(p) << path;
    return p.value_or(Picture{});
  }
  std::string dir;
};

TEST_F(PictureSets, TheWindowScaleChoosesTheSetAndAMissingTwinFallsBack) {
  auto& d = rt().display();
  struct Case {
    int w, h;
    const char* path;
    int density, pixels;  // texture pixels across
    double units;         // canvas units across
  };
  const Case cases[] = {
      {800, 480, "images/a.png", 1, 10, 10},   {1199, 719, "images/a.png", 1, 10, 10},
      {1200, 480, "images/a.png", 2, 20, 10},  {800, 720, "images/a.png", 2, 20, 10},
      {1920, 1080, "images/a.png", 2, 20, 10}, {1920, 1080, "images/b.png", 1, 8, 8},
  };
  for (const auto& c : cases) {
    d.setPixelSize(c.w, c.h);
    Picture p = pic(c.path);
    EXPECT_EQ(p.density, c.density) << c.w << "x" << c.h << " " << c.path;
    EXPECT_EQ(p.sw, c.pixels) << c.w << "x" << c.h << " " << c.path;
    EXPECT_EQ(p.fullW, c.units) << c.w << "x" << c.h << " " << c.path;
  }
  // An image made small keeps its canvas size when the window grows past the threshold.
  d.setPixelSize(800, 480);
  auto img = Image::create(nullptr, "images/a.png");
  EXPECT_EQ(img->picture().density, 1);
  d.setPixelSize(1280, 768);
  d.render();
  EXPECT_EQ(img->picture().density, 2);
  EXPECT_EQ(img->width(), 10);
  EXPECT_EQ(img->height(), 6);
}

TEST_F(PictureSets, AtlasFramesComeFromTheirPageAtEitherDensity) {
  auto& d = rt().display();
  for (int k : {1, 2}) {
    d.setPixelSize(800 * k, 480 * k);
    Picture p = pic("images/f1.png");
    ASSERT_TRUE(p.tex);
    EXPECT_EQ(p.tex->path(), k == 1 ? "atlas/set-1.png" : "atlas/set-1@2x.png");
    EXPECT_EQ(p.density, k);
    EXPECT_EQ(p.sx, 2 * k);
    EXPECT_EQ(p.sy, 3 * k);
    EXPECT_EQ(p.sw, 4 * k);
    EXPECT_EQ(p.sh, 5 * k);
    EXPECT_EQ(p.ox, 1);
    EXPECT_EQ(p.oy, 1);
    EXPECT_EQ(p.fullW, 8);
    EXPECT_EQ(p.fullH, 7);
  }
  // Two frames of one page go out in one draw call.
  writeText(dir + "/atlas/set.json", R"({"pages": [{"file": "atlas/set-1.png"}],
    "frames": {"images/f1.png": {"page": 0, "x": 0, "y": 0, "w": 8, "h": 8, "ox": 0, "oy": 0, "width": 8, "height": 8},
               "images/f2.png": {"page": 0, "x": 8, "y": 8, "w": 8, "h": 8, "ox": 0, "oy": 0, "width": 8, "height": 8}}})");
  d.textures().clear();
  Image::create(nullptr, "images/f1.png")->x = 100;
  Image::create(nullptr, "images/f2.png")->x = 200;
  d.render();
  EXPECT_EQ(d.renderer().drawCalls(), 1);
}

TEST_F(PictureSets, BrokenAtlasTablesAreIgnored) {
  const char* bad[] = {
      "not json",
      R"([1, 2])",
      R"({"pages": [{"file": "atlas/set-1.png"}], "frames": {"images/f1.png": {"page": 1, "x": 0, "y": 0, "w": 4, "h": 4, "ox": 0, "oy": 0, "width": 8, "height": 8}}})",
      R"({"pages": [{"file": "atlas/set-1.png"}], "frames": {"images/f1.png": {"page": 0, "x": 0, "y": 0, "w": 9, "h": 4, "ox": 0, "oy": 0, "width": 8, "height": 8}}})",
      R"({"pages": [{"file": "atlas/set-1.png"}], "frames": {"images/f1.png": {"page": 0, "x": 2147483647, "y": 0, "w": 4, "h": 4, "ox": 0, "oy": 0, "width": 8, "height": 8}}})",
      R"({"pages": [{"file": "atlas/set-1.png"}], "frames": {"images/f1.png": {"page": 0, "x": "2", "y": 0, "w": 4, "h": 4, "ox": 0, "oy": 0, "width": 8, "height": 8}}})",
  };
  for (const char* table : bad) {
    writeText(dir + "/atlas/set.json", table);
    rt().display().textures().clear();
    logs.clear();
    // No own file either: nothing to draw, and a line in the log says why.
    EXPECT_FALSE(rt().display().textures().picture("images/f1.png")) << table;
    EXPECT_EQ(logsContaining("is not an atlas table"), 1) << table;
  }
}

}  // namespace
