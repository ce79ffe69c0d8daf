#pragma once
// Settings keys of the game's flags (--level N, --autoplay, ...). Start-up declares the flags
// and their defaults; the modules below read the values by these keys.
namespace game::settings {

inline constexpr const char* kLevel = "level";               // --level N
inline constexpr const char* kAutoplay = "autoplay";         // --autoplay
inline constexpr const char* kScoreServer = "score-server";  // --score-server URL
inline constexpr const char* kAdsServer = "ads-server";      // --ads-server URL
inline constexpr const char* kAds = "ads";                   // --ads missing|house

}  // namespace game::settings
