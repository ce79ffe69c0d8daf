// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AdsManager: advertising through the two ad networks ("admob", "chartboost") under a
// configuration the maker can change remotely. It holds both networks' account settings,
// fetches the configuration from the ads-manager server at the end of loading, keeps the
// usage counters in ads.sys, loads ads ahead of time and shows a banner or an interstitial
// on request, falling back from one network to the other.
//
// A network the build does not have ("missing", the desktop default) is skipped
// everywhere, so every show request then only counts.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ads/ads.h"
#include "engine/net/http.h"
#include "game/state/settings_keys.h"

namespace game {

class AdsManager : public std::enable_shared_from_this<AdsManager> {
 public:
  static constexpr const char* kFile = "ads.sys";
  static constexpr double kFetchTimeoutMs = settings::kAdsTimeoutDefaultMs;
  static inline const std::vector<std::string> kKinds = {"banner", "interstitial", "rewardedVideo"};
  static inline const std::vector<std::string> kNetworks = {"admob", "chartboost"};

  AdsManager();

  // Takes over url, timeoutMs (of the configuration fetch), AppId, the whole priorityNetwork record and positionBanner, merges
  // "admob" and "chartboost" into the network settings, counts an application start and
  // clears every loading flag. Members left out keep their values.
  void init(const nlohmann::json& settings);
  // Fetches the remote configuration, then initialises the networks and calls done, which
  // runs whatever happened to the request.
  void getData(std::function<void()> done);

  void showBanner();
  void hideBanner();
  void showInterstitial(std::function<void()> onClosed = {});
  bool checkShow() const;
  bool checkLoadedAdmob(const std::string& kind) const { return checkLoaded("admob", kind); }
  bool checkLoadedChartboost(const std::string& kind) const { return checkLoaded("chartboost", kind); }
  void setDataAds(const nlohmann::json& data);
  bool showAdmob(const std::string& kind, const engine::AdShowOptions& options = {}) {
    return showOn("admob", kind, options);
  }
  bool showChartboost(const std::string& kind) { return showOn("chartboost", kind, {}); }
  void show(const std::string& kind);
  void loadAdmob(const std::optional<std::vector<std::string>>& kinds = std::nullopt) { load("admob", kinds); }
  void loadChartboost(const std::optional<std::vector<std::string>>& kinds = std::nullopt) {
    load("chartboost", kinds);
  }

  // The configuration request: base/getdata with its six query keys in order, each value
  // percent-encoded (a model name with a space would otherwise make an invalid address).
  std::string configUrl() const;

  // ---- State, readable by tests and the dump
  const nlohmann::json& networkSettings(const std::string& net) const;
  const nlohmann::json& priorities() const { return priority_; }
  const nlohmann::json& appConfig() const { return app_; }
  int countStartAds() const { return countStartAds_; }
  int countStartShow() const { return countStartShow_; }
  int interstitialCounter() const { return interstitialCounter_; }
  bool isInitialised(const std::string& net) const;
  bool isLoading(const std::string& net, const std::string& kind) const;
  bool hasPending(const std::string& net, const std::string& kind) const;
  // Show requests for an interstitial, and those that passed the frequency to `show`.
  int interstitialRequests() const { return interstitialRequests_; }
  int interstitialsTried() const { return interstitialsTried_; }
  // Ads put on screen through this manager, by kind.
  int shown(const std::string& kind) const;
  bool fetching() const { return request_ != 0; }
  // Drops a configuration request still out (its callback never runs).
  void cancelFetch();
  // Nothing secret: the server key and the account ids stay out.
  nlohmann::json dump() const;

  // The start-up settings record for init from the game's settings (placeholder defaults;
  // each overridable in settings.json, the environment or on the command line).
  static nlohmann::json startupSettings();
  // Compiled-in defaults of the settings that startupSettings and configUrl read, for the
  // app's defaults table (so the environment can override them too).
  static std::map<std::string, std::string> settingDefaults();

 private:
  bool present(const std::string& net) const;
  bool enabled(const std::string& net) const;  // present and adStatus 1
  bool serves(const std::string& net, const std::string& kind) const;
  std::vector<std::string> servedKinds(const std::string& net) const;
  int priorityOf(const std::string& kind) const;
  std::string platformKey() const;  // "android" or "ios"
  std::string unitId(const std::string& kind) const;
  bool checkLoaded(const std::string& net, const std::string& kind) const;
  bool showOn(const std::string& net, const std::string& kind, const engine::AdShowOptions& options);
  void load(const std::string& net, const std::optional<std::vector<std::string>>& kinds);
  void initNetworks();
  void onEvent(const std::string& net, const engine::AdEvent& e);
  void setPending(const std::string& net, const std::string& kind, engine::AdShowOptions options);
  void readCounters();
  void writeCounters() const;
  void applyApp();

  std::string url_;
  double fetchTimeoutMs_ = kFetchTimeoutMs;
  std::string appId_;
  nlohmann::json priority_;
  std::string positionBanner_ = "bottom";
  std::map<std::string, nlohmann::json> nets_;
  nlohmann::json app_ = nlohmann::json::object();

  int countStartAds_ = 0, countStartShow_ = 0;
  std::map<std::string, bool> initialised_;
  std::map<std::string, std::map<std::string, bool>> loading_;
  std::map<std::string, std::map<std::string, std::optional<engine::AdShowOptions>>> pending_;
  std::function<void()> onClosed_;
  int interstitialCounter_ = 0;
  int interstitialRequests_ = 0, interstitialsTried_ = 0;
  std::map<std::string, int> shown_;
  engine::RequestId request_ = 0;
};

// The module: made on first use.
AdsManager& adsManager();
std::shared_ptr<AdsManager> adsManagerPtr();
// A fresh module (tests; a runtime reset). Requests of the old one are cancelled.
void resetAdsManager();

// Merges src into dst member by member: records into records of the same name (a record
// the target lacks is not made, and a record of the target is never replaced by a value
// that is not one), "", false and null skipped. Numeric text stays text.
void mergeRecord(nlohmann::json& dst, const nlohmann::json& src);

}  // namespace game
