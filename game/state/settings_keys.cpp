// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/state/settings_keys.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace game::settings {

namespace {
// Reads the two timeouts from the settings on each call, so a changed setting counts from the next
// call on.
double timeoutSetting(const char* key, double fallback) {
  auto& s = engine::rt().settings();
  if (!s.has(key)) return fallback;
  auto v = s.getDouble(key);
  // The range is written negated so that NaN, which fails both comparisons, is refused too; 100
  // and 600000 themselves pass.
  if (!v || !(*v >= 100 && *v <= 600000)) {
    engine::log(std::string("settings: ") + key + " is not a time of 100 to 600000 ms; " +
                std::to_string(static_cast<long>(fallback)) + " is used");
    return fallback;
  }
  return *v;
}
}  // namespace

double scoreTimeoutMs() { return timeoutSetting(kScoreTimeout, kScoreTimeoutDefaultMs); }
double adsTimeoutMs() { return timeoutSetting(kAdsTimeout, kAdsTimeoutDefaultMs); }

}  // namespace game::settings
