// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of everything drawn. Objects are shared_ptr; a group owns its children.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/events.h"
#include "engine/core/types.h"
#include "engine/display/pose.h"
#include "engine/display/transform.h"
#include "engine/input/touch.h"

namespace engine {

class Group;
class Mask;
class Renderer;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject() = default;
  virtual ~DisplayObject();
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  double x = 0, y = 0;
  double xScale = 1, yScale = 1;        // negative mirrors
  double rotation = 0;                  // degrees, clockwise
  double alpha = 1;                     // 0..1, multiplies down the tree
  double anchorX = 0.5, anchorY = 0.5;  // groups ignore anchors: their origin is (0, 0)
  bool isVisible = true;
  bool isHitTestable = false;   // take touches even when invisible or at alpha 0
  double maskX = 0, maskY = 0;  // offset of the mask from the object's centre
  std::string name;             // free use by the game, shows in dumps

  // Tint multiplied into the object's colours (for shapes: the fill itself). 0..1.
  void setFillColor(double r, double g, double b, double a = 1);
  const Color& fillColor() const { return fill_; }

  std::weak_ptr<Group> parent() const { return parent_; }
  Group* parentGroup() const { return parent_.lock().get(); }
  void removeSelf();                           // from its parent; safe inside callbacks
  bool isRemoved() const { return removed_; }  // removeSelf called and not inserted since
  bool isOnStage() const;                      // attached, through its parents, to the stage
  void toFront();
  void toBack();

  Bounds contentBounds() const;  // canvas coordinates
  Point localToContent(double lx, double ly) const;
  Point contentToLocal(double cx, double cy) const;
  Transform localTransform() const { return Transform::trs(x, y, rotation, xScale, yScale); }
  Transform worldTransform() const;  // local -> canvas

  Pose pose() const { return {x, y, rotation, xScale, yScale, alpha}; }
  // Draw the object where it is now, not swept from where it was at the last tick: for a
  // respawn, a reset or any jump the engine cannot tell from a fast move. Lasts until the
  // next tick starts.
  void snap() { prevStamp_ = 0; }
  // The pose the window draws: this tick's, or between the last tick's and this one's.
  Pose drawnPose(std::uint64_t stamp, double fraction) const {
    if (stamp == 0 || prevStamp_ != stamp) return pose();
    return interpolatePose(prev_, pose(), fraction);
  }

  // Touch listeners: one returning true consumes the touch.
  ListenerId addTouchListener(std::function<bool(TouchEvent&)> fn);
  void removeTouchListener(ListenerId id);
  ListenerId addTapListener(std::function<bool(TapEvent&)> fn);
  void removeTapListener(ListenerId id);
  bool hasTouchListeners() const { return !touch_.empty(); }
  bool hasTapListeners() const { return !tap_.empty(); }
  bool dispatchTouch(TouchEvent& e);  // runs this object's touch listeners
  bool dispatchTap(TapEvent& e);

  void setMask(std::shared_ptr<Mask> m) { mask_ = std::move(m); }
  const std::shared_ptr<Mask>& mask() const { return mask_; }

  virtual double width() const { return 0; }
  virtual double height() const { return 0; }
  virtual void setSize(double /*w*/, double /*h*/) {}
  virtual bool isGroup() const { return false; }
  // What the state dump lists under "texts"; bitmap-font texts override it.
  virtual std::optional<std::string> textForDump() const { return std::nullopt; }
  // The object's own box in local coordinates (before its transform), anchored.
  virtual Bounds localBox() const;
  // Hit test in local coordinates.
  virtual bool hitLocal(double lx, double ly) const;
  // Draws itself; world maps local to device pixels, alpha is the inherited opacity.
  virtual void draw(Renderer& r, const Transform& world, const Color& tint, double alpha);

 protected:
  friend class Group;
  friend class Runtime;
  friend class Display;
  Pose prev_;                    // the pose when the current tick began
  std::uint64_t prevStamp_ = 0;  // the tick prev_ belongs to; another value: no pose to blend from
  Color fill_;
  bool isStage_ = false;
  std::weak_ptr<Group> parent_;
  bool removed_ = false;
  std::shared_ptr<Mask> mask_;
  ListenerList<std::function<bool(TouchEvent&)>> touch_;
  ListenerList<std::function<bool(TapEvent&)>> tap_;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

}  // namespace engine
