// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fish the player steers: it eats what is not larger, grows through the bands of the
// level, loses lives to predators and, once the bar is full, swims off to end the level.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "game/state/level_run.h"
#include "game/play/play_rules.h"
#include "game/play/steering.h"
#include "game/play/swim_fish.h"
#include "game/support/scene_clock.h"

namespace game {

class MyFish : public SwimFish {
 public:
  // Null (with the two log lines) when typeFish, levelFish or muctieu is missing, or the type
  // has no player sizes.
  static std::shared_ptr<MyFish> create(const levelData::LevelMyFish& record, const std::shared_ptr<PlayArea>& area);

  int channel = classControl::kChannelEat1;  // the eating sound: 2 and 3 by turns
  TimerSlot tmr;                             // protection blink
  TweenSlot objTween;                        // the entry glide
  rules::Bands bands;

  // Notice board.
  std::shared_ptr<engine::Group> groupNotice;
  std::shared_ptr<engine::Image> noticeBoard;
  struct NoticePic {
    std::shared_ptr<engine::Image> img;
    bool revealed = false;
  };
  std::map<int, std::vector<NoticePic>> fishInNotice;  // size level -> pictures
  bool noticeIsShow = false;
  std::optional<std::pair<int, int>> fishShow;  // (level, index)
  int stageLevelFish = 1;
  TimerSlot noticeTmr;

  EatFishTable eatCount;
  double moveSpeed = 9;
  std::shared_ptr<Steering> steering;

  void run();
  void stop();
  void pause();
  void resume();
  void removeFish();
  void remove();
  // The fish is gone (eaten or hit): it leaves the play area, and a life is lost while
  // lives are left, else the game.
  void lose();
  void resetFish();
  void win();
  void viaScene();
  void setLevelFish(int level);
  void resetData();
  void rebuildBody();
  void checkGrowth();
  void showNotice(std::optional<int> level = std::nullopt);
  // The board over the fish, or under it where over would leave the screen (or go under the
  // HUD bar); never past an edge.
  void placeNotice();
  std::optional<engine::Point> getLocation() const;
  void insertBgTouchOnGroup(const std::shared_ptr<engine::Group>& g);
  void insertJoystickOnGroup(const std::shared_ptr<engine::Group>& g);
  // Eating: one "began" overlap of the body (public for tests that drive contacts).
  void onCollision(BodyCollision& e) override;

  ~MyFish() override;

 private:
  void die();
  void gameOver();
  void swallow(const std::shared_ptr<engine::DisplayObject>& food, int foodLevel, const std::string& foodName,
               std::function<void()> done);
  std::weak_ptr<PlayArea> area_;
  bool stopped_ = true;  // until the entry glide ends, and again after stop
};

namespace classMyFish {
std::shared_ptr<MyFish> create(const levelData::LevelMyFish& record, const std::shared_ptr<PlayArea>& area);
}

}  // namespace game
