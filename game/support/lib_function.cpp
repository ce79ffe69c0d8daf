// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/support/lib_function.h"

#include <cmath>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/display.h"
#include "engine/display/group.h"
#include "engine/system/files.h"
#include "game/state/display_scale.h"
#include "game/state/global.h"

namespace game::libFunction {

// ---- Timers

TimerPtr removeTimer(const TimerPtr& timer) {
  if (timer) timer->cancel();
  return nullptr;
}

void pauseTimer(const TimerPtr& timer) {
  if (timer && timer->isActive()) timer->pause();
}

void resumeTimer(const TimerPtr& timer) {
  if (timer && timer->isActive()) timer->resume();
}

std::vector<TimerPtr> removeArrayTimer(std::vector<TimerPtr>& list) {
  // The handles are moved out first, so the caller's list is already empty while the timers are
  // cancelled. The clear is needed because a moved-from vector has no promised content.
  auto old = std::move(list);
  list.clear();
  for (auto& t : old) removeTimer(t);
  return {};
}

void pauseArrayTimer(const std::vector<TimerPtr>& list) {
  // Each handle is copied, so its timer stays alive during the call even if the list drops it.
  for (auto t : list) pauseTimer(t);
}

void resumeArrayTimer(const std::vector<TimerPtr>& list) {
  for (auto t : list) resumeTimer(t);
}

std::map<std::string, TimerPtr> removeArrayTimer(std::map<std::string, TimerPtr>& list) {
  auto old = std::move(list);
  list.clear();
  for (auto& [name, t] : old) removeTimer(t);
  return {};
}

// ---- Tweens

TweenPtr removeTransition(const TweenPtr& tween) {
  if (tween) tween->cancel();
  return nullptr;
}

void pauseTransition(const TweenPtr& tween) {
  if (tween && tween->isActive()) tween->pause();
}

void resumeTransition(const TweenPtr& tween) {
  if (tween && tween->isActive()) tween->resume();
}

std::vector<TweenPtr> removeArrayTransition(std::vector<TweenPtr>& list) {
  // Same order as for timers: empty the list, then cancel.
  auto old = std::move(list);
  list.clear();
  for (auto& t : old) removeTransition(t);
  return {};
}

void pauseArrayTransition(const std::vector<TweenPtr>& list) {
  for (auto t : list) pauseTransition(t);
}

void resumeArrayTransition(const std::vector<TweenPtr>& list) {
  for (auto t : list) resumeTransition(t);
}

// ---- Display objects

std::nullptr_t removeObject(const std::shared_ptr<engine::DisplayObject>& object) {
  // An expired parent means the object is in no group, so there is nothing to take it out of.
  if (object && !object->parent().expired()) object->removeSelf();
  return nullptr;
}

std::shared_ptr<engine::Image> setImage(const std::shared_ptr<engine::DisplayObject>& old,
                                        const std::string& fileName) {
  if (!old) return nullptr;
  auto parent = old->parent().lock();
  // The index has to be read before removeSelf, since afterwards the parent no longer lists the
  // object. It stays -1 when there is no parent.
  const int index = parent ? parent->indexOf(old.get()) : -1;
  old->removeSelf();
  auto img = engine::Image::create(parent, fileName);
  // Moves the new image to the old drawing position, so it covers and is covered by the same
  // neighbours.
  if (parent && index >= 0) parent->insert(index, img);
  // The old image has left the tree but is kept alive by the caller's handle, so its values can
  // still be read.
  img->x = old->x;
  img->y = old->y;
  img->anchorX = old->anchorX;
  img->anchorY = old->anchorY;
  img->xScale = old->xScale;
  img->yScale = old->yScale;
  return img;
}

// ---- Files

bool fileIsExist(const std::optional<std::string>& fileName, Folder folder) {
  if (!fileName || fileName->empty()) {
    engine::log("fileName is missing");
    return false;
  }
  auto& files = engine::rt().files();
  // Existence is tested by reading the file, so a large file costs a full read.
  if (folder == Folder::Documents) return files.read(*fileName).has_value();
  return files.readResource(*fileName).has_value();
}

bool saveTableToFile(const nlohmann::json& record, const std::string& fileName) {
  std::string text;
  try {
    text = record.dump();
  } catch (const nlohmann::json::exception& e) {
    // Text that is not UTF-8 cannot be written as JSON.
    engine::log(fileName + " not saved: " + e.what());
    return false;
  }
  return engine::rt().files().write(fileName, text);
}

std::optional<nlohmann::json> getTableFromFile(const std::string& fileName) {
  auto text = engine::rt().files().read(fileName);
  if (!text) {
    engine::log(fileName + " file not found");
    return std::nullopt;
  }
  auto j = engine::parseJson(*text);
  // Broken JSON is reported by parseJson as a discarded value. Unlike a missing file, it is not
  // logged here.
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// ---- Scale

std::pair<double, double> getScale() {
  auto f = engine::rt().display().getScale();
  return {f.dxScale, f.dyScale};
}

namespace {
// A request to be laid out again. The owner is never used as an object, only asked whether it is
// still alive, so a pointer to const void fits an owner of whatever type.
struct Follower {
  std::weak_ptr<const void> owner;
  std::function<void()> relayout;
};
// In the order they asked, so a relayout that builds on another's comes after it.
std::vector<Follower>& followers() {
  // A static inside the function is created on first use, so it is ready however early the first
  // request comes.
  static std::vector<Follower> list;
  return list;
}
void dropGone() {
  auto& list = followers();
  std::erase_if(list, [](const Follower& f) { return f.owner.expired(); });
}
}  // namespace

void publishDisplayScale() {
  auto [dx, dy] = getScale();
  // Compared before setDisplayScale overwrites the old factors. The new ones are published before
  // a relayout runs, because relayouts such as the one in keepScaled read displayScale().
  const bool changed = dx != displayScale().dx || dy != displayScale().dy;
  setDisplayScale(dx, dy);
  if (!changed) return;
  dropGone();
  // A relayout may ask for more: those already have the new factors.
  const auto now = followers();
  // Walking a copy also keeps the loop valid when a relayout adds a request and the list's storage
  // moves. The owner is checked again because an earlier relayout may have released it.
  for (const auto& f : now)
    if (!f.owner.expired()) f.relayout();
}

void onScaleChange(const std::shared_ptr<const void>& owner, std::function<void()> relayout) {
  if (!owner || !relayout) return;
  // The sweep runs only when the size is 64, 128, 192 and so on, so most calls just append. If all
  // 64 are alive the next sweep comes at 128; if many are gone, it comes at 64 again.
  auto& list = followers();
  // Screens come and go: the list keeps only what is still shown.
  if (list.size() >= 64 && list.size() % 64 == 0) dropGone();
  list.push_back({owner, std::move(relayout)});
}

void keepScaled(const std::shared_ptr<engine::DisplayObject>& o) {
  if (!o) return;
  o->xScale = displayScale().dx;
  o->yScale = displayScale().dy;
  // The list stores the function, so capturing o itself would keep the object alive through its
  // own request and the owner would never expire. Each call adds a request, so one call per object
  // is enough.
  std::weak_ptr<engine::DisplayObject> weak = o;
  onScaleChange(o, [weak] {
    if (auto p = weak.lock()) {
      p->xScale = displayScale().dx;
      p->yScale = displayScale().dy;
    }
  });
}

// ---- Geometry and lists

double distance(double a, double b) { return std::fabs(a - b); }

double lengthTwoPoint(const std::pair<double, double>& a, const std::pair<double, double>& b) {
  return std::hypot(a.first - b.first, a.second - b.second);
}

double lengthTwoPoint(const engine::Point& a, const engine::Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::optional<int> getPosElementTableById(const nlohmann::json& list, const nlohmann::json& id) {
  if (!list.is_array()) return std::nullopt;
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& e = list[i];
    // The type and the key are checked first, because reading a missing key from a constant JSON
    // object is undefined. JSON equality treats 3 and 3.0 as equal, but not 3 and "3". A match at
    // index 0 returns 1.
    if (e.is_object() && e.contains("id") && e["id"] == id) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

bool checkExistElement(const nlohmann::json& list, const nlohmann::json& value) {
  // An object is searched as well: the loop goes over its values, not its keys.
  if (!list.is_array() && !list.is_object()) return false;
  for (const auto& e : list)
    if (e == value) return true;
  return false;
}

// ---- Event guard

EventHandlers::~EventHandlers() { removeAll(); }

void EventHandlers::removeAll() {
  // The ids are taken out first, so has() already answers false while the handlers are being
  // removed. Calling this again finds nothing to do.
  auto ids = std::move(ids_);
  ids_.clear();
  for (auto& [name, id] : ids) engine::rt().events().remove(id);
}

bool addEventListener(const std::string& eventName, EventHandlers* object,
                      std::function<bool(const engine::Event&)> handler) {
  // Refusing a second handler protects the stored id: overwriting it would leave the first handler
  // registered with no way to remove it.
  if (!object || !handler || object->has(eventName)) return false;
  object->ids_[eventName] = engine::rt().events().add(eventName, std::move(handler));
  return true;
}

bool removeEventListener(const std::string& eventName, EventHandlers* object) {
  if (!object) return false;
  auto it = object->ids_.find(eventName);
  if (it == object->ids_.end()) return false;
  // The id is read from the entry, so the entry is erased only afterwards.
  engine::rt().events().remove(it->second);
  object->ids_.erase(it);
  return true;
}

}  // namespace game::libFunction
