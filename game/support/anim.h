// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libMovie: a list of separate frame pictures played as one animated object, driven by the
// display tick. Every frame is created up front; playing only switches which one is visible.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/types.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "game/support/scene_clock.h"

namespace game::libMovie {

struct PlayOptions {
  std::vector<int> frame;   // the sequence; empty: every frame 1..n
  std::optional<int> loop;  // passes; 0, negative or none: endless
  bool remove = false;      // leave the parent when the last pass ends
  double alpha = 1;         // opacity given when the last pass ends
  std::function<void()> onComplete;
};

class Anim : public engine::Group {
 public:
  // Frames are read in order up to the first empty name. With a size every frame is made at
  // that size, otherwise at its natural size. A null parent puts it on the stage.
  static std::shared_ptr<Anim> newAnim(const std::shared_ptr<engine::Group>& parent,
                                       const std::vector<std::string>& files,
                                       std::optional<std::pair<double, double>> size = std::nullopt);

  void setSpeed(double speed) { speed_ = speed; }
  double speed() const { return speed_; }
  void play(PlayOptions options = {});
  void stop();
  // A paused animation holds its frame and its place in the sequence, playing or not; a play
  // meanwhile starts held. Resume goes on from there.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  // Shows frame k (1-based) and stops. A bad k is logged and changes nothing.
  void stopAtFrame(int k);
  void stopAtFrame(const nlohmann::json& k);  // "not a number" when k is not one

  int numFrames() const { return static_cast<int>(frames_.size()); }
  int currentFrame() const { return current_; }
  bool isPlaying() const { return ticking_.isSet(); }
  const std::vector<int>& sequence() const { return sequence_; }
  int position() const { return position_; }
  double cursor() const { return cursor_; }
  int passesDone() const { return passes_; }
  const std::vector<std::shared_ptr<engine::Image>>& frames() const { return frames_; }
  // The frame on show (the first before any was shown); null when there are no frames.
  const engine::Image* shownFrame() const;
  // The shown frame's size at a scale, mirroring ignored; 0 when there are no frames.
  double shownWidth(double scale) const;
  double shownHeight(double scale) const;

  // One display tick; the enter-frame listener calls it while playing.
  void step();

 private:
  void show(int frame, bool visible);
  void startTicking();
  void stopTicking();

  std::vector<std::shared_ptr<engine::Image>> frames_;
  std::vector<int> sequence_;
  int position_ = 1, current_ = 1, loopCount_ = 0, passes_ = 0;
  double cursor_ = 1, speed_ = 1, endAlpha_ = 1;
  bool removeAtEnd_ = false, paused_ = false;
  std::function<void()> onComplete_;
  ListenerSlot ticking_;
};

}  // namespace game::libMovie
