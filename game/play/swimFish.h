#pragma once
// What the player's fish and the school fish share: a catalogue row shown as a frame
// animation, with a sensor body, that swims and turns the same way.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/tween.h"
#include "engine/display/group.h"
#include "game/lib/libMovie.h"
#include "game/play/classFish.h"
#include "game/play/playKit.h"

namespace game {

class SwimFish : public engine::Group {
 public:
  std::shared_ptr<libMovie::Anim> obj;
  std::shared_ptr<Body> body;
  std::shared_ptr<BodyTags> tags = std::make_shared<BodyTags>();
  nlohmann::json dataFish;
  const classFish::Row* row = nullptr;
  std::string physicName;
  classFish::Scale size;
  bool isLeft = true, isSlew = false;
  std::shared_ptr<engine::Tween> tweenEat;  // a predator's shrink

  int levelFish() const { return tags->levelFish; }
  bool hasEat() const { return tags->hasEat; }
  bool isProtected() const { return tags->isProtected; }

  // The displayed size of the body.
  double fishW() const { return obj ? obj->shownWidth(obj->xScale) : 0; }
  double fishH() const { return obj ? obj->shownHeight(obj->yScale) : 0; }
  void playSwim();

 protected:
  // The turning frames once, the outline mirrored at once and the art at the end of the
  // turn (the frames pass through edge-on), then swimming again.
  void turn(bool faceLeft);
};

}  // namespace game
