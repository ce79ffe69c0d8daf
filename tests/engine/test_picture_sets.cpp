// SPDX-License-Identifier: GPL-3.0-or-later
// Picture sets and atlases: which file a picture comes from at each density, frames drawn
// from an atlas page, and atlas tables that do not hold together are left alone.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Builds a small resource folder of pictures and an atlas, then checks what the texture cache
// hands out for a path. The window size set on the display picks single or double density, and the
// cache answers from an atlas page, a twice-size file or the plain file. Later tests ask for
// pictures ahead of use and follow them from the waiting list to being in use. A changed atlas
// table is read only after the cache is cleared, so tests that rewrite it do both in that order.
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
    // The frame is 4 by 5 pixels at (2, 3) on the page and sits at (1, 1) inside a picture of 8 by
    // 7. No images/f1.png is written, so only the atlas can supply it.
    writeText(dir + "/atlas/set.json", R"({"pages": [{"file": "atlas/set-1.png", "width": 16, "height": 16}],
      "frames": {"images/f1.png": {"page": 0, "x": 2, "y": 3, "w": 4, "h": 5, "ox": 1, "oy": 1, "width": 8, "height": 7}}})");
    rt().files().setResourceDir(dir);
  }
  // On failure this returns an empty Picture, so the test carries on; check `tex` before following
  // it.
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
  // The canvas is 800 by 480, and the double set is taken once either side reaches 1.5 times that:
  // 1200 wide or 720 high. 1199 by 719 stays just below on both. b.png has no twin, so it keeps
  // density 1 even in a large window.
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
    // The size in canvas units must not depend on the file used: 20 pixels at density 2 and 10 at
    // density 1 both give 10.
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
  // Only the place on the page scales with density: at 2 the frame is read from (4, 6) with size 8
  // by 10. The offset and full size are canvas units and stay the same.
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
  // The cache still holds the first table, so it has to be emptied before the rewritten one
  // counts.
  d.textures().clear();
  Image::create(nullptr, "images/f1.png")->x = 100;
  Image::create(nullptr, "images/f2.png")->x = 200;
  d.render();
  // The second frame ends exactly at the page's edge, 8 + 8 = 16, which is still valid.
  EXPECT_EQ(d.renderer().drawCalls(), 1);
}

TEST_F(PictureSets, BrokenAtlasTablesAreIgnored) {
  // In turn: no JSON at all, an array at the top, page 1 where only page 0 exists, a frame 9 wide
  // in a picture 8 wide, an x so large that adding the width overflows an int, and a number given
  // as text.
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
    // Clearing the cache makes it read the new table, and clearing the log lets the count of one
    // below belong to this table alone.
    rt().display().textures().clear();
    logs.clear();
    // No own file either: nothing to draw, and a line in the log says why.
    EXPECT_FALSE(rt().display().textures().picture("images/f1.png")) << table;
    EXPECT_EQ(logsContaining("is not an atlas table"), 1) << table;
  }
}

// Decoding ahead changes when the work is done, never what a picture gives: the same file,
// size, density and opacity as decoding on use, a missing file logged once as before.
TEST_F(PictureSets, PicturesDecodedAheadAreTheOnesDecodedOnUse) {
  auto& d = rt().display();
  auto& cache = d.textures();
  // The alpha of 100 makes this the one picture here that is not opaque.
  writePng(dir + "/images/clear.png", 6, 6, 10, 20, 30, 100);
  const std::vector<std::string> names = {"images/a.png", "images/f1.png", "images/b.png", "images/clear.png",
                                          "images/none.png"};
  for (int k : {1, 2}) {
    SCOPED_TRACE("density " + std::to_string(k));
    d.setPixelSize(800 * k, 480 * k);
    cache.clear();
    logs.clear();
    cache.prefetch(names);
    const std::vector<std::string> files =
        k == 1 ? std::vector<std::string>{"atlas/set-1.png", "images/a.png", "images/b.png", "images/clear.png",
                                          "images/none.png"}
               : std::vector<std::string>{"atlas/set-1@2x.png", "images/a@2x.png", "images/b.png", "images/clear.png",
                                          "images/none.png"};
    // The list is sorted and holds files rather than the names asked for: the atlas page stands
    // for its frame, b.png has no twin to name, and the missing file is listed too.
    EXPECT_EQ(cache.aheadFiles(), files);
    // Holding these pictures keeps their textures alive past the clear(), so a different texture
    // pointer below proves a second decode.
    std::vector<std::optional<Picture>> ahead;
    for (const auto& n : names) ahead.push_back(cache.picture(n));
    EXPECT_TRUE(cache.aheadFiles().empty()) << "each taken by its use";
    EXPECT_EQ(logsContaining("image not found: images/none.png"), 1);
    cache.clear();  // the held textures stay alive, so the next reads are fresh decodes
    for (std::size_t i = 0; i < names.size(); ++i) {
      const auto& n = names[i];
      auto direct = cache.picture(n);
      ASSERT_EQ(ahead[i].has_value(), direct.has_value()) << n;
      // images/none.png is empty in both passes, so there is nothing further to compare.
      if (!direct) continue;
      EXPECT_NE(ahead[i]->tex, direct->tex) << n;
      EXPECT_EQ(ahead[i]->tex->path(), direct->tex->path()) << n;
      EXPECT_EQ(ahead[i]->tex->width(), direct->tex->width()) << n;
      EXPECT_EQ(ahead[i]->tex->height(), direct->tex->height()) << n;
      EXPECT_EQ(ahead[i]->tex->opaque(), direct->tex->opaque()) << n;
      EXPECT_EQ(ahead[i]->density, direct->density) << n;
      EXPECT_EQ(ahead[i]->sw, direct->sw) << n;
    }
    // One line came from the first pass and one from this one; prefetch() adds none of its own.
    EXPECT_EQ(logsContaining("image not found: images/none.png"), 2) << "logged on use, as often as before";
  }
  EXPECT_FALSE(cache.picture("images/clear.png")->tex->opaque());
  EXPECT_TRUE(cache.picture("images/b.png")->tex->opaque());
}

TEST_F(PictureSets, WhatIsDecodedAheadIsBoundedAndGoesWhenNoLongerWanted) {
  auto& d = rt().display();
  auto& cache = d.textures();
  // 1280 by 768 is 1.6 times the canvas, so the double set is in force.
  d.setPixelSize(1280, 768);
  cache.prefetch({"images/a.png", "images/b.png"});
  cache.prefetch({"images/b.png", "images/f1.png"});  // a later screen's list replaces the first
  EXPECT_EQ(cache.aheadFiles(), (std::vector<std::string>{"atlas/set-1@2x.png", "images/b.png"}));
  // The picture must be held for the next check, which is about a texture that is still in use.
  auto held = cache.picture("images/b.png");
  cache.prefetch({"images/b.png"});
  EXPECT_TRUE(cache.aheadFiles().empty()) << "a picture in use is not read again";
  cache.prefetch({"images/a.png"});
  // Changing the density discards what was waiting, and the use below reads the single-size file,
  // 10 pixels across.
  d.setPixelSize(800, 480);
  EXPECT_TRUE(cache.aheadFiles().empty()) << "decoded for the other density";
  EXPECT_EQ(cache.picture("images/a.png")->sw, 10);

  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many.push_back("images/n" + std::to_string(i) + ".png");
  // None of these files exist, yet the limit applies to the names all the same: 100 are asked for
  // and kMaxAhead are kept.
  cache.prefetch(many);
  EXPECT_EQ(cache.aheadFiles().size(), TextureCache::kMaxAhead);
  cache.clear();
  EXPECT_TRUE(cache.aheadFiles().empty());
}

// In a window the textures are made between frames; until the screen takes them they are
// not counted in use, and a new list lets go of those it does not name.
TEST_F(PictureSets, TexturesMadeAheadWaitForTheirScreen) {
  auto& cache = rt().display().textures();
  cache.prefetch({"images/a.png", "images/b.png", "images/f1.png"});
  // Decoding takes its own time, so the loop offers to upload again and again with a short wait.
  // The 2000 rounds keep a failure from hanging the test.
  for (int i = 0; i < 2000 && cache.madeAhead() < 3; ++i) {
    cache.uploadAhead(100);
    SDL_Delay(2);
  }
  ASSERT_EQ(cache.madeAhead(), 3u);
  EXPECT_EQ(cache.liveCount(), 0u);
  EXPECT_EQ(cache.liveByDensity(), (std::pair<int, int>{0, 0}));
  EXPECT_EQ(cache.aheadFiles(), (std::vector<std::string>{"atlas/set-1.png", "images/a.png", "images/b.png"}));
  auto a = cache.picture("images/a.png");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->sw, 10);
  EXPECT_EQ(cache.madeAhead(), 2u);
  EXPECT_EQ(cache.liveFiles(1), std::vector<std::string>{"images/a.png"});
  // b.png is not named and is let go. The atlas page stays because the frame name leads to it.
  cache.prefetch({"images/f1.png"});
  EXPECT_EQ(cache.madeAhead(), 1u) << "still named: kept";
  auto f1 = cache.picture("images/f1.png");
  ASSERT_TRUE(f1);
  EXPECT_EQ(f1->tex->path(), "atlas/set-1.png");
  cache.prefetch({});
  EXPECT_EQ(cache.madeAhead(), 0u);
  // The two are a.png and the atlas page, kept by `a` and `f1`; an empty list drops only what is
  // still waiting.
  EXPECT_EQ(cache.liveCount(), 2u) << "the ones in use stay";
}

TEST_F(PictureSets, ADeferredSheetReadsItsPictureAtItsFirstUse) {
  auto& cache = rt().display().textures();
  auto sheet = ImageSheet::deferred("images/a.png", {{0, 0, 5, 3}});
  EXPECT_EQ(cache.liveCount(), 0u);
  // The frame count comes from the list passed in, so asking for it does not read the picture;
  // texture() does.
  EXPECT_EQ(sheet->frameCount(), 1);
  ASSERT_TRUE(sheet->texture());
  EXPECT_EQ(cache.liveCount(), 1u);
  auto missing = ImageSheet::deferred("images/none.png", {{0, 0, 5, 3}});
  EXPECT_FALSE(missing->texture());
  auto img = SheetImage::create(nullptr, missing, 0);
  rt().display().render();  // draws nothing, and does not fail
  // Both texture() and the drawing need the missing file, but it is logged only once.
  EXPECT_EQ(logsContaining("image not found: images/none.png"), 1);
}

}  // namespace
