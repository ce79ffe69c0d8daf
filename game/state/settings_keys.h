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
inline constexpr const char* kSteering = "steering";           // --steering joystick|pointer

// Settings without a flag, read from settings.json or the environment (REEFBITE_...).
inline constexpr const char* kSocialPage = "social-page";  // the maker's page on a social network; none unless set
inline constexpr const char* kWebsite = "website";         // the maker's website; the build's homepage unless set

// The ads manager's ids and the ads server's key: placeholders unless set (never real ones
// in the source).
inline constexpr const char* kAdsServerKey = "ads-server-key";
inline constexpr const char* kAdsAppId = "ads-app-id";
inline constexpr const char* kAdmobAppIdAndroid = "admob-app-id-android";
inline constexpr const char* kAdmobBannerAndroid = "admob-banner-android";
inline constexpr const char* kAdmobInterstitialAndroid = "admob-interstitial-android";
inline constexpr const char* kAdmobRewardedVideoAndroid = "admob-rewarded-video-android";
inline constexpr const char* kAdmobAppIdIos = "admob-app-id-ios";
inline constexpr const char* kAdmobBannerIos = "admob-banner-ios";
inline constexpr const char* kAdmobInterstitialIos = "admob-interstitial-ios";
inline constexpr const char* kAdmobRewardedVideoIos = "admob-rewarded-video-ios";
inline constexpr const char* kChartboostAppIdAndroid = "chartboost-app-id-android";
inline constexpr const char* kChartboostSignatureAndroid = "chartboost-signature-android";
inline constexpr const char* kChartboostAppIdIos = "chartboost-app-id-ios";
inline constexpr const char* kChartboostSignatureIos = "chartboost-signature-ios";

inline constexpr double kScoreTimeoutDefaultMs = 30000;
inline constexpr double kAdsTimeoutDefaultMs = 10000;

// How long a request to the score server may take, and the fetch of the ads configuration,
// in milliseconds. A setting outside 100 ms to 10 min, or not a number, is logged and the
// default used.
double scoreTimeoutMs();
double adsTimeoutMs();

}  // namespace game::settings
