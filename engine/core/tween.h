// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tweens of display properties or of any value, on the virtual clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class DisplayObject;

struct TweenProps {
  std::optional<double> x, y, xScale, yScale, alpha, rotation;
  std::optional<double> maskX;  // the growth bar and sliders move their mask
};

enum class Easing { Linear, OutQuad, OutExpo, InQuad, InOutQuad };

// Eased fraction of t in [0, 1].
double ease(Easing e, double t);

struct TweenOptions {
  double time = 500, delay = 0;
  Easing easing = Easing::Linear;
  std::function<void()> onComplete;
  std::string tag;
};

class TweenManager;

class Tween {
 public:
  void pause();
  void resume();
  void cancel();
  bool isActive() const { return !cancelled_ && !done_; }
  bool isPaused() const { return paused_; }
  const std::string& tag() const { return opts_.tag; }

 private:
  friend class TweenManager;
  struct Channel {
    double* field(DisplayObject& o) const;
    int which;  // index into TweenProps order
    double from, to;
  };
  std::weak_ptr<DisplayObject> target_;
  bool hasTarget_ = false;
  TweenProps props_;
  std::vector<Channel> channels_;
  double valueFrom_ = 0, valueTo_ = 0;
  std::function<void(double)> onValue_;
  TweenOptions opts_;
  // Ticks, not milliseconds: a tween's progress is counted from its own start, so it comes out
  // the same to the last bit whenever in the clock's life it runs.
  std::int64_t start_ = 0;
  bool started_ = false, paused_ = false, cancelled_ = false, done_ = false;
};

class TweenManager {
 public:
  // Start values are taken when the tween starts (after its delay).
  std::shared_ptr<Tween> to(std::shared_ptr<DisplayObject> obj, TweenProps props, TweenOptions opts);
  // From the current values to the given ones is `to`; `from` goes from the given values to the current.
  std::shared_ptr<Tween> from(std::shared_ptr<DisplayObject> obj, TweenProps props, TweenOptions opts);
  std::shared_ptr<Tween> value(double from, double to, TweenOptions opts, std::function<void(double)> onValue);
  void cancelTag(const std::string& tag);
  void pauseTag(const std::string& tag);
  void resumeTag(const std::string& tag);
  void cancelFor(const DisplayObject* obj);  // every tween on this object
  void pauseAll();
  void resumeAll();
  void cancelAll();
  void update(std::int64_t tick);  // once a tick, with the clock's tick count
  std::size_t activeCount() const;
  void clear();

 private:
  bool step(Tween& t, std::int64_t tick);  // true when finished
  std::vector<std::shared_ptr<Tween>> tweens_;
  std::vector<std::shared_ptr<Tween>> added_;
  bool updating_ = false;
  std::int64_t now_ = 0;
};

}  // namespace engine
