// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing between ticks: the pose blend on its own, then the display's rules for what is
// blended and what is drawn where it lands, read back from the drawn canvas.
#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.h"

using namespace engine;
using namespace enginetest;

TEST(PoseBlend, BlendsAndSnaps) {
  struct Case {
    const char* what;
    Pose a, b;
    double f;
    Pose want;
  };
  const Pose at0{0, 0, 0, 1, 1, 1};
  const Case cases[] = {
      {"half way in every field", {0, 0, 10, 1, 2, 0.2}, {10, -20, 30, 2, 4, 0.6}, 0.5, {5, -10, 20, 1.5, 3, 0.4}},
      {"fraction 0 is the last tick", at0, {10, 10, 0, 1, 1, 1}, 0, at0},
      {"fraction 1 is this tick", at0, {10, 10, 0, 1, 1, 1}, 1, {10, 10, 0, 1, 1, 1}},
      {"fraction past 1 is this tick", at0, {10, 10, 0, 1, 1, 1}, 1.7, {10, 10, 0, 1, 1, 1}},
      {"negative fraction is the last tick", at0, {10, 10, 0, 1, 1, 1}, -3, at0},
      {"a long move is a jump", at0, {300, 0, 0, 1, 1, 1}, 0.5, {300, 0, 0, 1, 1, 1}},
      {"a move just short of a jump blends", at0, {0, 199, 0, 1, 1, 1}, 0.5, {0, 99.5, 0, 1, 1, 1}},
      {"a diagonal past the distance jumps", at0, {150, 150, 0, 1, 1, 1}, 0.5, {150, 150, 0, 1, 1, 1}},
      {"rotation the short way over 360", {0, 0, 350, 1, 1, 1}, {0, 0, 10, 1, 1, 1}, 0.5, {0, 0, 360, 1, 1, 1}},
      {"a turn past 90 degrees jumps", {5, 0, 0, 1, 1, 1}, {15, 0, 120, 1, 1, 1}, 0.5, {15, 0, 120, 1, 1, 1}},
      {"mirroring takes the new scale", {0, 0, 0, 1, 1, 1}, {10, 0, 0, -1, 1, 1}, 0.5, {5, 0, 0, -1, 1, 1}},
      {"mirrored scale still blends", {0, 0, 0, -1, 1, 1}, {0, 0, 0, -3, 1, 1}, 0.5, {0, 0, 0, -2, 1, 1}},
      {"a NaN position is a jump", at0, {std::nan(""), 0, 0, 1, 1, 1}, 0.5, {std::nan(""), 0, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    Pose p = interpolatePose(c.a, c.b, c.f);
    auto same = [](double u, double v) { return (std::isnan(u) && std::isnan(v)) || std::fabs(u - v) < 1e-9; };
    EXPECT_TRUE(same(p.x, c.want.x) && same(p.y, c.want.y) && same(p.rotation, c.want.rotation) &&
                same(p.xScale, c.want.xScale) && same(p.yScale, c.want.yScale) && same(p.alpha, c.want.alpha))
        << c.what << ": got " << p.x << "," << p.y << " r" << p.rotation << " s" << p.xScale << "," << p.yScale << " a"
        << p.alpha;
  }
}

class BlendedDrawing : public EngineTest {
 protected:
  void TearDown() override {
    rt().display().setInterpolation(false);
    EngineTest::TearDown();
  }
  // The centre of the red run on row y of the drawn canvas; -1 when nothing red is there.
  static double redCentre(int y) {
    SDL_Renderer* r = rt().display().sdlRenderer();
    std::vector<Uint32> row(Display::kCanvasW);
    SDL_Rect line{0, y, Display::kCanvasW, 1};
    SDL_RenderReadPixels(r, &line, SDL_PIXELFORMAT_RGBA32, row.data(), Display::kCanvasW * 4);
    int first = -1, last = -1;
    for (int x = 0; x < Display::kCanvasW; ++x) {
      auto* px = reinterpret_cast<Uint8*>(&row[x]);
      if (px[0] > 200 && px[1] < 60) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return first < 0 ? -1 : (first + last + 1) / 2.0;
  }
};

// A 20-wide red box at x = 100 when the tick begins; the tick moves it by 40 (or more), and
// the frame is drawn half way to the next tick.
TEST_F(BlendedDrawing, WhatBlendsAndWhatLands) {
  struct Case {
    const char* what;
    bool interpolate;
    bool hiddenAtTheTick;
    std::function<void(std::shared_ptr<Group> layer, std::shared_ptr<Rect> box)> tick;
    double want;
  };
  const Case cases[] = {
      {"a plain move is drawn half way", true, false, [](auto, auto box) { box->x = 140; }, 120},
      {"headless drawing shows the tick's own state", false, false, [](auto, auto box) { box->x = 140; }, 140},
      {"the camera (a parent) blends too", true, false,
       [](auto layer, auto box) {
         layer->x = 40;
         (void)box;
       },
       120},
      {"a jump lands at once", true, false, [](auto, auto box) { box->x = 700; }, 700},
      {"snap() lands at once", true, false,
       [](auto, auto box) {
         box->x = 140;
         box->snap();
       },
       140},
      {"a new parent lands at once", true, false,
       [](auto, auto box) {
         auto other = Group::create(nullptr);
         other->insert(box);
         box->x = 140;
       },
       140},
      {"shown again after hiding lands at once", true, true, [](auto, auto box) { box->x = 140; }, 140},
      {"a scene change lands everything at once", true, false,
       [](auto, auto box) {
         box->x = 140;
         rt().display().snapAll();
       },
       140},
  };
  for (const auto& c : cases) {
    rt().stage()->removeAll();
    auto& d = rt().display();
    d.setInterpolation(c.interpolate);
    auto layer = Group::create(nullptr);
    auto box = Rect::create(layer, 100, 50, 20, 20);
    box->setFillColor(1, 0, 0);
    box->isVisible = !c.hiddenAtTheTick;
    d.beginTick();
    box->isVisible = true;
    c.tick(layer, box);
    d.render(0.5);
    EXPECT_NEAR(redCentre(50), c.want, 1.0) << c.what;
  }
}

// Something made during the tick has no earlier pose: it is drawn where it is.
TEST_F(BlendedDrawing, MadeDuringTheTickIsDrawnWhereItIs) {
  auto& d = rt().display();
  d.setInterpolation(true);
  d.beginTick();
  auto box = Rect::create(nullptr, 300, 50, 20, 20);
  box->setFillColor(1, 0, 0);
  d.render(0.25);
  EXPECT_NEAR(redCentre(50), 300, 1.0);
  d.beginTick();  // the next tick blends from where it was made
  box->x = 340;
  d.render(0.25);
  EXPECT_NEAR(redCentre(50), 310, 1.0);
}
