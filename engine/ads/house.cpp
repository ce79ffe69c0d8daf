// SPDX-License-Identifier: GPL-3.0-or-later
// The house network: a desktop stand-in that behaves like a real one (delayed loads, events
// through the listener) and draws placeholder ads that no one can mistake for content.
#include <cstdlib>
#include <memory>

#include "engine/ads/ads.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/group.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/input/input.h"

namespace engine {

namespace {

// Simulates an ad network on the desktop, with loads that finish on the virtual clock and ads
// drawn as groups on the stage. Work that answers later goes through later() into the shared
// schedule, changes the state when it runs and then reports through emit(). A load succeeds only
// after init's delayed step has run, and show() needs a kind that has finished loading. While an
// ad is up, tick() keeps it above the game. A full-screen panel also holds touch focus and keys
// until closePanel() takes it down and reports "closed".
constexpr double kW = 800, kH = 480;
constexpr double kBannerH = 50;
// The close button of an interstitial, in canvas coordinates.
constexpr double kCloseX = 720, kCloseY = 36, kCloseW = 130, kCloseH = 44;
// tick() gives the panel focus for ids 0 to 9 and removePanel() releases the same range; both must
// use this bound, or a removed panel could keep a touch.
constexpr int kTouchIds = 10;

// Has to be owned by a shared_ptr: weak_from_this() is empty otherwise, and the delayed actions
// and close handlers would find no network to act on.
class HouseAdNetwork : public AdNetwork, public std::enable_shared_from_this<HouseAdNetwork> {
 public:
  HouseAdNetwork(std::string name, HouseAdOptions o) : name_(std::move(name)), opt_(o) {}
  // Takes the ads down without a "closed" event. Actions still in the schedule may run afterwards,
  // but emit() then finds no listener.
  void shutdown() override {
    removeBanner();
    removePanel();
    listener_ = nullptr;
  }

  std::string name() const override { return name_; }
  std::string kind() const override { return "house"; }
  bool isPresent() const override { return true; }

  void init(AdListener listener, const AdInitOptions& options) override {
    listener_ = std::move(listener);
    appId_ = options.appId;
    // Readiness comes from the schedule, so the listener isn't called from inside init(), and a
    // load() made before this step runs ends in "failed".
    later(0, [](HouseAdNetwork& self) {
      self.initialised_ = true;
      self.emit({"init", "", false, "house network ready"});
    });
  }

  void load(const std::string& type, const std::string&) override {
    if (!isAdKind(type)) {
      later(0, [type](HouseAdNetwork& self) { self.emit({"failed", type, true, "unknown ad kind"}); });
      return;
    }
    if (!initialised_) {
      later(0, [type](HouseAdNetwork& self) { self.emit({"failed", type, true, "not initialised"}); });
      return;
    }
    // A repeated load of a kind already under way is dropped; the one pending event answers both
    // calls.
    if (loading_.count(type)) return;
    loading_.insert(type);
    later(opt_.loadDelayMs, [type](HouseAdNetwork& self) {
      self.loading_.erase(type);
      if (self.opt_.failLoads) {
        self.emit({"failed", type, true, "house network set to fail"});
        return;
      }
      // Marked as loaded before the event goes out, so a listener can call show() straight from
      // "loaded".
      self.loaded_.insert(type);
      self.emit({"loaded", type, false, "house ad"});
    });
  }

  bool isLoaded(const std::string& type) const override { return loaded_.count(type) != 0; }

  // A banner stays in loaded_ and can be shown again without another load; a full-screen kind
  // needs a new load each time.
  bool show(const std::string& type, const AdShowOptions& options) override {
    if (!isLoaded(type)) return false;
    if (type == "banner") {
      showBanner(options);
      return true;
    }
    // Tested before the erase below, so a refused ad stays loaded for a later show().
    if (panel_) return false;  // one full-screen ad at a time
    loaded_.erase(type);       // a full-screen ad is used up by showing it
    showPanel(type);
    return true;
  }

  void hide() override { removeBanner(); }

  void tick() override {
    // Stay above whatever the game put on the stage since.
    if (banner_) banner_->toFront();
    if (panel_) {
      // Raised at the end of the tick, above every network's banner.
      std::weak_ptr<Group> weakPanel = panel_;
      // The weak pointer keeps the queued step from holding on to a panel that is closed before it
      // runs.
      rt().defer([weakPanel] {
        if (auto p = weakPanel.lock()) p->toFront();
      });
      panel_->toFront();
      // Every touch goes to the panel, modal overlays or not.
      for (int id = 0; id < kTouchIds; ++id)
        if (rt().input().focus(id) != panel_) rt().input().setFocus(panel_, id);
    }
  }

  nlohmann::json dump() const override {
    nlohmann::json j;
    j["kind"] = "house";
    j["present"] = true;
    j["initialised"] = initialised_;
    j["loaded"] = nlohmann::json::array();
    for (auto& k : loaded_) j["loaded"].push_back(k);
    j["banner"] = banner_ != nullptr;
    j["showing"] = panel_ ? nlohmann::json(panelType_) : nlohmann::json(nullptr);
    return j;
  }

 private:
  using Action = std::function<void(HouseAdNetwork&)>;
  // Queues fn with a weak reference to the network, so a waiting action neither keeps the network
  // alive nor runs once it is gone.
  void later(double ms, Action fn) {
    std::weak_ptr<HouseAdNetwork> weak = weak_from_this();
    ads().schedule(ms, [weak, fn = std::move(fn)] {
      if (auto self = weak.lock()) fn(*self);
    });
  }
  void emit(const AdEvent& e) {
    // The local copy keeps the function alive during the call even if init() replaces listener_
    // meanwhile.
    auto l = listener_;  // the listener may re-initialise us
    if (l) l(e);
  }

  static std::shared_ptr<Text> label(const std::shared_ptr<Group>& g, const std::string& s, double x, double y,
                                     double size) {
    auto t = Text::create(g, s, x, y, "", size);
    t->setFillColor(1, 1, 1);
    return t;
  }

  void showBanner(const AdShowOptions& options) {
    removeBanner();
    // y is the centre of the strip: 480 - 25 = 455 at the bottom, 25 at the top.
    double y = kH - kBannerH / 2;
    if (options.y == "top") {
      y = kBannerH / 2;
    } else if (options.y != "bottom" && !options.y.empty()) {
      char* end = nullptr;
      double v = std::strtod(options.y.c_str(), &end);
      // Accepts a number only if it uses up the whole string: "100" puts the centre at 100, while
      // "100px" stops at the p and leaves the bottom position.
      if (end && *end == '\0') y = v;
    }
    banner_ = Group::create(rt().stage());
    banner_->name = "houseAdBanner";
    auto strip = Rect::create(banner_, kW / 2, y, kW, kBannerH);
    strip->setFillColor(0.10, 0.12, 0.35);
    strip->setStrokeColor(1, 0.85, 0.2);
    strip->strokeWidth = 2;
    // A real banner takes its taps; this one just keeps them from the game beneath.
    strip->addTouchListener([](TouchEvent&) { return true; });
    label(banner_, "TEST AD - " + name_ + " banner (house network)", kW / 2, y, 18);
  }

  void removeBanner() {
    if (banner_) banner_->removeSelf();
    banner_.reset();
  }

  void showPanel(const std::string& type) {
    panelType_ = type;
    panel_ = Group::create(rt().stage());
    panel_->name = "houseAdPanel";
    auto shade = Rect::create(panel_, kW / 2, kH / 2, kW, kH);
    shade->setFillColor(0, 0, 0, 0.85);
    auto card = Rect::create(panel_, kW / 2, kH / 2 + 20, 560, 300, 12);
    card->setFillColor(0.10, 0.12, 0.35);
    card->setStrokeColor(1, 0.85, 0.2);
    card->strokeWidth = 3;
    label(panel_, "TEST AD", kW / 2, kH / 2 - 40, 48);
    label(panel_, name_ + " " + type + " from the house network", kW / 2, kH / 2 + 30, 20);
    label(panel_, "Close with the button above, Back or Enter", kW / 2, kH / 2 + 80, 16);
    auto close = Rect::create(panel_, kCloseX, kCloseY, kCloseW, kCloseH, 8);
    close->setFillColor(0.8, 0.15, 0.15);
    label(panel_, "Close X", kCloseX, kCloseY, 20);

    // The handlers hang on the panel and the input system; a strong reference in them would tie
    // the network to the panel it owns, and neither would be freed.
    std::weak_ptr<HouseAdNetwork> weak = weak_from_this();
    // The panel holds every touch (focus); a touch that starts and ends on the button closes.
    shade->isHitTestable = true;
    auto onTouch = [weak](TouchEvent& e) {
      auto self = weak.lock();
      if (!self) return true;
      // The button spans x 655 to 785 and y 14 to 58, edges included.
      auto inside = [](double x, double y) {
        return x >= kCloseX - kCloseW / 2 && x <= kCloseX + kCloseW / 2 && y >= kCloseY - kCloseH / 2 &&
               y <= kCloseY + kCloseH / 2;
      };
      if (e.phase == TouchPhase::Ended && inside(e.x, e.y) && inside(e.xStart, e.yStart)) {
        // Deferred so that the panel and its listeners aren't removed while one of them is still
        // running.
        rt().defer([weak] {
          if (auto s = weak.lock()) s->closePanel();
        });
      }
      return true;
    };
    panel_->addTouchListener(onTouch);
    shade->addTouchListener(onTouch);
    // While the panel is up every key event counts as handled, whatever its phase, so the game
    // behind doesn't react; only the release of one of the four listed keys closes the ad.
    keyId_ = rt().input().addKeyListener([weak](const KeyEvent& e) {
      auto self = weak.lock();
      if (!self || !self->panel_) return false;
      if (e.phase == KeyPhase::Up &&
          (e.keyName == "back" || e.keyName == "center" || e.keyName == "buttonA" || e.keyName == "buttonB")) {
        rt().defer([weak] {
          if (auto s = weak.lock()) s->closePanel();
        });
      }
      return true;
    });
    // Takes the front and the touch focus at once instead of leaving a gap until the next tick.
    tick();
  }

  // Compares each focus with panel_ before releasing it, so focus that has gone elsewhere is left
  // alone. This has to happen before panel_ is reset.
  void removePanel() {
    if (!panel_) return;
    for (int id = 0; id < kTouchIds; ++id)
      if (rt().input().focus(id) == panel_) rt().input().releaseFocus(id);
    if (keyId_) rt().input().removeKeyListener(keyId_);
    keyId_ = 0;
    panel_->removeSelf();
    panel_.reset();
  }

  void closePanel() {
    // Two close requests can be queued before either runs; the second finds no panel and sends no
    // second "closed".
    if (!panel_) return;
    std::string type = panelType_;
    // The panel goes before the event, so a listener can show another loaded full-screen ad from
    // "closed"; show() would refuse it while panel_ is set.
    removePanel();
    emit({"closed", type, false, "closed by the player"});
  }

  std::string name_, appId_;
  HouseAdOptions opt_;
  AdListener listener_;
  bool initialised_ = false;
  // A kind can be in both sets, since load() doesn't check whether an ad is already loaded.
  std::set<std::string> loaded_, loading_;
  std::shared_ptr<Group> banner_, panel_;
  std::string panelType_;
  // 0 means no key listener is registered.
  ListenerId keyId_ = 0;
};

}  // namespace

std::shared_ptr<AdNetwork> makeHouseAdNetwork(const std::string& name, HouseAdOptions options) {
  return std::make_shared<HouseAdNetwork>(name, options);
}

}  // namespace engine
