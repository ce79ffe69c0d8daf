// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bare play area on the stage with the player's fish, for the large fish's tests: no
// scene, no HUD; contacts are handed to the handlers as the overlap step would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/system/files.h"
#include "game/state/global.h"
#include "game/play/my_fish.h"
#include "game/play/play_kit.h"
#include "game/play/shape.h"
#include "game/startup/startup.h"

class LargeFishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::rt().reset();
    game::startup::resetGame();
    log_.clear();
    engine::setLogSink([this](const std::string& l) { log_.push_back(l); });
    engine::rt().display().openHeadless();
    engine::rt().files().setResourceDir(REEFBITE_RESOURCE_DIR);
    game::shape::setResourceDir(REEFBITE_RESOURCE_DIR);
    engine::rt().random().seed(11);
    area_ = game::PlayArea::create(nullptr);
    area_->bgW = 1400;
    area_->bgH = 700;
    area_->groupFish = engine::Group::create(area_);
    game::bodies().start();
  }
  void TearDown() override {
    area_.reset();
    engine::rt().reset();
    game::startup::resetGame();
    engine::setLogSink(nullptr);
  }

  void wait(double ms) {
    for (double t = 0; t < ms; t += engine::kTickMs) engine::rt().tick();
  }
  template <class Pred>
  bool waitFor(Pred p, double ms) {
    for (double t = 0; t < ms; t += engine::kTickMs) {
      if (p()) return true;
      engine::rt().tick();
    }
    return p();
  }

  // The player's fish at a size, with its body, out in the water.
  std::shared_ptr<game::MyFish> player(int size, bool isProtected) {
    const game::levelData::LevelMyFish rec = {
        .typeFish = 8, .levelFish = size, .groupIndex = 1, .muctieu = std::array<double, 3>{25, 40, 35}};
    auto me = game::MyFish::create(rec, area_);
    EXPECT_TRUE(me);
    if (!me) return nullptr;
    area_->myFish = me;
    area_->groupFish->insert(me);
    me->rebuildBody();
    me->obj->alpha = 1;
    me->obj->x = 400;
    me->obj->y = 240;
    me->tags->isProtected = isProtected;
    return me;
  }

  static int piece(const game::Body& b, const std::string& id) {
    for (size_t i = 0; i < b.pieces.size(); ++i)
      if (b.pieces[i].id == id) return static_cast<int>(i) + 1;
    return 0;
  }
  // Holds a falling or swimming thing at the player's mouth, where the body world's next
  // step finds the overlap (the mouth is on the side the fish faces).
  static void holdAtMouth(const game::MyFish& me, engine::DisplayObject& food) {
    food.x = me.obj->x + (me.isLeft ? -1 : 1) * (me.fishW() / 2 + 2);
    food.y = me.obj->y;
  }
  // `self`'s piece `mine` starts to overlap `other`'s piece `its`, handed straight to the
  // handler: for the rules of one piece against another, which the body world's own tests
  // show it reports.
  static game::BodyCollision contact(const std::shared_ptr<game::Body>& self, const std::string& mine,
                                     const std::shared_ptr<game::Body>& other, const std::string& its) {
    return {engine::ContactPhase::Began, self, other, mine.empty() ? 1 : piece(*self, mine), piece(*other, its)};
  }
  int logged(const std::string& line) const {
    int n = 0;
    for (auto& l : log_)
      if (l == line) ++n;
    return n;
  }

  std::shared_ptr<game::PlayArea> area_;
  std::vector<std::string> log_;
};
