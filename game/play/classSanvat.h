#pragma once
// Things that rise through the water: stars and extra lives the player eats, released by
// emitters at random paces, and the air bubbles of the level, the menu and the bites.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timer.h"
#include "engine/display/image.h"
#include "game/play/playKit.h"
#include "game/play/playRules.h"

namespace game {

// A star or an extra life.
class Pickup : public engine::Image {
 public:
  std::string type = "sanvat";
  std::string name;  // "star" or "1up"
  int groupIndex = 1;
  int score = 0;
  double percent = 0;
  double velocity = 0;
  std::shared_ptr<Body> body;

  void play();  // start rising
  void stop();  // stop rising
  void removePickup();  // off the screen, body gone
  bool isRising() const { return tick_ != 0; }
  ~Pickup() override;

 private:
  engine::ListenerId tick_ = 0;
};

// A pickup emitter: releases pickups one after another (and the extra lives after a win).
class SanvatEmitter : public engine::Group {
 public:
  nlohmann::json record;
  std::weak_ptr<PlayArea> area;
  bool isUpReward = false;
  std::vector<std::weak_ptr<Pickup>> obj;  // released pickups by release number - 1
  rules::PickupCounter counter;
  std::vector<int> pace;
  std::shared_ptr<engine::Timer> tmr;  // extra-life emitter: the end of the bonus phase

  void play();
  void stop();
  bool isPlaying() const { return tick_ != 0; }
  int loop() const { return counter.loop; }
  bool isLoop() const { return counter.isLoop; }
  ~SanvatEmitter() override;

 private:
  void step();
  engine::ListenerId tick_ = 0;
};

// A bubble emitter.
class BubbleEmitter : public engine::Group {
 public:
  std::vector<int> pace;
  int t1 = 25, t2 = 30, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double riseMax = 150;  // the area's background height
  rules::BubbleCounter counter;
  std::shared_ptr<engine::Image> bot;  // the latest bubble

  void run();
  void stop();
  bool isRunning() const { return tick_ != 0; }
  ~BubbleEmitter() override;

 private:
  void step();
  engine::ListenerId tick_ = 0;
};

struct BotnuocParams {
  double x = 0, y = 0, scale = 1, kc = 0, time = 500, alphaObj = 1;
  bool hide = true;
  int j = 0;
};

namespace classSanvat {

// One pickup of the record, rising at once. Null when the record is not "star" or "1up".
std::shared_ptr<Pickup> newObject(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area);
// The emitter of a level's "star" or "1up" entry (null for other entries).
std::shared_ptr<SanvatEmitter> createObject(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area);
// The extra-life emitter of the bonus phase.
std::shared_ptr<SanvatEmitter> createUpReward(const nlohmann::json& record, const std::shared_ptr<PlayArea>& area);
// One rising bubble inside `parent`.
std::shared_ptr<engine::Image> newBotnuoc(const std::shared_ptr<engine::Group>& parent, const BotnuocParams& p);
// A bubble emitter; ranges are {a, b} pairs; riseMax is the area's background height (150
// when it has none).
std::shared_ptr<BubbleEmitter> createBotnuoc(std::pair<int, int> pace, std::pair<int, int> time,
                                             std::pair<int, int> xr, std::pair<int, int> yr,
                                             double riseMax);

}  // namespace classSanvat
}  // namespace game
