// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/ads_calls.h"

#include "game/services/ads_manager.h"

namespace game::adsCalls {

namespace {
// Forwards three calls to the ads manager and counts each one before handing it over, so the tally
// holds requests made, whatever the manager does with them.
Counts state;
}

void showBanner() {
  ++state.showBanner;
  state.bannerShown = true;
  adsManager().showBanner();
}

void hideBanner() {
  ++state.hideBanner;
  state.bannerShown = false;
  adsManager().hideBanner();
}

void getData(std::function<void()> done) {
  ++state.getData;
  adsManager().getData(std::move(done));
}

const Counts& counts() { return state; }
void resetCounts() { state = {}; }

}  // namespace game::adsCalls
