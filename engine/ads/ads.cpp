// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ads/ads.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

// Hands out ad networks by name and drives them from the engine tick. ads() lazily creates one
// registered system holding an AdNetworks; network() builds each entry on first request, from the
// "ads" setting, and keeps it. After every tick the system passes the clock time to update(),
// which runs due callbacks and then ticks the networks. Shutdown empties the registry and marks
// the system down, so a later ads() call starts a fresh one.
bool isAdKind(const std::string& type) { return type == "banner" || type == "interstitial" || type == "rewardedVideo"; }

namespace {

// The network is not part of this build: every call is a no-op that says so once.
class MissingAdNetwork : public AdNetwork {
 public:
  explicit MissingAdNetwork(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  std::string kind() const override { return "missing"; }
  bool isPresent() const override { return false; }
  void init(AdListener, const AdInitOptions&) override { note("init"); }
  void load(const std::string& type, const std::string&) override { note("load " + type); }
  bool isLoaded(const std::string&) const override { return false; }
  bool show(const std::string& type, const AdShowOptions&) override {
    note("show " + type);
    return false;
  }
  void hide() override {}
  nlohmann::json dump() const override { return {{"kind", "missing"}, {"present", false}}; }

 private:
  void note(const std::string& what) {
    // The set insert succeeds only for new text, so "load banner" logs once per object however
    // often it is retried, while "load interstitial" still gets its own line.
    if (noted_.insert(what).second) log("ads: " + name_ + " is not available (" + what + ")");
  }
  std::string name_;
  std::set<std::string> noted_;
};

}  // namespace

std::shared_ptr<AdNetwork> makeMissingAdNetwork(const std::string& name) {
  return std::make_shared<MissingAdNetwork>(name);
}

std::string AdNetworks::mode() const { return rt().settings().getOr("ads", "missing"); }

std::shared_ptr<AdNetwork> AdNetworks::network(const std::string& name) {
  auto it = nets_.find(name);
  if (it != nets_.end()) return it->second;
  std::string m = mode();
  std::shared_ptr<AdNetwork> net;
  if (m == "house") {
    net = makeHouseAdNetwork(name);
  } else {
    if (m != "missing") log("ads: unknown ads setting '" + m + "', networks are missing");
    net = makeMissingAdNetwork(name);
  }
  // The setting is read only on a cache miss, so changing it leaves existing entries alone until
  // they are erased or cleared.
  nets_[name] = net;
  return net;
}

void AdNetworks::setNetwork(const std::string& name, std::shared_ptr<AdNetwork> net) {
  if (net)
    nets_[name] = std::move(net);
  else
    nets_.erase(name);
}

void AdNetworks::schedule(double ms, std::function<void()> fn) {
  // Delays count from the last update, not from the moment of the call: with now_ at 1000, 250 ms
  // falls due at 1250 and -5 ms at 1000. A zero delay requested inside a callback waits for the
  // next update, because the current batch is already collected.
  if (fn) due_.emplace_back(now_ + std::max(0.0, ms), std::move(fn));
}

void AdNetworks::update(double nowMs) {
  now_ = nowMs;
  // Take out what is due first: callbacks may schedule more.
  std::vector<std::function<void()>> run;
  for (auto it = due_.begin(); it != due_.end();) {
    if (it->first <= nowMs + 1e-9) {
      run.push_back(std::move(it->second));
      it = due_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& fn : run) fn();
  auto nets = nets_;  // a network may be replaced from a listener
  for (auto& [name, net] : nets) net->tick();
}

void AdNetworks::clear() {
  due_.clear();
  for (auto& [name, net] : nets_) net->shutdown();
  nets_.clear();
}

nlohmann::json AdNetworks::dump() const {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, net] : nets_) out[name] = net->dump();
  return out;
}

namespace {

class AdsSystem : public System {
 public:
  void afterTick() override { networks.update(rt().clock().now()); }
  void shutdown() override {
    networks.clear();
    down = true;
  }
  AdNetworks networks;
  bool down = false;
};

std::shared_ptr<AdsSystem>& instance() {
  static std::shared_ptr<AdsSystem> s;
  return s;
}

}  // namespace

AdNetworks& ads() {
  auto& s = instance();
  if (!s || s->down) {
    s = std::make_shared<AdsSystem>();
    // Sets now_ before the caller can schedule anything, so delays requested ahead of the first
    // afterTick count from the current clock.
    s->networks.update(rt().clock().now());
    rt().addSystem(s);
    // The weak pointer keeps the dump provider from extending the system's life; it reports null
    // once the system is down or gone.
    std::weak_ptr<AdsSystem> weak = s;
    rt().dumpProviders().add("ads", [weak] {
      auto sys = weak.lock();
      return sys && !sys->down ? sys->networks.dump() : nlohmann::json(nullptr);
    });
  }
  return s->networks;
}

}  // namespace engine
