// SPDX-License-Identifier: GPL-3.0-or-later
// The options popup: music and effects volumes, the fish's speed, the language and the way
// to reset the saved progress. Every change is applied at once and saved when it is made;
// a volume slider held on a key or a finger is saved when the knob stops (a short pause, or
// letting go), when the popup closes and when the game ends, not on every tick it moves.
// Opened from the pause popup the speed and the reset are locked.
#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/mask.h"
#include "engine/input/input.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/options.h"
#include "game/state/save_data.h"
#include "game/state/screen_flags.h"
#include "game/support/audio_channels.h"
#include "game/support/focus_cursor.h"
#include "game/support/scene_clock.h"
#include "game/scenes/popup.h"

namespace game {

using engine::rt;

namespace {

// Builds the panel in build(), attaches its touch listeners in show(), and takes button and key
// events in action() and key() until willHide() saves and detaches. Touches and held keys both end
// in slider(), which needs a Began before it accepts a Moved or an Ended. Volumes are applied as
// the knob moves and gathered in one PendingVolumes system, while the speed is settled only on
// release. Choosing a language empties the panel and runs build() and show() again, so callbacks
// look up the popup and its members afresh instead of holding on to images.
constexpr double kBarX = 510;
constexpr double kBarW = 260;
constexpr double kBarH = 26;

// Focus positions.
enum Focus : int { kClose = 1, kMusic, kSound, kSpeed, kEnglish, kVietnamese, kReset };

// The grey image exists on the speed row only, so code shared by the three sliders has to test it
// for null.
struct Slider {
  std::string name;  // "music", "sound", "speed"
  std::shared_ptr<engine::Image> empty, fill, knob, grey;
  bool active = true;
  bool held = false;  // the slider has the touch (or the held key)
  // reference is the x that the next movement is measured from. startX is where the knob stood
  // when a direction key went down; a touch brings its own start in the event.
  double reference = 0, startX = 0;
  ListenerSlot listener;
  // The bar is placed by its middle: it runs from 510 - 130 = 380 to 510 + 130 = 640.
  double left() const { return kBarX - kBarW / 2; }
  double right() const { return kBarX + kBarW / 2; }
  double centre() const { return kBarX; }
};

struct Box {
  std::string value;  // "en", "vn"
  std::shared_ptr<engine::Image> box;
  ListenerSlot listener;
};

// The volumes not yet written, and the timer that writes them once the knob rests.
constexpr double kVolumeSaveMs = 250;

// One timer serves both volumes. Values are stored under their save keys, so a newer value
// replaces the one still waiting.
struct PendingVolumes : engine::System {
  nlohmann::json values = nlohmann::json::object();
  TimerSlot timer;

  void flush() {
    // Cancelled first, so that a flush made by hand leaves no timer to fire later.
    timer.cancel();
    if (values.empty()) return;
    saveData(values);
    values = nlohmann::json::object();
  }
  void shutdown() override { flush(); }
};

// The static pointer is weak and does not own the system; once the runtime lets go of it, the next
// call makes and registers a new one.
PendingVolumes& pendingVolumes() {
  static std::weak_ptr<PendingVolumes> live;
  auto p = live.lock();
  if (!p) {
    // A system, so the last change is written when the game ends with the popup open.
    p = std::make_shared<PendingVolumes>();
    rt().addSystem(p);
    live = p;
  }
  return *p;
}

// A volume changed: written once it has rested for kVolumeSaveMs.
void saveVolumeSoon(const char* key, double value) {
  PendingVolumes& p = pendingVolumes();
  p.values[key] = value;
  // The callback captures nothing and asks for the system again when it fires.
  p.timer.set(rt().timers().performWithDelay(kVolumeSaveMs, [](int) { pendingVolumes().flush(); }));
}

void saveVolumesNow() { pendingVolumes().flush(); }

// Gives the 1-based stop of a speed. A speed that is not in the configured list counts as stop 2,
// the middle one.
int speedIndex(int moveSpeed) {
  const auto& s = config().arrSpeed;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == moveSpeed) return static_cast<int>(i) + 1;
  return 2;
}

class OptionKind : public PopupKind {
 public:
  PopupSide side() const override { return PopupSide::Bottom; }

  // Runs when the panel is first made and again after each language choice, so it sets every
  // member it uses from the start. It builds everything unlocked; show() applies the locks.
  void build(PopupScene& p) override {
    const std::string& img = config().path.image;
    const std::string& lang = options().language;
    p.addPanel();
    p.addTitle("txtoption_" + lang + ".png");
    auto close = p.addCloseButton("closeoption");

    const std::array<std::pair<const char*, double>, 3> rows = {{{"music", 150}, {"sound", 200}, {"speed", 250}}};
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& [name, labelY] = rows[i];
      Slider& s = sliders_[i];
      // A fresh Slider drops the old images and clears held and the lock left from the previous
      // panel.
      s = Slider{};
      s.name = name;
      auto label = engine::Image::create(p.group, img + "txt" + name + "_" + lang + ".png", 200, 44);
      label->anchorX = 0;
      label->x = 140;
      label->y = labelY;
      const double y = labelY + 5;
      s.empty = engine::Image::create(p.group, img + "bar_option2.png", kBarW, kBarH);
      s.empty->x = kBarX;
      s.empty->y = y;
      s.fill = engine::Image::create(p.group, img + "bar_option1.png", kBarW, kBarH);
      s.fill->x = kBarX;
      s.fill->y = y;
      s.fill->setMask(engine::Mask::load(img + "mask_bar_option.png"));
      s.knob = engine::Image::create(p.group, img + "fish_option.png", 50, 40);
      s.knob->name = name;
      s.knob->y = y;
      double offset = 0;
      if (s.name == "music") {
        offset = options().volumeMusic * kBarW;
      } else if (s.name == "sound") {
        offset = options().volumeSound * kBarW;
      } else {
        const int k = speedIndex(options().moveSpeed);
        // The speed has three stops, at 0, 130 and 260 along the bar.
        offset = k == 1 ? 0 : (k == 2 ? kBarW / 2 : kBarW);
      }
      // Keeps the knob on the bar even if a stored volume lies outside 0 to 1.
      offset = std::clamp(offset, 0.0, kBarW);
      s.knob->x = s.left() + offset;
      // The mask is offset from the bar's left end while the knob uses the group's x: a volume of
      // 0.5 gives maskX 130 and a knob at 380 + 130 = 510.
      s.fill->maskX = offset;
      if (s.name == "speed") {
        s.grey = engine::Image::create(p.group, img + "fish_option_dis.png", 50, 40);
        s.grey->x = s.knob->x;
        s.grey->y = y;
        s.grey->isVisible = false;
      }
    }

    const std::array<std::pair<const char*, double>, 2> langs = {{{"en", 140}, {"vn", 380}}};
    for (size_t i = 0; i < langs.size(); ++i) {
      Box& b = boxes_[i];
      b = Box{};
      b.value = langs[i].first;
      b.box = engine::Image::create(p.group, img + "btnuncheck.png", 44, 44);
      b.box->name = "language";
      b.box->anchorX = 0;
      b.box->x = langs[i].second;
      b.box->y = 320;
      auto label = engine::Image::create(p.group, img + (i == 0 ? "txten.png" : "txtvi.png"), 140, 44);
      label->anchorX = 0;
      label->x = langs[i].second + 60;
      label->y = 320;
    }
    check_ = engine::Image::create(p.group, img + "btncheck.png", 44, 44);
    check_->anchorX = 0;
    check_->y = 320;
    // Must follow the loop above, because the check mark takes its x from the boxes.
    putCheck(options().language);

    resetActive_ = true;
    auto reset =
        p.addButton("resetdata", "btnreset1_" + lang + ".png", "btnreset2_" + lang + ".png", 160, 60, 590, 400);
    resetGrey_ = engine::Image::create(p.group, img + "btnreset_dis_" + lang + ".png", 160, 60);
    resetGrey_->x = 590;
    resetGrey_->y = 400;
    resetGrey_->isVisible = false;

    // The order must match the Focus values, from 1 for the close button to 7 for the reset: key()
    // turns a focus position straight into a slider or box index. The names cannot tell the two
    // language boxes apart.
    p.addItem("closeoption", close);
    p.addItem("music", sliders_[0].knob);
    p.addItem("sound", sliders_[1].knob);
    p.addItem("speed", sliders_[2].knob);
    p.addItem("language", boxes_[0].box);
    p.addItem("language", boxes_[1].box);
    p.addItem("resetdata", reset);
  }

  void show(PopupScene& p) override {
    // Listeners hold the popup weakly, so they neither keep it alive nor act once it is gone.
    std::weak_ptr<PopupScene> weak = p.weak_from_this();
    for (Box& b : boxes_) {
      // Copied for the listener, since choosing a language replaces the boxes while that listener
      // is still running.
      const std::string value = b.value;
      listenTouch(b.listener, b.box, [weak, value](engine::TouchEvent& e) {
        auto me = weak.lock();
        auto* k = me ? dynamic_cast<OptionKind*>(me->kindObject()) : nullptr;
        if (!k) return false;
        if (e.phase == engine::TouchPhase::Began) k->chooseLanguage(*me, value);
        return true;
      });
    }
    const bool full = p.feature && *p.feature == "full";
    for (size_t i = 0; i < sliders_.size(); ++i) {
      Slider& s = sliders_[i];
      // A locked speed knob gets no touch listener at all; keys can still reach it and are stopped
      // in slider() by the active flag.
      if (s.name == "speed" && !full) continue;
      listenTouch(s.listener, s.knob, [weak, i](engine::TouchEvent& e) {
        auto me = weak.lock();
        auto* k = me ? dynamic_cast<OptionKind*>(me->kindObject()) : nullptr;
        if (!k) return false;
        Slider& sl = k->sliders_[i];
        // The knob takes the focus for this touch, so the drag goes on when the finger slides off
        // the image.
        if (e.phase == engine::TouchPhase::Began) rt().input().setFocus(sl.knob, e.id);
        k->slider(sl, e.phase, e.x, e.xStart);
        if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled)
          rt().input().releaseFocus(e.id);
        return true;
      });
    }
    Slider& speed = sliders_[2];
    if (full) {
      p.buttons["resetdata"]->setEnabled(true);
    } else {
      speed.fill->isVisible = false;
      speed.grey->isVisible = true;
      speed.active = false;
      // Checked again in action(), so a reset request is refused there too.
      resetActive_ = false;
      resetGrey_->isVisible = true;
    }
    p.buttons["closeoption"]->setEnabled(true);
    p.showStep({}, false);
  }

  void action(PopupScene& p, const std::string& button) override {
    if (button == "closeoption") {
      stopSlideChange();
      if (p.comefrom == "pause") {
        p.chain("pause", "option");
      } else {
        // The game resumes only when the popup closes for good; going back to the pause popup
        // leaves it paused.
        setPause(false);
        p.close();
      }
    } else if (button == "resetdata") {
      if (!resetActive_) return;
      stopSlideChange();
      // Written before the reset popup takes over, so no volume is left waiting while the progress
      // is dealt with.
      saveVolumesNow();
      p.chain("resetdata", "option");
    }
  }

  // Left and right move the focused slider while held, and select picks a language. It returns
  // false for what it does not handle, such as select on the close or reset button.
  bool key(PopupScene& p, const focusNav::Key& key) override {
    const engine::TouchPhase phase = key.phase();
    // With nothing focused the position is 0, which falls outside every range tested below.
    const int pos = p.focused.value_or(0);
    const bool onKnob = pos >= kMusic && pos <= kSpeed;
    if (key.horizontal()) {
      if (phase == engine::TouchPhase::Began) {
        if (!onKnob) return false;
        if (!cursorShown()) return true;
        const auto i = static_cast<size_t>(pos - kMusic);
        Slider& s = sliders_[i];
        // The cursor's own timer is stopped because the repeating step below places the cursor
        // itself.
        cursorObject()->removeTimer();
        s.startX = s.knob->x;
        // Starts the hold with the knob's own x as reference, so each later step is measured from
        // where the knob stands.
        slider(s, engine::TouchPhase::Began, s.knob->x, s.startX);
        const double step = key.is(focusNav::Button::Left) ? -1 : 1;
        std::weak_ptr<PopupScene> weak = p.weak_from_this();
        slideChange_.set(rt().timers().performWithDelay(
            1,
            [weak, i, step](int) {
              auto me = weak.lock();
              auto* k = me ? dynamic_cast<OptionKind*>(me->kindObject()) : nullptr;
              if (!k) return;
              Slider& sl = k->sliders_[i];
              // Each firing asks for one unit more or less, which changes a volume by 1/260, and
              // slider() stops it at the ends.
              k->slider(sl, engine::TouchPhase::Moved, sl.knob->x + step, sl.startX);
              auto pt = me->itemPoint(static_cast<int>(i) + kMusic);
              cursorObject()->setPosition(pt.x, pt.y, true);
            },
            0));
        return true;
      }
      // Stopped before the focus is looked at, so a released key ends the movement whatever is
      // focused by then.
      stopSlideChange();
      if (onKnob) {
        Slider& s = sliders_[static_cast<size_t>(pos - kMusic)];
        // For the speed this snaps to a stop: a short press to the right from 380 to 390 ends at
        // the centre, 510.
        slider(s, engine::TouchPhase::Ended, s.knob->x, s.startX);
        auto pt = p.itemPoint(pos);
        cursorObject()->setPosition(pt.x, pt.y, true);
      }
      return true;
    }
    if (key.is(focusNav::Button::Select) && cursorShown() && pos >= kMusic && pos <= kVietnamese) {
      if (phase == engine::TouchPhase::Began && pos >= kEnglish) {
        cursorObject()->effectPress();
        chooseLanguage(p, boxes_[static_cast<size_t>(pos - kEnglish)].value);
      }
      // Select on a slider is taken without effect, and so is its release on a language box.
      return true;
    }
    return false;
  }

  void willHide(PopupScene& /*p*/) override {
    // The repeating step goes first, or it could change a volume again after the save.
    stopSlideChange();
    saveVolumesNow();
    detach();
  }

  nlohmann::json dump(const PopupScene& /*p*/) const override {
    nlohmann::json j;
    for (const Slider& s : sliders_) {
      // A slider has no images until build() has run, so it is left out of the dump.
      if (!s.knob) continue;
      j[s.name] = {
          {"knob", s.knob->x - s.left()}, {"mask", s.fill->maskX}, {"active", s.active}, {"fill", s.fill->isVisible}};
    }
    j["resetActive"] = resetActive_;
    j["check"] = checked_;
    j["slideChange"] = slideChange_.isActive();
    j["volumesUnsaved"] = !pendingVolumes().values.empty();
    return j;
  }

 private:
  void stopSlideChange() { slideChange_.cancel(); }

  void detach() {
    for (Slider& s : sliders_) s.listener.remove();
    for (Box& b : boxes_) b.listener.remove();
  }

  void putCheck(const std::string& value) {
    // Any value other than "vn" is treated as "en", so checked_ holds one of these two and can be
    // passed on to setLanguage().
    checked_ = value == "vn" ? "vn" : "en";
    check_->x = boxes_[checked_ == "vn" ? 1 : 0].box->x;
  }

  // Moves knob, fill mask and grey image together so they cannot drift apart; the range is 380 to
  // 640.
  void place(Slider& s, double x) {
    x = std::clamp(x, s.left(), s.right());
    s.knob->x = x;
    s.fill->maskX = x - s.left();
    if (s.grey) s.grey->x = x;
  }

  // The knob follows the finger's movement, not its place, and stops at the bar's ends.
  void slider(Slider& s, engine::TouchPhase phase, double x, double xStart) {
    if (phase == engine::TouchPhase::Began) {
      s.held = true;
      s.reference = x;
      return;
    }
    // Drops a move or release whose Began never came, or came to the slider before the panel was
    // rebuilt.
    if (!s.held) return;
    if (phase == engine::TouchPhase::Moved) {
      if (s.name == "speed" && !s.active) return;
      if (x < s.reference) {
        if (x < s.left()) {
          place(s, s.left());
        } else {
          // Shifts the knob by the distance since the last event: a finger going from 520 to 505
          // takes a knob at 510 to 495. Past an end the knob is pinned and the reference keeps its
          // last place inside the bar.
          place(s, s.knob->x - (s.reference - x));
          s.reference = x;
        }
      } else {
        if (x > s.right()) {
          place(s, s.right());
        } else {
          place(s, s.knob->x + (x - s.reference));
          s.reference = x;
        }
      }
      // The knob's place as a share of the bar: at 575 it is 195 / 260 = 0.75.
      const double value = (s.knob->x - s.left()) / kBarW;
      // A knob held against an end moves nowhere: nothing to apply or save.
      if (s.name == "music" && value != options().volumeMusic) {
        setVolumeMusic(value);
        saveVolumeSoon("volumeMusic", value);
        classControl::applyMusicVolume();
      } else if (s.name == "sound" && value != options().volumeSound) {
        setVolumeSound(value);
        saveVolumeSoon("volumeSound", value);
        classControl::applySoundVolume();
      }
      return;
    }
    if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Cancelled) {
      s.held = false;
      saveVolumesNow();
      if (s.name != "speed" || !s.active) return;
      // Starts from the current stop, so a release without movement puts the knob back where it
      // was.
      int k = speedIndex(options().moveSpeed);
      if (x < xStart) {
        // The direction and the half of the bar decide: dragged left from 640, a release at 520
        // gives stop 2 and one at 500 gives stop 1.
        k = x >= s.centre() ? 2 : 1;
      } else if (x > xStart) {
        k = x <= s.centre() ? 2 : 3;
      }
      place(s, k == 1 ? s.left() : (k == 2 ? s.centre() : s.right()));
      // The list of speeds may be shorter than the three stops; a stop without an entry leaves the
      // speed as it is.
      if (k >= 1 && k <= static_cast<int>(config().arrSpeed.size()))
        setMoveSpeed(config().arrSpeed[static_cast<size_t>(k - 1)]);
      saveData({{"moveSpeed", options().moveSpeed}});
    }
  }

  // Sets and saves the language and builds the panel again in it, in place. The value is a
  // copy: the box it came from is rebuilt on the way.
  void chooseLanguage(PopupScene& p, std::string value) {
    classControl::soundTouch();
    putCheck(value);
    setLanguage(checked_);
    saveData({{"language", options().language}});
    stopSlideChange();
    // Timer and listeners go before the images they work on are removed.
    detach();
    p.group->removeAll();
    p.buttons.clear();
    // Emptied because build() appends: leftover items would shift the focus positions.
    p.focusList.clear();
    p.panel.reset();
    build(p);
    show(p);
    // The focus position outlives the rebuild, so the cursor goes to the same item of the new
    // panel.
    if (p.focused) p.placeCursor(true);
  }

  // Always music, sound, speed; listeners and key() rely on these indexes.
  std::array<Slider, 3> sliders_;
  std::array<Box, 2> boxes_;
  std::shared_ptr<engine::Image> check_, resetGrey_;
  std::string checked_ = "en";
  bool resetActive_ = true;
  TimerSlot slideChange_;  // a direction key held on a slider: the knob moves on
};

}  // namespace

// The factory makes a new OptionKind on each call, so no slider or lock state is carried from one
// popup to the next.
void registerOptionPopupKind() {
  registerPopupKind("option", [] { return std::make_unique<OptionKind>(); });
}

}  // namespace game
