// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libFunction: the game's toolbox. Timer and tween bookkeeping (single handles and plain
// lists of them; a scene's own handles are in its SceneClock, support/scene_clock.h), safe removal of display objects, the stretch-compensation factors,
// records saved and read as JSON files, small geometry and list helpers, and a guard
// against registering the same event handler twice. The text helpers live in
// lib_function_text.h and come with this header.
//
// Release operations return an absent handle or a fresh empty list; callers store it back
// in place of what they released, which is how references are cleared:
//   t = libFunction::removeTimer(t);
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/core/types.h"
#include "engine/display/display_object.h"
#include "engine/display/image.h"
#include "game/state/display_scale.h"
#include "game/state/global.h"
#include "game/support/lib_function_text.h"

namespace game::libFunction {

using TimerPtr = std::shared_ptr<engine::Timer>;
using TweenPtr = std::shared_ptr<engine::Tween>;

// ---- Timers

TimerPtr removeTimer(const TimerPtr& timer);  // cancels; returns null
void pauseTimer(const TimerPtr& timer);       // only while it has not fired for good
void resumeTimer(const TimerPtr& timer);
std::vector<TimerPtr> removeArrayTimer(std::vector<TimerPtr>& list);
void pauseArrayTimer(const std::vector<TimerPtr>& list);
void resumeArrayTimer(const std::vector<TimerPtr>& list);
std::map<std::string, TimerPtr> removeArrayTimer(std::map<std::string, TimerPtr>& list);

// ---- Tweens

TweenPtr removeTransition(const TweenPtr& tween);
void pauseTransition(const TweenPtr& tween);
void resumeTransition(const TweenPtr& tween);
std::vector<TweenPtr> removeArrayTransition(std::vector<TweenPtr>& list);
void pauseArrayTransition(const std::vector<TweenPtr>& list);
void resumeArrayTransition(const std::vector<TweenPtr>& list);

// ---- Display objects

// Takes the object out of the display tree when it is still in it; returns null.
std::nullptr_t removeObject(const std::shared_ptr<engine::DisplayObject>& object);
template <class T>
std::shared_ptr<T> removeObject(const std::shared_ptr<T>& object) {
  removeObject(std::static_pointer_cast<engine::DisplayObject>(object));
  return nullptr;
}

// A new image from fileName in the old one's place: same parent and drawing position, same
// x, y, anchor and scale. The old image leaves the tree. Null when there is no old image.
std::shared_ptr<engine::Image> setImage(const std::shared_ptr<engine::DisplayObject>& old, const std::string& fileName);

// ---- Files

enum class Folder { Resource, Documents };

// True when the file exists and can be read. No name: logs "fileName is missing", false.
bool fileIsExist(const std::optional<std::string>& fileName, Folder folder = Folder::Resource);
// The record as JSON in the documents folder, written atomically. False when it cannot be.
bool saveTableToFile(const nlohmann::json& record, const std::string& fileName);
// The decoded file from the documents folder, or nullopt: text that is not JSON, or a file
// that cannot be opened (then "<name> file not found" is logged).
std::optional<nlohmann::json> getTableFromFile(const std::string& fileName);

// ---- Scale

// The stretch-compensation factors for the display as it is now: (displayScale().dx, displayScale().dy).
std::pair<double, double> getScale();
// Computes them from the display and publishes them as displayScale().dx and displayScale().dy.
// When they change (a window resized, a phone turned) everything that keeps its shape by
// them is laid out again at once, in the order it asked.
void publishDisplayScale();
// Gives o the factors now and again whenever they change, for as long as o lives.
void keepScaled(const std::shared_ptr<engine::DisplayObject>& o);
// Runs relayout whenever the factors change, for as long as owner lives (relayout holds
// no strong reference to it).
void onScaleChange(const std::shared_ptr<const void>& owner, std::function<void()> relayout);

// ---- Geometry and lists

double distance(double a, double b);
double lengthTwoPoint(const std::pair<double, double>& a, const std::pair<double, double>& b);
double lengthTwoPoint(const engine::Point& a, const engine::Point& b);
// The 1-based position of the first element whose "id" equals id, or nullopt.
std::optional<int> getPosElementTableById(const nlohmann::json& list, const nlohmann::json& id);
// True when some element equals value; false for anything that is not a list.
bool checkExistElement(const nlohmann::json& list, const nlohmann::json& value);
template <class T, class U>
bool checkExistElement(const std::vector<T>& list, const U& value) {
  for (const auto& e : list)
    if (e == value) return true;
  return false;
}

// ---- Event guard

// The handlers an object holds, by event name. At most one handler per event name: a
// second registration is ignored until the first is removed. Handlers are unregistered
// when the holder goes away.
class EventHandlers {
 public:
  EventHandlers() = default;
  EventHandlers(const EventHandlers&) = delete;
  EventHandlers& operator=(const EventHandlers&) = delete;
  ~EventHandlers();
  bool has(const std::string& eventName) const { return ids_.count(eventName) != 0; }
  void removeAll();

 private:
  friend bool addEventListener(const std::string&, EventHandlers*, std::function<bool(const engine::Event&)>);
  friend bool removeEventListener(const std::string&, EventHandlers*);
  std::map<std::string, engine::ListenerId> ids_;
};

// Registers handler for the application-wide event when the object holds none under that
// name. True when it was registered.
bool addEventListener(const std::string& eventName, EventHandlers* object,
                      std::function<bool(const engine::Event&)> handler);
// Unregisters the object's handler for that event; true when there was one.
bool removeEventListener(const std::string& eventName, EventHandlers* object);

}  // namespace game::libFunction
