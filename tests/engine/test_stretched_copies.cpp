// SPDX-License-Identifier: GPL-3.0-or-later
// The software renderer's stretched copies: a stretched picture drawn from its kept copy
// looks as SDL's own stretch draws it, a mirrored one as the mirror of that, and a copy
// never outlives what it was made from.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

namespace {

// A picture with detail in every pixel (colour and transparency), so any difference in how
// it is stretched shows.
bool writePattern(const std::string& path, int w, int h, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      p[0] = static_cast<Uint8>(x * 255 / (w - 1));
      p[1] = static_cast<Uint8>(y * 255 / (h - 1));
      p[2] = static_cast<Uint8>(((x / 3 + y / 2) % 2) * 200);
      p[3] = opaque ? 255 : static_cast<Uint8>(40 + (x * 7 + y * 5) % 216);
    }
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

std::vector<Uint32> frame() {
  auto& d = rt().display();
  d.render();
  std::vector<Uint32> px(static_cast<std::size_t>(d.pixelWidth()) * d.pixelHeight());
  SDL_RenderReadPixels(d.sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), d.pixelWidth() * 4);
  return px;
}

// How many pixels of two frames differ.
int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

class StretchedCopies : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = tempDir("stretched");
    std::filesystem::create_directories(dir + "/images");
    ASSERT_TRUE(writePattern(dir + "/images/fish.png", 40, 30, false));
    ASSERT_TRUE(writePattern(dir + "/images/back.png", 100, 60, true));
    ASSERT_TRUE(writePng(dir + "/images/green.png", 40, 30, 0, 255, 0));
    rt().files().setResourceDir(dir);
    // A 1280 x 768 window: 1.6 pixels to the canvas unit, stretched linearly as the window is.
    ASSERT_TRUE(rt().display().openOffscreen(1280, 768));
    rt().display().setClearColor({0.1, 0.2, 0.3, 1});
  }
  void TearDown() override {
    rt().display().close();
    rt().display().openHeadless();
    EngineTest::TearDown();
  }
  Renderer& renderer() { return rt().display().renderer(); }
  std::string dir;
};

TEST_F(StretchedCopies, LookAsSDLsOwnStretchDoes) {
  // Every box falls on whole pixels (canvas units times 1.6), so both ways place it alike.
  auto back = Image::create(nullptr, "images/back.png", 1000, 600);  // wider than the window, over every edge
  back->x = 400;
  back->y = 240;
  auto inside = Image::create(nullptr, "images/fish.png", 60, 45);  // inside the window, faded and tinted
  inside->x = 300;
  inside->y = 200;
  inside->alpha = 0.6;
  inside->setFillColor(1, 0.5, 0.8);
  auto edge = Image::create(nullptr, "images/fish.png", 100, 75);  // over the left edge
  edge->x = 20;
  edge->y = 300;
  auto small = Image::create(nullptr, "images/fish.png", 20, 15);  // made smaller than it is
  small->x = 600;
  small->y = 100;

  renderer().setStretchedCopies(false);
  const auto direct = frame();
  renderer().setStretchedCopies(true);
  const auto first = frame();  // asked for once: still drawn directly
  EXPECT_EQ(renderer().stretchedCopyCount(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(differing(frame(), direct), 0) << "frame " << i;
    EXPECT_EQ(renderer().stretchedCopyCount(), 4);  // made once, then kept
  }
  EXPECT_EQ(differing(first, direct), 0);
  EXPECT_EQ(renderer().stretchedCopyBytes(), std::size_t(4) * (1600 * 960 + 96 * 72 + 160 * 120 + 32 * 24));
}

TEST_F(StretchedCopies, AMirroredPictureIsTheMirrorOfItsStretch) {
  auto fish = Image::create(nullptr, "images/fish.png", 60, 45);
  fish->x = 400;
  fish->y = 240;
  renderer().setStretchedCopies(false);
  const auto upright = frame();
  renderer().setStretchedCopies(true);
  fish->xScale = -1;
  frame();
  const auto mirrored = frame();
  ASSERT_EQ(renderer().stretchedCopyCount(), 1);
  const int w = rt().display().pixelWidth(), h = rt().display().pixelHeight();
  // The box is x 592..688 (centred on 640), so column x mirrors to 1279 - x.
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) wrong += mirrored[std::size_t(y) * w + x] != upright[std::size_t(y) * w + (w - 1 - x)];
  EXPECT_EQ(wrong, 0);
}

TEST_F(StretchedCopies, ComeAndGoWithWhatTheyShow) {
  auto fish = Image::create(nullptr, "images/fish.png", 60, 45);
  fish->x = 400;
  fish->y = 240;
  // A size that changes every frame (a tween) is never copied.
  for (int i = 0; i < 10; ++i) {
    fish->xScale = fish->yScale = 1 + 0.05 * i;
    frame();
  }
  EXPECT_EQ(renderer().stretchedCopyCount(), 0);
  fish->xScale = fish->yScale = 1;
  frame();
  frame();
  EXPECT_EQ(renderer().stretchedCopyCount(), 1);

  // Another picture in its place, made once the old one is gone but its copy is kept (its
  // texture's memory is likely to be handed to the new one): drawn as itself.
  fish->removeSelf();
  rt().flushDeferred();
  fish.reset();
  frame();
  fish = Image::create(nullptr, "images/green.png", 60, 45);
  fish->x = 400;
  fish->y = 240;
  frame();
  auto px = frame();
  Uint32 centre = px[std::size_t(384) * 1280 + 640];
  Uint8 c[4];
  std::memcpy(c, &centre, 4);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 255);

  // Out of sight long enough, its copy goes; a window change drops them all.
  fish->isVisible = false;
  for (int i = 0; i < 130; ++i) frame();
  EXPECT_EQ(renderer().stretchedCopyCount(), 0);
  fish->isVisible = true;
  frame();
  frame();
  EXPECT_EQ(renderer().stretchedCopyCount(), 1);
  ASSERT_TRUE(rt().display().openOffscreen(800, 480));
  EXPECT_EQ(renderer().stretchedCopyCount(), 0);
  EXPECT_EQ(renderer().stretchedCopyBytes(), 0u);
}

}  // namespace
