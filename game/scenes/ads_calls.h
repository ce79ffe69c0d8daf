// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screens' calls into the ads manager: the menu's banner and the configuration fetch of
// the first loading scene. Each call is counted for the dump and the tests, then handed to
// the ads manager.
#include <functional>

namespace game::adsCalls {

void showBanner();
void hideBanner();
// Fetches the ads configuration; done runs when the fetch has completed (successfully or
// not).
void getData(std::function<void()> done);

struct Counts {
  int showBanner = 0;
  int hideBanner = 0;
  int getData = 0;
  bool bannerShown = false;
};
const Counts& counts();
void resetCounts();

}  // namespace game::adsCalls
