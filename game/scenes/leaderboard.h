// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "scripts.leaderboard": the score server's three lists (today, this week, all time) and the
// board of Today's Reef on four pages the player flips through by swipe or key. Each page
// fetches its list when the scene is created; the three lists keep the last good reply in
// score<page>.sys and fall back to it when the server answers with an error status. The
// day's board keeps none: yesterday's board is no stand-in for today's.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/events.h"
#include "engine/core/tween.h"
#include "engine/display/container.h"
#include "engine/display/group.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/net/http.h"
#include "engine/scene/scene.h"
#include "engine/widget/button.h"
#include "engine/widget/scroll_list.h"
#include "game/support/bmf_font.h"
#include "game/services/score_client.h"
#include "game/state/scene_ids.h"
#include "game/support/key_controller.h"
#include "game/support/scene_clock.h"

namespace game {

class LeaderboardScene : public engine::Scene,
                         public ClockOwner,
                         public std::enable_shared_from_this<LeaderboardScene> {
 public:
  static constexpr int numBoard = 4;
  static constexpr int kDailyPage = 4;
  static constexpr double kSwipe = 20;  // points a finger must travel to flip a page
  static constexpr double kSlideMs = 800;
  static constexpr double kFadeMs = 400;
  static constexpr double kListW = 630, kListH = 365, kRowH = 80;
  static constexpr double kKeyScroll = 20;
  static constexpr const char* kTag = "tran1";

  struct Page {
    std::shared_ptr<engine::Group> group;
    std::shared_ptr<libBmf::BmfText> loading;
    std::shared_ptr<engine::ScrollList> listView;
    std::shared_ptr<engine::Rect> listTouch;  // over the list: hands sideways drags to the strip
    std::vector<scoreClient::Record> records;
    engine::RequestId request = 0;
    bool finished = false;
    bool failed = false;  // no connection: the page says so until it is tried again
  };

  void create(const nlohmann::json& params) override;
  void willShow(const nlohmann::json& params) override;
  void didShow(const nlohmann::json& params) override;
  void willHide() override;
  void destroy() override;
  bool backPressed() override;
  SceneClock& clock() override { return clock_; }
  // A direction key is held over a list: it scrolls on.
  bool isKeyScrolling() const { return scrollTimer_.isActive(); }

  int pos = 1;
  std::array<Page, numBoard> Board;
  std::shared_ptr<engine::Container> container;
  std::shared_ptr<engine::Group> groupScroll;
  std::shared_ptr<engine::Group> groupNav;
  std::shared_ptr<engine::Image> navCurrent;
  std::shared_ptr<engine::Button> back;
  // On the day's board, with rows: watches the best run (a tap on a row watches that one).
  std::shared_ptr<engine::Button> watch;
  std::optional<int> focused;  // 1-based in the focus list: 1 back, 2 watch
  // A run's record being fetched for watching (0: none).
  engine::RequestId watchRequest = 0;

  // Moves to page p (clamped) and slides there; rebuild: after the slide the page left
  // is scrolled to its top with its rows built again (swipes do, keys do not).
  void gotoPage(int p, bool rebuildOld);
  // One key-scroll step of the current page's list; false when refused.
  bool keyScroll(int direction);  // -1 towards the top, +1 towards the end
  bool onKey(const keyController::Event& e);
  // Fetches the record of row `index` of the day's board and plays it back; false when the
  // row has no run id or a fetch is under way.
  bool watchRow(int index);
  nlohmann::json dump() const;

 private:
  void fetch(int page);
  // A page whose request failed: its message, and asking again (a tap on it, or select while
  // the cursor is hidden).
  void showFailed(int page);
  bool retry(int page);
  void setPageText(Page& p, const std::string& text);
  void onReply(int page, const engine::HttpResponse& r);
  void finishPage(int page, const std::optional<std::string>& body);
  void buildRows(Page& p);
  void renderRow(int page, engine::Group& row, int index);
  void placeNav();
  void leave();
  void cancelRequests();
  void showCursorOnBack();
  void showCursorOn(int focus);
  void placeWatch();
  // Touch paging: the container's own touches, and list touches handed over to it.
  bool onContainerTouch(engine::TouchEvent& e);
  bool onListTouch(int page, engine::TouchEvent& e);
  void dragBegin(double x);
  void dragMove(double x);
  void dragEnd(double x);
  void startKeyScroll(int direction);
  void stopKeyScroll();

  std::shared_ptr<engine::Rect> touchArea_;
  ListenerSlot touchListener_;
  ListenerSlot keyListener_;
  TweenSlot slide_;
  SceneClock clock_;  // the timers and tweens of this run, cancelled as it hides
  TimerSlot scrollTimer_;
  double dragStartX_ = 0, stripStartX_ = 0;
  bool dragging_ = false;
  // A touch on a list: with the list until it turns sideways.
  struct ListDrag {
    bool active = false, handedOver = false;
    double startX = 0, startY = 0, startScroll = 0;
  } listDrag_;
  bool leaving_ = false;
  bool keyPress_ = false;  // the back button's press comes from a key
};

void registerLeaderboard();
// The leaderboard on screen (or being left), or null.
std::shared_ptr<LeaderboardScene> currentLeaderboard();

}  // namespace game
