// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/services/ads_manager.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/net/url.h"
#include "engine/system/device.h"
#include "engine/system/files.h"
#include "game/state/settings_keys.h"

namespace game {

using engine::rt;
using nlohmann::json;

namespace {

// A whole number from a number or a numeric text ("3", " 4 "); nullopt otherwise.
std::optional<long long> wholeNumber(const json& v) {
  // is_number_integer() is true for unsigned values too, so this check has to come before it.
  if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX))
    return LLONG_MAX;  // not -1
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    // The same bound as a numeric text: anything larger is garbage, not a counter.
    double d = v.get<double>();
    // Written as a negation so that NaN, which fails both comparisons, is turned away as well.
    // What passes is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (!(d > -1e10 && d < 1e10)) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    if (b == e) return std::nullopt;
    long long n = 0;
    bool neg = false;
    size_t i = b;
    // For " -4 " the trimmed range starts at the sign; neg becomes true, i steps on to the 4 and
    // the result is -4. A sign with nothing after it is refused by the next check.
    if (s[i] == '-' || s[i] == '+') neg = s[i++] == '-';
    if (i == e) return std::nullopt;
    for (; i < e; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
      // Tested before the multiplication, so n cannot overflow: at most it goes from 1000000000 to
      // 10000000009, and a further digit is refused.
      if (n > 1000000000LL) return std::nullopt;
      n = n * 10 + (s[i] - '0');
    }
    return neg ? -n : n;
  }
  return std::nullopt;
}

// A stored counter: a whole number, negative ones as 0, anything past the int range as its
// end (so 2^63-1, 2^64-1 or 1e300 do not come back as -1 or 0).
int counterOr0(const json& record, const char* key) {
  constexpr int kMax = std::numeric_limits<int>::max();
  if (!record.is_object() || !record.contains(key)) return 0;
  const json& v = record[key];
  // Floats are handled here because wholeNumber() refuses them from 1e10 up, while a counter of
  // 1e300 has to end at kMax. NaN fails d > 0 and gives 0.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!(d > 0)) return 0;
    // The bound comes before the cast, since casting a double outside the int range is undefined.
    return d >= kMax ? kMax : static_cast<int>(d);
  }
  const auto n = wholeNumber(v);
  // A text that is not a number, such as "12x", counts as 0 like a negative one.
  if (!n || *n <= 0) return 0;
  return *n >= kMax ? kMax : static_cast<int>(*n);
}

// One more start or show, stopping at the top of the range instead of wrapping.
void countUp(int& counter) {
  if (counter < std::numeric_limits<int>::max()) ++counter;
}

long long numberOr(const json& record, const char* key, long long fallback) {
  // A record that is not an object, a missing key and an unusable value all give the fallback, so
  // callers need no checks of their own; a text "1" works like the number 1.
  if (!record.is_object() || !record.contains(key)) return fallback;
  return wholeNumber(record[key]).value_or(fallback);
}

const char* choiceName(long long n) {
  switch (n) {
    case 1: return "admob";
    case 2: return "chartboost";
    case 3: return "admob_only";
    case 4: return "chartboost_only";
    case 5: return "random";
    // Null for 0 and for anything outside 1 to 5; show() takes it as "do nothing".
    default: return nullptr;
  }
}

json admobDefaults() {
  // The empty entries give the record its shape: mergeRecord() fills a nested record only where
  // one is already present, so dropping "UnitId" or a platform here would lose the ids that come
  // later. An adType of 7 serves all of kKinds, and an adStatus of 1 switches the network on.
  return {{"AppId", {{"android", ""}, {"ios", ""}}},
          {"UnitId",
           {{"android", {{"banner", ""}, {"interstitial", ""}, {"rewardedVideo", ""}}},
            {"ios", {{"banner", ""}, {"interstitial", ""}, {"rewardedVideo", ""}}}}},
          {"adType", 7},
          {"adStatus", 1}};
}

json chartboostDefaults() {
  // There is no "UnitId" table, so one sent for this network is ignored, and load() passes it an
  // empty unit id.
  return {{"AppId", {{"android", ""}, {"ios", ""}}},
          {"Signature", {{"android", ""}, {"ios", ""}}},
          {"adType", 7},
          {"adStatus", 1}};
}

// Settings keys and their placeholder defaults. The real ids and the server key belong in
// settings.json or the environment, never in the source.
const std::map<std::string, std::string>& defaultsTable() {
  static const std::map<std::string, std::string> t = {
      {settings::kAdsServerKey, "PLACEHOLDER0ADS0SERVER0KEY000000"},
      {settings::kAdsAppId, "8"},
      {settings::kAdmobAppIdAndroid, "ca-app-pub-0000000000000000~0000000000"},
      {settings::kAdmobBannerAndroid, "ca-app-pub-0000000000000000/0000000000"},
      {settings::kAdmobInterstitialAndroid, "ca-app-pub-0000000000000000/0000000001"},
      {settings::kAdmobRewardedVideoAndroid, "ca-app-pub-0000000000000000/0000000002"},
      {settings::kAdmobAppIdIos, "ADMOB_APP_ID_FOR_IOS"},
      {settings::kAdmobBannerIos, "ADMOB_BANNER_ID_FOR_IOS"},
      {settings::kAdmobInterstitialIos, "ADMOB_INTERSTITIAL_ID_FOR_IOS"},
      {settings::kAdmobRewardedVideoIos, "ADMOB_REWARDED_VIDEO_ID_FOR_IOS"},
      {settings::kChartboostAppIdAndroid, "000000000000000000000000"},
      {settings::kChartboostSignatureAndroid, "0000000000000000000000000000000000000000"},
      {settings::kChartboostAppIdIos, "CHARTBOOST_APP_ID_FOR_IOS"},
      {settings::kChartboostSignatureIos, "CHARTBOOST_SIGNATURE_FOR_IOS"},
  };
  return t;
}

std::string setting(const std::string& key) {
  auto& t = defaultsTable();
  auto it = t.find(key);
  // A value in the settings store wins over the table; a key found in neither gives an empty text.
  return rt().settings().getOr(key, it == t.end() ? "" : it->second);
}

std::shared_ptr<AdsManager>& slot() {
  // Shared ownership is needed because the network and HTTP callbacks take weak pointers from the
  // manager.
  static std::shared_ptr<AdsManager> m;
  return m;
}

}  // namespace

void mergeRecord(json& dst, const json& src) {
  // Lays src over dst level by level. Plain keys that dst lacks are added, but nested records it
  // lacks are not.
  if (!dst.is_object() || !src.is_object()) return;
  for (auto it = src.begin(); it != src.end(); ++it) {
    const json& v = it.value();
    if (v.is_object()) {
      auto d = dst.find(it.key());
      if (d != dst.end() && d->is_object()) mergeRecord(*d, v);
      continue;
    }
    // Null, false and empty text mean "not given" and leave the old value. Zero does get through,
    // so a reply can switch a network off with an adStatus of 0. Example: {"adType": 2, "AppId":
    // {"ios": ""}} changes adType and leaves the ios id as it was.
    if (v.is_null() || (v.is_boolean() && !v.get<bool>()) || (v.is_string() && v.get_ref<const std::string&>().empty()))
      continue;
    // A plain value or a list never replaces a whole record (the unit-id table by "x").
    if (auto d = dst.find(it.key()); d != dst.end() && d->is_object()) continue;
    dst[it.key()] = v;
  }
}

// The reference does not keep the manager alive; code that may run across resetAdsManager() should
// hold adsManagerPtr() instead.
AdsManager& adsManager() { return *adsManagerPtr(); }

std::shared_ptr<AdsManager> adsManagerPtr() {
  auto& m = slot();
  if (!m) m = std::make_shared<AdsManager>();
  return m;
}

void resetAdsManager() {
  auto& m = slot();
  // The old module's request must not call back into a game that has moved on.
  if (m) m->cancelFetch();
  m = std::make_shared<AdsManager>();
}

void AdsManager::cancelFetch() {
  if (request_ != 0) engine::http().cancel(request_);
  // Zero stands for "no request under way", which is also what dump() reports as fetching.
  request_ = 0;
}

AdsManager::AdsManager() {
  url_ = rt().settings().getOr(settings::kAdsServer, "");
  appId_ = "";
  // These values hold until init() lays the start-up settings over them, and getData() the fetched
  // ones over those.
  priority_ = {{"banner", 0}, {"interstitial", 5}, {"rewardedVideo", 5}};
  nets_["admob"] = admobDefaults();
  nets_["chartboost"] = chartboostDefaults();
}

std::map<std::string, std::string> AdsManager::settingDefaults() { return defaultsTable(); }

json AdsManager::startupSettings() {
  json s;
  s["url"] = rt().settings().getOr(settings::kAdsServer, "");
  s["timeoutMs"] = settings::adsTimeoutMs();
  s["AppId"] = setting(settings::kAdsAppId);
  s["priorityNetwork"] = {{"banner", 0}, {"interstitial", 5}, {"rewardedVideo", 0}};
  s["positionBanner"] = "bottom";
  s["admob"] = {
      {"AppId", {{"android", setting(settings::kAdmobAppIdAndroid)}, {"ios", setting(settings::kAdmobAppIdIos)}}},
      {"UnitId",
       {{"android",
         {{"banner", setting(settings::kAdmobBannerAndroid)},
          {"interstitial", setting(settings::kAdmobInterstitialAndroid)},
          {"rewardedVideo", setting(settings::kAdmobRewardedVideoAndroid)}}},
        {"ios",
         {{"banner", setting(settings::kAdmobBannerIos)},
          {"interstitial", setting(settings::kAdmobInterstitialIos)},
          {"rewardedVideo", setting(settings::kAdmobRewardedVideoIos)}}}}}};
  s["chartboost"] = {
      {"AppId",
       {{"android", setting(settings::kChartboostAppIdAndroid)}, {"ios", setting(settings::kChartboostAppIdIos)}}},
      {"Signature",
       {{"android", setting(settings::kChartboostSignatureAndroid)},
        {"ios", setting(settings::kChartboostSignatureIos)}}}};
  return s;
}

// ---------------------------------------------------------------------------------------
// Settings

void AdsManager::init(const json& settings) {
  // The order of calls is init(), which takes the local settings and counts a start, then
  // getData(), which merges the fetched ones and starts the networks with the ids in place by
  // then. Each key is taken only when its type fits; otherwise the earlier value stays.
  if (settings.is_object()) {
    if (settings.contains("url") && settings["url"].is_string()) url_ = settings["url"].get<std::string>();
    if (settings.contains("timeoutMs") && settings["timeoutMs"].is_number() && settings["timeoutMs"].get<double>() > 0)
      fetchTimeoutMs_ = settings["timeoutMs"].get<double>();
    if (settings.contains("AppId") && !settings["AppId"].is_null()) {
      const json& a = settings["AppId"];
      // A number is accepted too: 8 becomes the text "8".
      appId_ = a.is_string() ? a.get<std::string>() : a.dump();
    }
    // Replaced as a whole, unlike the network records, which are merged: a kind left out here ends
    // up with priority 0.
    if (settings.contains("priorityNetwork") && settings["priorityNetwork"].is_object())
      priority_ = settings["priorityNetwork"];
    if (settings.contains("positionBanner") && settings["positionBanner"].is_string())
      positionBanner_ = settings["positionBanner"].get<std::string>();
    setDataAds(settings);
  }
  // The stored values are read before the increment, so that each init() adds one start to the
  // total of earlier runs.
  readCounters();
  countUp(countStartAds_);
  writeCounters();
  // A flag left set would make load() skip that kind.
  loading_.clear();
}

void AdsManager::setDataAds(const json& data) {
  if (!data.is_object()) return;
  // Only the names in kNetworks are looked up, so data under other names adds no network.
  for (const auto& net : kNetworks)
    if (data.contains(net)) mergeRecord(nets_[net], data[net]);
}

const json& AdsManager::networkSettings(const std::string& net) const {
  // A static empty object, so that a reference can be returned for an unknown network too.
  static const json none = json::object();
  auto it = nets_.find(net);
  return it == nets_.end() ? none : it->second;
}

void AdsManager::readCounters() {
  // Cleared first, so a missing file and an unreadable one both leave zeros; only the unreadable
  // one is logged.
  countStartAds_ = 0;
  countStartShow_ = 0;
  auto text = rt().files().read(kFile);
  if (!text) return;
  json j = engine::parseJson(*text);
  if (!j.is_object()) {
    engine::log(std::string("ads: ") + kFile + " is unreadable; the counters start again");
    return;
  }
  // A counter the file lacks starts from 0; the next write puts it back.
  countStartAds_ = counterOr0(j, "countStartAds");
  countStartShow_ = counterOr0(j, "countStartShow");
}

void AdsManager::writeCounters() const {
  json j = {{"countStartAds", countStartAds_}, {"countStartShow", countStartShow_}};
  if (!rt().files().write(kFile, j.dump())) engine::log(std::string("ads: could not write ") + kFile);
}

// ---------------------------------------------------------------------------------------
// Networks

bool AdsManager::present(const std::string& net) const {
  auto n = engine::ads().network(net);
  return n && n->isPresent();
}

bool AdsManager::enabled(const std::string& net) const {
  // True implies that network() gave a non-null pointer; load(), showOn() and initNetworks() rely
  // on this and use the pointer unchecked. A missing adStatus reads as 0, so the network stays
  // off.
  return present(net) && numberOr(networkSettings(net), "adStatus", 0) == 1;
}

std::vector<std::string> AdsManager::servedKinds(const std::string& net) const {
  switch (numberOr(networkSettings(net), "adType", 7)) {
    case 0: return {};
    case 1: return {"banner"};
    case 2: return {"interstitial"};
    case 3: return {"rewardedVideo"};
    case 4: return {"banner", "interstitial"};
    case 5: return {"banner", "rewardedVideo"};
    case 6: return {"interstitial", "rewardedVideo"};
    // Reached by 7, by a missing or unusable adType and by any number outside 0 to 6.
    default: return kKinds;
  }
}

bool AdsManager::serves(const std::string& net, const std::string& kind) const {
  for (const auto& k : servedKinds(net))
    if (k == kind) return true;
  return false;
}

int AdsManager::priorityOf(const std::string& kind) const {
  // A kind without a priority gets 0: load() skips it and show() returns at once.
  return static_cast<int>(numberOr(priority_, kind.c_str(), 0));
}

std::string AdsManager::platformKey() const {
  // The desktop build takes the Android ids: the iOS ones are placeholders.
  return rt().device().platformName() == "ios" ? "ios" : "android";
}

std::string AdsManager::unitId(const std::string& kind) const {
  const json& s = networkSettings("admob");
  auto p = platformKey();
  // Every level is tested before it is read, because operator[] on a const record needs the key to
  // exist. contains() is false for a value that is not an object, so an odd shape ends in the
  // empty id.
  if (s.contains("UnitId") && s["UnitId"].contains(p) && s["UnitId"][p].contains(kind) &&
      s["UnitId"][p][kind].is_string())
    return s["UnitId"][p][kind].get<std::string>();
  return "";
}

bool AdsManager::isInitialised(const std::string& net) const {
  auto it = initialised_.find(net);
  return it != initialised_.end() && it->second;
}

bool AdsManager::isLoading(const std::string& net, const std::string& kind) const {
  auto it = loading_.find(net);
  if (it == loading_.end()) return false;
  auto k = it->second.find(kind);
  return k != it->second.end() && k->second;
}

bool AdsManager::hasPending(const std::string& net, const std::string& kind) const {
  auto it = pending_.find(net);
  if (it == pending_.end()) return false;
  auto k = it->second.find(kind);
  // An entry alone is not enough: onEvent() and hideBanner() leave empty slots behind.
  return k != it->second.end() && k->second.has_value();
}

int AdsManager::shown(const std::string& kind) const {
  auto it = shown_.find(kind);
  return it == shown_.end() ? 0 : it->second;
}

bool AdsManager::checkLoaded(const std::string& net, const std::string& kind) const {
  auto n = engine::ads().network(net);
  return n && n->isPresent() && n->isLoaded(kind);
}

void AdsManager::load(const std::string& net, const std::optional<std::vector<std::string>>& kinds) {
  // Until a network has reported "init" nothing is asked of it; that event then calls here with no
  // kinds, which means all it serves.
  if (!enabled(net) || !isInitialised(net)) return;
  auto n = engine::ads().network(net);
  for (const auto& kind : kinds ? *kinds : servedKinds(net)) {
    if (!engine::isAdKind(kind) || priorityOf(kind) == 0 || isLoading(net, kind)) continue;
    // Set before the call, so that an answer arriving from inside load() clears the flag and is
    // not overwritten by it.
    loading_[net][kind] = true;
    n->load(kind, net == "admob" ? unitId(kind) : "");
  }
}

bool AdsManager::showOn(const std::string& net, const std::string& kind, const engine::AdShowOptions& options) {
  // serves() is checked here because load() does not check the kinds it is given by name.
  if (!enabled(net) || !serves(net, kind)) return false;
  auto n = engine::ads().network(net);
  if (n->isLoaded(kind)) {
    if (n->show(kind, options)) {
      ++shown_[kind];
      return true;
    }
    return false;
  }
  // The ad is not ready: this starts a load and reports false, and the caller then tries another
  // network or leaves the request with setPending().
  if (!isLoading(net, kind)) load(net, std::vector<std::string>{kind});
  return false;
}

void AdsManager::setPending(const std::string& net, const std::string& kind, engine::AdShowOptions options) {
  // One slot for each network and kind: a newer request replaces the older, so several taps while
  // an ad loads end in one showing.
  pending_[net][kind] = options;
}

void AdsManager::initNetworks() {
  std::weak_ptr<AdsManager> weak = weak_from_this();
  const std::string p = platformKey();
  for (const auto& net : kNetworks) {
    if (!enabled(net)) continue;
    // Holds back load() until this network's own "init" event arrives.
    initialised_[net] = false;
    const json& s = networkSettings(net);
    engine::AdInitOptions opts;
    if (s.contains("AppId") && s["AppId"].contains(p) && s["AppId"][p].is_string())
      opts.appId = s["AppId"][p].get<std::string>();
    if (s.contains("Signature") && s["Signature"].contains(p) && s["Signature"][p].is_string())
      opts.signature = s["Signature"][p].get<std::string>();
    engine::ads().network(net)->init(
        [weak, net](const engine::AdEvent& e) {
          // The network keeps this callback, so it holds the manager weakly and drops events that
          // come after the manager is gone.
          if (auto me = weak.lock()) me->onEvent(net, e);
        },
        opts);
  }
}

void AdsManager::onEvent(const std::string& net, const engine::AdEvent& e) {
  if (e.phase == "failed" || e.isError) {
    // The flag goes down before load() below, which would otherwise take the kind as still loading
    // and skip it. An error in another phase clears the flag but asks for nothing new.
    if (!e.type.empty()) loading_[net][e.type] = false;
    if (e.phase == "failed" && !e.type.empty()) load(net, std::vector<std::string>{e.type});
    return;
  }
  if (e.phase == "init") {
    initialised_[net] = true;
    load(net, std::nullopt);
  } else if (e.phase == "loaded") {
    loading_[net][e.type] = false;
    auto& slotFor = pending_[net][e.type];
    if (slotFor) {
      // Copied and cleared before the showing, so the request is used up whether or not showOn()
      // succeeds.
      auto options = *slotFor;
      slotFor.reset();
      // Whatever screen is up now: the player asked for it earlier.
      showOn(net, e.type, options);
    }
  } else if (e.phase == "closed") {
    // The ad just closed is used up, so the next one is fetched ahead of need.
    load(net, std::vector<std::string>{e.type});
    if (onClosed_) {
      // Moved out and cleared before it runs: the callback may call showInterstitial() and store a
      // new one, which clearing afterwards would wipe.
      auto fn = std::move(onClosed_);
      onClosed_ = nullptr;
      fn();
    }
  }
}

// ---------------------------------------------------------------------------------------
// Configuration fetch

std::string AdsManager::configUrl() const {
  auto& d = rt().device();
  // Trailing slashes are cut so that joining the path below gives a single one.
  std::string base = url_;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/getdata?secret_key=" + engine::urlEncode(setting(settings::kAdsServerKey)) +
         "&appid=" + engine::urlEncode(appId_) + "&platform=" + engine::urlEncode(d.platformName()) +
         "&deviceid=" + engine::urlEncode(d.deviceId()) + "&devicename=" + engine::urlEncode(d.model()) +
         "&resolution=" + std::to_string(d.pixelWidth()) + "x" + std::to_string(d.pixelHeight());
}

void AdsManager::applyApp() {
  for (const auto& kind : kKinds) {
    auto key = "priority_" + kind;
    if (app_.contains(key))
      if (auto n = wholeNumber(app_[key])) priority_[kind] = *n;
  }
}

void AdsManager::getData(std::function<void()> done) {
  // Empty unless the manager is held by a shared_ptr; the reply would then be dropped without
  // starting the networks.
  std::weak_ptr<AdsManager> weak = weak_from_this();
  auto finish = [weak, done](const engine::HttpResponse* r) {
    auto me = weak.lock();
    if (me) {
      me->request_ = 0;
      if (r && !r->isError && r->status == 200) {
        json j = engine::parseJson(r->body);
        if (j.is_object()) {
          if (j.contains("data")) me->setDataAds(j["data"]);
          if (j.contains("app") && j["app"].is_object()) {
            // Replaces the whole record, so limits from an earlier reply do not linger.
            me->app_ = j["app"];
            me->applyApp();
          }
        } else {
          engine::log("ads: the configuration reply is not usable; the start-up settings stay");
        }
      } else if (r) {
        engine::log("ads: no configuration (" + (r->isError ? r->errorMessage : "status " + std::to_string(r->status)) +
                    "); the start-up settings stay");
      }
      // Runs after success and failure alike, and only after the merge, because init() is handed
      // the ids as they stand at this point.
      me->initNetworks();
    }
    // Outside the check on the manager, so a caller waiting on done goes on even when the manager
    // is gone.
    if (done) done();
  };
  // The address carries the server key: it is never written to the log.
  request_ = engine::http().get(configUrl(), [finish](const engine::HttpResponse& r) { finish(&r); },
                                {.timeoutMs = fetchTimeoutMs_});
  if (request_ == 0) {
    engine::log("ads: the configuration request could not start; the start-up settings stay");
    // Deferred so that, on this path, done does not run before getData() has returned. The null
    // response skips the log lines in finish, as the failure is already logged here.
    rt().defer([finish] { finish(nullptr); });
  }
}

// ---------------------------------------------------------------------------------------
// Showing

bool AdsManager::checkShow() const {
  // Both limits must be reached, and a missing one is 0 and holds nothing back. With start_ads at
  // 3, the second counted start shows no ads and the third does.
  return numberOr(app_, "start_ads", 0) <= countStartAds_ && numberOr(app_, "start_show", 0) <= countStartShow_;
}

void AdsManager::show(const std::string& kind) {
  const char* choice = choiceName(priorityOf(kind));
  if (!choice) return;
  // Counted before checkShow(), so requests that are held back also bring the limit nearer: from a
  // count of 0 with start_show at 5, four requests show nothing and the fifth goes through. A kind
  // without a choice is not counted.
  countUp(countStartShow_);
  writeCounters();
  if (!checkShow()) return;
  std::string c = choice;
  if (c == "random") {
    // Its own generator on the virtual clock's seconds: the shared one stays on the
    // sequence the game was seeded with.
    std::mt19937 gen(static_cast<unsigned>(rt().clock().now() / 1000));
    // Seeded by the second, so two requests within the same second pick the same network.
    c = std::uniform_int_distribution<int>(1, 2)(gen) == 1 ? "admob" : "chartboost";
  }
  if (c == "admob") {
    // The second network is tried only when the first cannot show. If both fail, the request waits
    // on the preferred one alone, so that two later loads do not both show an ad.
    if (!showAdmob(kind) && !showChartboost(kind)) setPending("admob", kind, {});
  } else if (c == "chartboost") {
    if (!showChartboost(kind) && !showAdmob(kind)) setPending("chartboost", kind, {});
  } else if (c == "admob_only") {
    if (!showAdmob(kind)) setPending("admob", kind, {});
  } else if (c == "chartboost_only") {
    if (!showChartboost(kind)) setPending("chartboost", kind, {});
  }
}

void AdsManager::showBanner() {
  engine::AdShowOptions opts;
  opts.y = positionBanner_;
  // A fetched position wins over the one from the settings; a number is cut to a whole one and
  // passed as text, 40.7 as "40".
  if (app_.contains("pos_banner")) {
    const json& p = app_["pos_banner"];
    if (p.is_string() && !p.get_ref<const std::string&>().empty())
      opts.y = p.get<std::string>();
    else if (p.is_number())
      opts.y = std::to_string(static_cast<long long>(p.get<double>()));
  }
  // Does not go through show(), so the showing is neither counted in countStartShow_ nor held back
  // by checkShow().
  if (!showAdmob("banner", opts)) setPending("admob", "banner", opts);
}

void AdsManager::hideBanner() {
  if (present("admob")) engine::ads().network("admob")->hide();
  // Without this, a banner still loading would appear after it had been hidden.
  pending_["admob"]["banner"].reset();
}

void AdsManager::showInterstitial(std::function<void()> onClosed) {
  ++interstitialRequests_;
  const long long n = numberOr(app_, "dis_show_interstitial", 0);
  // Only the first call of each round of n tries an ad. With n at 3, calls 1 and 4 try and calls 2
  // and 3 only move the counter; with 0 or 1 every call tries.
  if (interstitialCounter_ == 0) {
    // Kept only on a call that tries an ad; onEvent() runs it at "closed".
    onClosed_ = std::move(onClosed);
    ++interstitialsTried_;
    show("interstitial");
  }
  ++interstitialCounter_;
  if (interstitialCounter_ >= n) interstitialCounter_ = 0;
}

json AdsManager::dump() const {
  json j;
  j["countStartAds"] = countStartAds_;
  j["countStartShow"] = countStartShow_;
  j["priority"] = priority_;
  j["app"] = app_;
  j["interstitialCounter"] = interstitialCounter_;
  j["interstitialRequests"] = interstitialRequests_;
  j["interstitialsTried"] = interstitialsTried_;
  j["shown"] = shown_;
  j["fetching"] = request_ != 0;
  json nets = json::object();
  // Goes through kNetworks and not the maps, so a network that is absent or was never started is
  // listed too.
  for (const auto& net : kNetworks) {
    json n;
    n["present"] = present(net);
    n["adStatus"] = numberOr(networkSettings(net), "adStatus", 0);
    n["adType"] = numberOr(networkSettings(net), "adType", 7);
    n["initialised"] = isInitialised(net);
    json loading = json::array(), pending = json::array();
    for (const auto& k : kKinds) {
      // These queries look up with find(), so taking a dump adds no entries to the state it
      // reports.
      if (isLoading(net, k)) loading.push_back(k);
      if (hasPending(net, k)) pending.push_back(k);
    }
    n["loading"] = loading;
    n["pending"] = pending;
    nets[net] = n;
  }
  j["networks"] = nets;
  return j;
}

}  // namespace game
