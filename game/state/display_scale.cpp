// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/display_scale.h"

#include <optional>

namespace game {

namespace {
// Keeps the published display factors and a hold that can freeze them. A new pair goes straight
// into the record, or waits in the hold while it is on, each later pair replacing the one waiting.
DisplayScale& record() {
  static DisplayScale s;
  return s;
}
struct Hold {
  bool on = false;
  std::optional<DisplayScale> waiting;  // the window's latest, while held
};
Hold& hold() {
  static Hold h;
  return h;
}
void publish(const DisplayScale& s) {
  if (hold().on) {
    hold().waiting = s;
  } else {
    record() = s;
  }
}
}  // namespace

const DisplayScale& displayScale() { return record(); }

void setDisplayScale(double dx, double dy) { publish({dx, dy}); }

void holdDisplayScale() { hold().on = true; }

void releaseDisplayScale() {
  auto& h = hold();
  h.on = false;
  // With nothing published during the hold, the record stays as it was.
  if (h.waiting) record() = *h.waiting;
  h.waiting.reset();
}

void resetDisplayScale() {
  record() = DisplayScale{};
  hold() = Hold{};
}

}  // namespace game
