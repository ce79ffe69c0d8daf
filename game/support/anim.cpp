// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/anim.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace game::libMovie {

// Plays pictures held together in one group by switching their visibility. newAnim makes the
// frames hidden and shows the first; play resets the sequence and starts the listener, which calls
// step on each tick until a stop or the last pass. sequence_ holds frame numbers, position_ the
// place in it and current_ the frame number, all counted from 1. Each change of current_ comes
// between hiding the old frame and showing the new one, so two frames are not seen at once.
std::shared_ptr<Anim> Anim::newAnim(const std::shared_ptr<engine::Group>& parent, const std::vector<std::string>& files,
                                    std::optional<std::pair<double, double>> size) {
  auto anim = std::make_shared<Anim>();
  engine::parentOrStage(parent)->insert(anim);
  for (const auto& f : files) {
    if (f.empty()) break;
    auto img = size ? engine::Image::create(anim, f, size->first, size->second) : engine::Image::create(anim, f);
    img->x = 0;
    img->y = 0;
    img->isVisible = false;
    anim->frames_.push_back(img);
  }
  const int n = anim->numFrames();
  anim->sequence_.clear();
  for (int i = 1; i <= n; ++i) anim->sequence_.push_back(i);
  anim->show(1, true);
  return anim;
}

void Anim::show(int frame, bool visible) {
  // The sequence given to play is not checked: a number outside the frames ends here, and that
  // step shows nothing.
  if (frame < 1 || frame > numFrames()) return;
  frames_[static_cast<size_t>(frame - 1)]->isVisible = visible;
}

void Anim::startTicking() {
  if (ticking_.isSet()) return;
  // A strong pointer in the listener would let the tick keep the animation alive. The lock holds
  // it for one step, even if the callback drops it.
  std::weak_ptr<Anim> weak = std::static_pointer_cast<Anim>(shared_from_this());
  listenEnterFrame(ticking_, [weak] {
    if (auto self = weak.lock()) self->step();
  });
}

void Anim::stopTicking() { ticking_.remove(); }

void Anim::play(PlayOptions options) {
  stopTicking();
  show(current_, false);

  const int n = numFrames();
  sequence_.clear();
  for (int i = 1; i <= n; ++i) sequence_.push_back(i);
  position_ = 1;
  loopCount_ = 0;
  passes_ = 0;
  removeAtEnd_ = false;
  endAlpha_ = 1;
  // A play that replaces a running one discards its callback uncalled.
  onComplete_ = nullptr;

  if (!options.frame.empty()) sequence_ = std::move(options.frame);
  if (options.loop) loopCount_ = *options.loop < 0 ? 0 : *options.loop;
  removeAtEnd_ = options.remove;
  endAlpha_ = options.alpha;
  onComplete_ = std::move(options.onComplete);

  if (sequence_.empty()) return;  // no frames at all: nothing to play
  current_ = sequence_.front();
  cursor_ = current_;
  show(current_, true);
  startTicking();
}

const engine::Image* Anim::shownFrame() const {
  if (frames_.empty()) return nullptr;
  return frames_[static_cast<size_t>(std::clamp(current_ - 1, 0, numFrames() - 1))].get();
}

double Anim::shownWidth(double scale) const {
  auto f = shownFrame();
  return f ? f->width() * std::fabs(scale) : 0;
}

double Anim::shownHeight(double scale) const {
  auto f = shownFrame();
  return f ? f->height() * std::fabs(scale) : 0;
}

void Anim::step() {
  if (isRemoved() || parent().expired()) {
    // Taken off the display by its owner: an animation nobody sees stops ticking.
    stopTicking();
    return;
  }
  if (paused_) return;
  show(current_, false);
  cursor_ += speed_;
  // With speed 0.25 at frame 3 the cursor reads 3.25, 3.5, 3.75, then 4, and the fourth tick moves
  // on. The cursor restarts at each new frame number, so a speed above 1 still advances one place
  // per tick.
  if (std::floor(cursor_) > current_) {
    position_ += 1;
    if (position_ <= static_cast<int>(sequence_.size())) {
      current_ = sequence_[static_cast<size_t>(position_ - 1)];
      cursor_ = current_;
    } else if (loopCount_ > 0) {
      passes_ += 1;
      position_ = 1;
      current_ = sequence_.front();
      cursor_ = current_;
      // The last pass ends with the sequence's first frame on show, not its last.
      if (passes_ == loopCount_) {
        show(current_, true);
        stopTicking();
        if (removeAtEnd_) removeSelf();
        alpha = endAlpha_;
        // The callback may start another play or drop the object: run it last.
        auto done = std::move(onComplete_);
        onComplete_ = nullptr;
        if (done) done();
        return;
      }
    } else {
      position_ = 1;
      current_ = sequence_.front();
      cursor_ = current_;
    }
  }
  show(current_, true);
}

void Anim::stop() { stopTicking(); }

void Anim::stopAtFrame(int k) {
  if (k > numFrames() || k < 1) {
    engine::log("At movievexa:stopAtFrame");
    engine::log("Error: not Frame");
    return;
  }
  stopTicking();
  show(current_, false);
  current_ = k;
  show(current_, true);
}

void Anim::stopAtFrame(const nlohmann::json& k) {
  if (!k.is_number()) {
    engine::log("At movievexa:stopAtFrame");
    engine::log("Error: not numner");
    return;
  }
  const double v = k.get<double>();
  if (!std::isfinite(v) || v != std::floor(v)) {
    // Frames are whole numbers; a fraction names no frame.
    engine::log("At movievexa:stopAtFrame");
    engine::log("Error: not Frame");
    return;
  }
  // Tested as a double, because casting one outside int's range is undefined. numFrames() + 1 is a
  // frame that cannot exist, so the int overload logs it.
  if (v > numFrames() || v < 1) {
    stopAtFrame(numFrames() + 1);
    return;
  }
  stopAtFrame(static_cast<int>(v));
}

}  // namespace game::libMovie
