// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard worked by the key controller's buttons and by a physical keyboard's keys.
#include "game/support/keyboard.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/loaded_assets.h"
#include "game/support/bmf_font.h"
#include "game/support/key_controller.h"
#include "game/support/keyboard_tones.h"
#include "game/support/utf8.h"

namespace game {

using engine::rt;

// ---------------------------------------------------------------------------------------
// Key-controller navigation

void Keyboard::setHighlight(int row, std::optional<int> index) {
  // The old key gets its own colour back before the indices change, because they are what says
  // which key is highlighted. An empty index leaves no key highlighted but still records the row.
  if (auto old = highlightedKey()) fill(*old->face, baseColour(*old));
  currentRowKey = row;
  currentKeyInRow = index;
  if (auto now = highlightedKey()) fill(*now->face, colorHighlight_);
}

void Keyboard::moveHighlight(keyController::Button dir) {
  if (rows_.empty()) return;
  // With nothing highlighted, the first arrow only brings the highlight back, whatever its
  // direction. The remembered row may come from a taller layout: row 5 of alpha2 becomes row 4 on
  // alpha1.
  if (!currentKeyInRow) {
    setHighlight(std::clamp(currentRowKey, 1, numRowKey), 1);
    return;
  }
  int row = currentRowKey, idx = *currentKeyInRow;
  const int inRow = static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
  // Right and Left run on from row to row like reading order, but stop at the very first and very
  // last key.
  if (dir == keyController::Button::Right) {
    if (idx < inRow) {
      ++idx;
    } else if (row < numRowKey) {
      ++row;
      idx = 1;
    }
  } else if (dir == keyController::Button::Left) {
    if (idx > 1) {
      --idx;
    } else if (row > 1) {
      --row;
      idx = static_cast<int>(rows_[static_cast<size_t>(row - 1)].size());
    }
  } else {
    const double cx = key(row, idx)->x;
    // In the top or bottom row the clamp keeps the same row, and the search below then finds the
    // same key again at distance 0.
    row = std::clamp(dir == keyController::Button::Down ? row + 1 : row - 1, 1, numRowKey);
    double best = 1e18;
    const auto& r = rows_[static_cast<size_t>(row - 1)];
    for (size_t i = 0; i < r.size(); ++i) {
      const double d = std::fabs(r[i]->x - cx);
      // From x = 50, keys at 45 and 55 are both 5 away and the one at 55 is taken. The small
      // tolerance makes distances that differ only by rounding count as a tie.
      if (d <= best + 1e-9) {  // on a tie the right-most wins
        best = std::min(best, d);
        idx = static_cast<int>(i) + 1;
      }
    }
  }
  setHighlight(row, idx);
}

void Keyboard::stopArrowRepeat() {
  arrowTimer_.cancel();
  arrowKey_.reset();
}

void Keyboard::startArrowRepeat(keyController::Button dir) {
  stopArrowRepeat();
  arrowKey_ = dir;
  std::weak_ptr<Keyboard> weak = weak_from_this();
  // The caller has already made the first move, so a held arrow moves at about 0, 250, 370 and 490
  // ms. The repeat timer takes over the delay's slot, so stopArrowRepeat() ends whichever of them
  // is running.
  arrowTimer_.set(rt().timers().performWithDelay(kArrowDelayMs, [weak, dir](int) {
    auto kb = weak.lock();
    if (!kb || kb->arrowKey_ != dir) return;
    kb->moveHighlight(dir);
    kb->arrowTimer_.set(rt().timers().performWithDelay(
        kArrowRepeatMs,
        [weak, dir](int) {
          auto k2 = weak.lock();
          if (k2 && k2->arrowKey_ == dir) k2->moveHighlight(dir);
        },
        0));
  }));
}

bool Keyboard::onKeyEvent(const keyController::Event& e) {
  if (!keyListener_.isSet()) return false;
  if (!view->isOnStage()) {
    // The popup it was shown in has gone, and the keyboard with it.
    hide();
    return false;
  }
  auto key = e.press();
  if (!key) return false;
  // Keeps the keyboard alive to the end of the handler, even if something called from here drops
  // the last other reference.
  auto self = shared_from_this();

  // Comes before the OK test so that Return can submit when no key is highlighted. Like every path
  // here it returns false, even though the key was taken.
  if (physicalKey(e.keyName, key->phase())) return false;

  if (e.key->name == keyControllerOk) {
    if (key->began) {
      auto k = highlightedKey();
      if (!k || okHeld_) return false;
      okHeld_ = true;
      // The release goes to the key that was pressed, even if the highlight or the layout has
      // changed in between.
      okKey_ = k;
      stopArrowRepeat();
      auto c = k->centre();
      engine::TouchEvent t{.phase = engine::TouchPhase::Began, .x = c.x, .y = c.y, .xStart = c.x, .yStart = c.y};
      touchKey(k, t, true);
    } else if (okHeld_) {
      okHeld_ = false;
      auto k = okKey_;
      okKey_.reset();
      if (k) {
        auto c = k->centre();
        engine::TouchEvent t{.phase = engine::TouchPhase::Ended, .x = c.x, .y = c.y, .xStart = c.x, .yStart = c.y};
        touchKey(k, t, true);
      }
      // The press may have rebuilt the layout or hidden the keyboard, so the highlight is looked
      // up afresh and painted only while still listening.
      if (auto h = highlightedKey(); h && keyListener_.isSet()) fill(*h->face, colorHighlight_);
    }
    return false;
  }
  if (okHeld_) return false;  // arrows wait until the pressed key is let go

  if (key->arrow()) {
    if (key->began) {
      moveHighlight(*key->button);
      startArrowRepeat(*key->button);
    } else if (arrowKey_ == key->button) {
      stopArrowRepeat();
    }
    return false;
  }
  if (key->is(keyController::Button::Back) && key->began) hide();
  return false;
}

bool Keyboard::physicalKey(const std::string& rawName, engine::TouchPhase phase) {
  if (!textListener_.isSet() || !input) return false;
  if (rawName == "deleteBack") {
    // Held, it goes on removing as the on-screen key does.
    if (phase == engine::TouchPhase::Began) {
      if (auto h = highlightedKey()) fill(*h->face, baseColour(*h));
      // The row is kept, so the next arrow starts again from the first key of that row.
      currentKeyInRow.reset();
      deleteChar();
      startBackspaceRepeat();
    } else {
      stopBackspace();
    }
    return true;
  }
  // Return stands for OK while no on-screen key is highlighted; once the arrows have put the
  // highlight on a key, it presses that key as before. It acts on release, as the keys do,
  // so the screen beneath never hears half a key press.
  if (rawName == "center" && (enterHeld_ || (!highlightedKey() && !okHeld_))) {
    if (phase == engine::TouchPhase::Began) {
      enterHeld_ = true;
    } else if (enterHeld_) {
      enterHeld_ = false;
      // The flag is up only during hide(), so an ordinary hide is not reported as a submit. The
      // "enter" event goes out after hide() has been called.
      submitting_ = true;
      hide();
      submitting_ = false;
      emit({{"phase", "release"}, {"action", "enter"}});
    }
    return true;
  }
  return false;
}

void Keyboard::startBackspaceRepeat() {
  stopBackspace();
  std::weak_ptr<Keyboard> weak = weak_from_this();
  // Unlike the arrow delay, this one removes nothing itself: after the caller's first deletion the
  // next come at about 230 ms (160 + 70) and then every 70 ms.
  bsDelay_.set(rt().timers().performWithDelay(kBackspaceDelayMs, [weak](int) {
    auto kb = weak.lock();
    if (!kb) return;
    kb->bsRepeat_.set(rt().timers().performWithDelay(
        kBackspaceRepeatMs,
        [weak](int) {
          if (auto k2 = weak.lock()) k2->deleteChar();
        },
        0));
  }));
}

}  // namespace game
