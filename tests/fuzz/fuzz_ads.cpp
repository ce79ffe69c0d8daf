// SPDX-License-Identifier: GPL-3.0-or-later
// ads.sys and the ads-manager server's reply as the ads manager takes them in: the counters
// read at init, then the configuration fetched over loopback and merged into the network
// settings, then the show requests under the configuration that came of it.
// Input: ads.sys, a NUL byte, the reply body.
#include <chrono>
#include <cmath>

#include "engine/engine.h"
#include "engine/net/http.h"
#include "fuzz_common.h"
#include "fuzz_loopback.h"
#include "game/services/ads_manager.h"

namespace {
fuzz::Loopback* loopback = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  static fuzz::Loopback server;
  loopback = &server;
  engine::rt().files().setDocumentsDir(fuzz::scratchDir("ads").string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in = fuzz::asText(data, size);
  const auto cut = in.find('\0');
  const std::string counters(in.substr(0, cut));
  const std::string reply(cut == std::string_view::npos ? std::string_view{} : in.substr(cut + 1));
  fuzz::putFile(fuzz::scratchDir("ads") / game::AdsManager::kFile, counters);
  loopback->set("/adsmanager/getdata", {200, reply});

  game::resetAdsManager();
  auto settings = game::AdsManager::startupSettings();
  settings["url"] = loopback->base() + "/adsmanager";
  auto& m = game::adsManager();
  m.init(settings);
  FUZZ_CHECK(m.countStartAds() >= 1);
  FUZZ_CHECK(m.countStartShow() >= 0);

  bool done = false;
  m.getData([&done] { done = true; });
  FUZZ_CHECK(fuzz::pumpUntil([&done] { return done; }));

  for (int i = 0; i < 3; ++i) m.showInterstitial();
  m.showBanner();
  m.hideBanner();
  m.show("rewardedVideo");
  m.checkShow();
  m.dump().dump();
  // The counters written back read again as numbers.
  game::resetAdsManager();
  game::adsManager().init(nlohmann::json::object());
  FUZZ_CHECK(game::adsManager().countStartAds() >= 1);
  game::resetAdsManager();
  return 0;
}
