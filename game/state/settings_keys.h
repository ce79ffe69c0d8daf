// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Settings keys of the game's flags (--level N, --autoplay, ...). Start-up declares the flags
// and their defaults; the modules below read the values by these keys.
namespace game::settings {

inline constexpr const char* kLevel = "level";                 // --level N
inline constexpr const char* kAutoplay = "autoplay";           // --autoplay
inline constexpr const char* kScoreServer = "score-server";    // --score-server URL
inline constexpr const char* kAdsServer = "ads-server";        // --ads-server URL
inline constexpr const char* kAds = "ads";                     // --ads missing|house
inline constexpr const char* kScoreTimeout = "score-timeout";  // --score-timeout MS
inline constexpr const char* kAdsTimeout = "ads-timeout";      // --ads-timeout MS
inline constexpr const char* kDaily = "daily";                 // --daily [YYYY-MM-DD]

inline constexpr double kScoreTimeoutDefaultMs = 30000;
inline constexpr double kAdsTimeoutDefaultMs = 10000;

// How long a request to the score server may take, and the fetch of the ads configuration,
// in milliseconds. A setting outside 100 ms to 10 min, or not a number, is logged and the
// default used.
double scoreTimeoutMs();
double adsTimeoutMs();

}  // namespace game::settings
