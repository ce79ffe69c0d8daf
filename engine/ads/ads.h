// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ad networks as the game's ads manager sees them: initialise, load a kind, ask whether it
// is loaded, show, hide, and events back through one listener.
//
// Kinds: "banner", "interstitial", "rewardedVideo". Event phases: "init", "loaded",
// "failed", "closed". Two networks ship with the engine: "missing" (the network is absent:
// every call is a logged no-op) and "house", a desktop stand-in for tests and demos that
// loads after a short delay and draws clearly labelled placeholder ads.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/types.h"

namespace engine {

class Group;

struct AdEvent {
  std::string phase;  // "init" "loaded" "failed" "closed"
  std::string type;   // the ad kind; empty for "init"
  bool isError = false;
  std::string response;  // a word on what happened, for logs
};

using AdListener = std::function<void(const AdEvent&)>;

struct AdInitOptions {
  std::string appId;
  std::string signature;  // networks that sign their requests
};

struct AdShowOptions {
  std::string y = "bottom";  // banner position: "top", "bottom" or a canvas y of its centre
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual std::string name() const = 0;  // "admob", "chartboost"...
  virtual std::string kind() const = 0;  // "missing", "house"
  virtual bool isPresent() const = 0;    // false: absent on this build
  virtual void init(AdListener listener, const AdInitOptions& options) = 0;
  virtual void load(const std::string& type, const std::string& unitId = "") = 0;
  virtual bool isLoaded(const std::string& type) const = 0;
  // False when nothing could be shown (not loaded, unknown kind, absent network).
  virtual bool show(const std::string& type, const AdShowOptions& options = {}) = 0;
  virtual void hide() = 0;  // the banner
  virtual nlohmann::json dump() const = 0;
  virtual void tick() {}      // once a tick, from the registry
  virtual void shutdown() {}  // takes down whatever it shows; the runtime is still up
};

bool isAdKind(const std::string& type);

struct HouseAdOptions {
  double loadDelayMs = 1500;  // virtual clock
  bool failLoads = false;     // every load ends in "failed" (to try the fallbacks)
};

std::shared_ptr<AdNetwork> makeMissingAdNetwork(const std::string& name);
std::shared_ptr<AdNetwork> makeHouseAdNetwork(const std::string& name, HouseAdOptions options = {});

class AdNetworks {
 public:
  // The network behind a name, made on first ask from the setting "ads": "missing" (the
  // default) or "house".
  std::shared_ptr<AdNetwork> network(const std::string& name);
  void setNetwork(const std::string& name, std::shared_ptr<AdNetwork> net);
  std::string mode() const;

  // Runs fn after ms of the virtual clock, in the runtime's tick. Networks use it for their
  // delayed events; fn should hold only weak references.
  void schedule(double ms, std::function<void()> fn);
  void update(double nowMs);  // the runtime calls it once a tick
  void clear();

  nlohmann::json dump() const;

 private:
  std::map<std::string, std::shared_ptr<AdNetwork>> nets_;
  std::vector<std::pair<double, std::function<void()>>> due_;
  double now_ = 0;
};

// Registered with the runtime on first use (updated every tick, dumped as "ads").
AdNetworks& ads();

}  // namespace engine
