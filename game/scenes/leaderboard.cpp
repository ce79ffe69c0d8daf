// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/scenes/leaderboard.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/system/files.h"
#include "game/state/daily_run.h"
#include "game/state/display_scale.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/loaded_assets.h"
#include "game/state/options.h"
#include "game/state/scene_ids.h"
#include "game/state/screen_flags.h"
#include "game/state/run_record.h"
#include "game/state/settings_keys.h"
#include "game/support/audio_channels.h"
#include "game/support/focus_cursor.h"
#include "game/support/focus_nav.h"
#include "game/support/key_controller.h"
#include "game/support/lib_function.h"
#include "game/support/utf8.h"
#include "game/text/language.h"
#include "game/scenes/replay_player.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::rt;
using focusNav::Button;

namespace {

// Shows the score lists as pages side by side on one strip, each requested when the scene is
// created. onReply settles what a page gets: the reply, a cached copy, nothing, or a failure that
// a tap can retry. finishPage turns a body into records and a scrolling list, whose rows renderRow
// draws through a callback. Touches and keys both change page through gotoPage, which sets pos and
// slides the strip. leaving_ is the gate they share: while it is set, touches, keys, replies and
// retries are ignored, and didShow clears it when the player returns from watching a run.
constexpr double kGold[3] = {0.87, 0.65, 0.0196};

// Held weakly, so that looking the scene up does not keep it alive; currentLeaderboard gives null
// once it is gone.
std::weak_ptr<LeaderboardScene>& live() {
  static std::weak_ptr<LeaderboardScene> w;
  return w;
}

// A left- or right-aligned text placed by its edge; the object itself is centred.
void placeByEdge(libBmf::BmfText& t, double edge, double y, bool right) {
  t.x = 0;
  auto b = t.localBox();
  // The box is measured unscaled, so its edge is multiplied by xScale. A box from -100 to 100 at
  // scale 0.75, set against a right edge of 500, gives x = 500 - 75 = 425.
  t.x = right ? edge - b.xMax * t.xScale : edge - b.xMin * t.xScale;
  t.y = y;
}

// Makes a field fit its part of the row: first shrunk (down to kMinScale, where thin letters still show), then cut with an
// ellipsis. A row's fields must never run into each other.
constexpr double kMinScale = 0.75;
// With 350 of room, a text 400 wide is shrunk to 350 / 400 = 0.875. One 500 wide would still take
// 375 at 0.75, so it stays at 0.75 and is cut until it measures at most 350 / 0.75, about 466,
// with the dots.
void fitWidth(libBmf::BmfText& t, double room) {
  t.xScale = t.yScale = 1;
  double w = t.localBox().width();
  if (w <= room) return;
  if (w * kMinScale <= room) {
    t.xScale = t.yScale = room / w;
    return;
  }
  t.xScale = t.yScale = kMinScale;
  const std::string full = t.text();
  std::vector<size_t> ends;  // character boundaries
  // Steps by whole UTF-8 characters, so that a cut does not split a multi-byte one.
  for (size_t i = 0; i < full.size(); i += utf8::charLength(full, i)) ends.push_back(i);
  // ends[n] is where character n starts, which is also the length in bytes of the first n
  // characters. For "abc" prefix(2) is "ab", and prefix(3) is past the table and gives the whole
  // text.
  auto prefix = [&](size_t n) { return full.substr(0, n < ends.size() ? ends[n] : full.size()); };
  // The most characters that fit with the ellipsis.
  size_t lo = 0, hi = ends.size();
  // A binary search on the number of characters: lo is the largest count known to fit, or 0, and
  // hi the largest still possible. mid is rounded up because with lo = 3 and hi = 4 rounding down
  // would try 3 again and never end.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    t.setText(prefix(mid) + "...");
    if (t.localBox().width() * kMinScale <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  // The last text measured may have been one that was too wide, so the chosen one is set again. If
  // not even one character fits, only the dots remain.
  t.setText(prefix(lo) + "...");
}

}  // namespace

std::shared_ptr<LeaderboardScene> currentLeaderboard() { return live().lock(); }

// ---------------------------------------------------------------------------------------
// Building

void LeaderboardScene::create(const nlohmann::json& /*params*/) {
  setNameFile(id());
  setShowScene(false);
  live() = weak_from_this();

  container = engine::Container::create(view(), kScreenW, kScreenH);
  container->x = kScreenW / 2.0;
  container->y = kScreenH / 2.0;
  // Everything inside in canvas coordinates.
  auto inner = engine::Group::create(container);
  inner->x = -kScreenW / 2.0;
  inner->y = -kScreenH / 2.0;

  touchArea_ = engine::Rect::create(inner, kScreenW / 2.0, kScreenH / 2.0, kScreenW, kScreenH);
  touchArea_->setFillColor(0.596, 0.878, 0.878);
  auto bg = engine::Image::create(inner, config().path.image + "bgmain1.jpg", kScreenW, kScreenH);
  bg->x = kScreenW / 2.0;
  bg->y = kScreenH / 2.0;
  auto shade = engine::Rect::create(inner, kScreenW / 2.0, kScreenH / 2.0, kScreenW, kScreenH);
  shade->setFillColor(0, 0, 0, 0.7);

  groupScroll = engine::Group::create(inner);
  const auto& labels = language::table(options().language)["leaderboard"];
  const double cx = kScreenW / 2.0, cy = kScreenH / 2.0;
  // Board is indexed from 0, while pos and the page arguments of the other methods count from 1,
  // hence the i + 1 below.
  for (int i = 0; i < numBoard; ++i) {
    Page& p = Board[static_cast<size_t>(i)];
    p.group = engine::Group::create(groupScroll);
    p.group->x = kScreenW * i;
    std::string label;
    if (i + 1 == kDailyPage)
      label = language::get("daily_title");
    else if (labels.is_array() && static_cast<int>(labels.size()) > i && labels[static_cast<size_t>(i)].is_string())
      label = labels[static_cast<size_t>(i)].get<std::string>();
    const double colours[3][3] = {{1, 1, 1}, {0.5, 0.27, 0}, {kGold[0], kGold[1], kGold[2]}};
    // Three copies, each one point lower than the last: white, brown, then gold on top, which
    // gives the title an edge. Only the gold one is listed in the dump.
    for (int k = 0; k < 3; ++k) {
      auto t = libBmf::newText(p.group, label, loadedAssets().bmf.arial,
                               {.size = 90, .align = "center", .base = 4, .space = 14});
      t->x = cx;
      t->y = cy - 200 + k;
      t->setFillColor(colours[k][0], colours[k][1], colours[k][2]);
      t->listInDump = k == 2;
    }
    p.loading = libBmf::newText(p.group, language::get("txtloading") + "...", loadedAssets().bmf.arial,
                                {.size = 60, .align = "center", .base = 2, .space = 10});
    p.loading->x = cx;
    p.loading->y = cy;
  }

  groupNav = engine::Group::create(inner);
  groupNav->x = cx;
  groupNav->y = cy - 165;
  libFunction::keepScaled(groupNav);
  for (int i = 0; i < numBoard; ++i) {
    auto dot = engine::Image::create(groupNav, config().path.image + "radio1.png", 31, 31);
    // Centres the row of dots on the group: three boards, for example, would stand at -31, 0 and
    // 31. placeNav uses the same formula with pos - 1, so the marker lands exactly on a dot.
    dot->x = 31.0 * (i - (numBoard - 1) / 2.0);
    dot->y = 0;
  }
  navCurrent = engine::Image::create(groupNav, config().path.image + "radio2.png", 31, 31);
  placeNav();

  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  back = imageButton(
      inner, "btnback", 80, "back",
      [weak](engine::ButtonEvent& e) {
        auto me = weak.lock();
        if (!me) return;
        if (e.phase == engine::TouchPhase::Began) {
          classControl::soundTouch();
          // A press that onKey passes on leaves the cursor where it is; a finger hides it.
          if (!me->keyPress_) hideCursor();
        } else if (e.phase == engine::TouchPhase::Ended) {
          me->leave();
        }
      },
      50, 430);
  watch = imageButton(
      inner, "btnwatch", 80, "watch",
      [weak](engine::ButtonEvent& e) {
        auto me = weak.lock();
        if (!me) return;
        if (e.phase == engine::TouchPhase::Began) {
          classControl::soundTouch();
          if (!me->keyPress_) hideCursor();
        } else if (e.phase == engine::TouchPhase::Ended) {
          me->watchRow(0);
        }
      },
      kScreenW - 50, 430);
  placeWatch();

  // Comes last, because a request refused at once goes to showFailed, which writes to the page's
  // loading text.
  for (int page = 1; page <= numBoard; ++page) fetch(page);
}

void LeaderboardScene::placeNav() {
  if (navCurrent) navCurrent->x = 31.0 * (pos - 1 - (numBoard - 1) / 2.0);
  placeWatch();
}

// The watch button shows on the day's board once it has runs to watch.
void LeaderboardScene::placeWatch() {
  if (!watch) return;
  const bool shown = pos == kDailyPage && !Board[kDailyPage - 1].records.empty();
  watch->isVisible = shown;
  watch->isHitTestable = shown;
  // A focus left on the button that has just been hidden moves to back. The cursor is drawn there
  // only if it was already showing.
  if (!shown && focused == 2) {
    focused = 1;
    if (cursorShown()) showCursorOn(1);
  }
}

// Returns whether a request was started. Only one run is fetched at a time: while watchRequest is
// set a further call is refused, as is an index outside the day's records.
bool LeaderboardScene::watchRow(int index) {
  const Page& p = Board[kDailyPage - 1];
  if (leaving_ || watchRequest != 0 || index < 0 || index >= static_cast<int>(p.records.size())) return false;
  const auto& rec = p.records[static_cast<size_t>(index)];
  const std::string id = rec.size() > 4 ? rec[4] : "";
  // The id becomes part of the request path, so only 1 to 18 decimal digits are let through; a
  // record without the field gives an empty id and is refused too.
  if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return false;
  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  watchRequest =
      engine::http().get(scoreClient::serverBase() + scoreClient::dailyRunPath(id),
                         [weak, id](const engine::HttpResponse& r) {
                           auto me = weak.lock();
                           if (!me) return;
                           // Cleared before the checks that return early, so after a failed fetch
                           // the run can be asked for again.
                           me->watchRequest = 0;
                           if (me->leaving_) return;
                           if (r.isError || r.status != 200) {
                             engine::log("leaderboard: run " + id + " not fetched (" +
                                         (r.isError ? r.errorMessage : "status " + std::to_string(r.status)) + ")");
                             return;
                           }
                           // The player goes to the level, and comes back here when the run ends.
                           me->leaving_ = true;
                           me->cancelRequests();
                           // When the record cannot be played the board stays on screen, so the
                           // gate is opened again for touches and keys.
                           if (!replayPlayer::watch(r.body, kLeaderboardScene)) me->leaving_ = false;
                         },
                         {.timeoutMs = settings::scoreTimeoutMs(), .maxBodyBytes = runRecord::kMaxBytes});
  return watchRequest != 0;
}

// ---------------------------------------------------------------------------------------
// Lists

void LeaderboardScene::fetch(int page) {
  Page& p = Board[static_cast<size_t>(page - 1)];
  // The day's board: of the day whose reef this game plays (--daily), else of the player's UTC
  // date, the day the reef is chosen by.
  const auto& day = dailyRun().reef;
  const std::string date = reefbite::daily::formatDate(
      day ? day->date : reefbite::daily::utcDate(static_cast<std::int64_t>(std::time(nullptr))));
  const std::string url = scoreClient::serverBase() +
                          (page == kDailyPage ? scoreClient::dailyBoardPath(date) : scoreClient::listPath(page));
  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  p.request = engine::http().get(url,
                                 [weak, page](const engine::HttpResponse& r) {
                                   if (auto me = weak.lock()) me->onReply(page, r);
                                 },
                                 {.timeoutMs = settings::scoreTimeoutMs()});
  // An id of 0 means that no request was started. No reply will come to settle the page, so it is
  // marked as failed here.
  if (p.request == 0) {
    engine::log("leaderboard: list " + std::to_string(page) + " could not be requested");
    showFailed(page);
  }
}

void LeaderboardScene::setPageText(Page& p, const std::string& text) {
  p.loading->setText(text);
  p.loading->xScale = p.loading->yScale = 1;
  // The network message runs over three lines: it is shrunk to the list's room.
  const auto b = p.loading->localBox();
  // A box twice as wide as the list gives 0.5, and the height can only lower that. Text that
  // already fits keeps scale 1.
  double s = 1;
  if (b.width() > kListW) s = kListW / b.width();
  if (b.height() > kListH) s = std::min(s, kListH / b.height());
  p.loading->xScale = p.loading->yScale = s;
  p.loading->isVisible = true;
}

void LeaderboardScene::showFailed(int page) {
  Page& p = Board[static_cast<size_t>(page - 1)];
  p.failed = true;
  setPageText(p, language::get("network_error"));
}

// Works only on a page marked as failed with no request under way, so a tap on a loaded list, or a
// second tap while loading, does nothing. failed is cleared before fetch is called, because fetch
// can set it again at once.
bool LeaderboardScene::retry(int page) {
  if (page < 1 || page > numBoard || leaving_) return false;
  Page& p = Board[static_cast<size_t>(page - 1)];
  if (!p.failed || p.request != 0) return false;
  p.failed = false;
  setPageText(p, language::get("txtloading") + "...");
  fetch(page);
  return true;
}

// The cases are tried in order. A transport error fails the page even if a cached list exists; a
// 200 with an empty body ends it without a list; a 200 that holds a list is shown; any other
// answer falls back to the cached copy.
void LeaderboardScene::onReply(int page, const engine::HttpResponse& r) {
  Page& p = Board[static_cast<size_t>(page - 1)];
  p.request = 0;
  if (leaving_) return;
  const std::string file = scoreClient::cacheFile(page);
  if (r.isError) {
    engine::log("leaderboard: list " + std::to_string(page) + " not fetched (" + r.errorMessage + ")");
    showFailed(page);
    return;
  }
  if (r.status == 200 && r.body.empty()) {
    finishPage(page, std::nullopt);
    return;
  }
  const bool daily = page == kDailyPage;
  if (r.status == 200 && scoreClient::isListReply(r.body)) {
    // The cache file is named by the page alone, so a stored day's list could belong to another
    // date; that page is neither written nor read back. A failed write is only logged, and the
    // list is still shown.
    if (!daily && !rt().files().write(file, scoreClient::cacheBody(r.body)))
      engine::log("leaderboard: could not keep " + file);
    finishPage(page, r.body);
    return;
  }
  const bool notAList = r.status == 200;
  engine::log(
      "leaderboard: list " + std::to_string(page) +
      (notAList ? std::string(" answered something that is not a list") : " answered " + std::to_string(r.status)) +
      "; showing the last good one");
  auto cached = daily ? std::nullopt : rt().files().read(file);
  if (cached && !cached->empty()) {
    finishPage(page, cached);
  } else if (notAList) {
    // Whatever answered at that address is not the score server: as good as no connection,
    // so the player is told and can ask again.
    showFailed(page);
  } else {
    // The server did answer, so the page is not marked as failed: it ends up blank, and retry
    // refuses it.
    finishPage(page, std::nullopt);
  }
}

// The loading text goes first, so a page without a body is left with its title only. From the
// first line on the page counts as finished, whether or not a list follows.
void LeaderboardScene::finishPage(int page, const std::optional<std::string>& body) {
  Page& p = Board[static_cast<size_t>(page - 1)];
  p.finished = true;
  p.loading->setText("");
  p.loading->isVisible = false;
  if (!body) return;
  // The day's records are read with a field count of their own; watchRow takes the run's id from
  // field 4, which the rows do not show.
  p.records = scoreClient::parseList(
      *body, 200, page == kDailyPage ? scoreClient::kFieldsPerDailyRecord : scoreClient::kFieldsPerRecord);
  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  p.listView = engine::ScrollList::create(p.group, {.x = kScreenW / 2.0 - kListW / 2,
                                                    .y = kScreenH / 2.0 + 45 - kListH / 2,
                                                    .width = kListW,
                                                    .height = kListH,
                                                    .rowHeight = kRowH,
                                                    .hideBackground = true,
                                                    .backgroundColor = {1, 1, 1, 0},
                                                    .onRowRender = [weak, page](engine::Group& row, int index) {
                                                      if (auto me = weak.lock()) me->renderRow(page, row, index);
                                                    }});
  // Has to follow the assignment of listView, without which buildRows returns at once, and the
  // filling of records, which the row callback reads.
  buildRows(p);
  // The day's records may have just arrived, which is what brings the watch button up.
  placeWatch();
  p.listTouch = engine::Rect::create(p.group, kScreenW / 2.0, kScreenH / 2.0 + 45, kListW, kListH);
  p.listTouch->setFillColor(0, 0, 0, 0);
  p.listTouch->alpha = 0;
  // The rectangle lies over the list to take its touches. It is drawn with alpha 0, so it has to
  // be made hit-testable to go on receiving them.
  p.listTouch->isHitTestable = true;
  p.listTouch->addTouchListener([weak, page](engine::TouchEvent& e) {
    auto me = weak.lock();
    return me ? me->onListTouch(page, e) : false;
  });
  p.listView->alpha = 0;
  rt().tweens().to(p.listView, {.alpha = 1}, {.time = kFadeMs, .tag = kTag});
}

// The inserted rows carry no data of their own: renderRow looks up the record by the row's index,
// so there must be exactly one row for each record.
void LeaderboardScene::buildRows(Page& p) {
  if (!p.listView) return;
  p.listView->deleteAllRows();
  for (size_t i = 0; i < p.records.size(); ++i) p.listView->insertRow();
}

void LeaderboardScene::renderRow(int page, engine::Group& row, int index) {
  const Page& p = Board[static_cast<size_t>(page - 1)];
  if (index < 0 || index >= static_cast<int>(p.records.size())) return;
  const auto& rec = p.records[static_cast<size_t>(index)];
  auto self = row.self();
  auto line = engine::Rect::create(self, kListW / 2, kRowH / 2, kListW, kRowH);
  line->setFillColor(1, 1, 1, 0.01);
  // A record with too few fields shows blanks instead of being read past its end.
  auto field = [&](size_t i) { return i < rec.size() ? rec[i] : std::string(); };
  auto text = [&](const std::string& s, double size) {
    auto t =
        libBmf::newText(self, s, loadedAssets().bmf.arial, {.size = size, .align = "left", .base = 5, .space = 14});
    t->setFillColor(kGold[0], kGold[1], kGold[2]);
    return t;
  };
  // Fields in reply order: name, score, date, location. On each line the right-hand field
  // (score, location) takes what it needs up to its share; the left one has the rest.
  auto name = text(field(0), 60), date = text(field(2), 45), score = text(field(1), 60), location = text(field(3), 45);
  constexpr double kEdge = 5, kGap = 20;
  // The right field is fitted first, because the left one's room depends on the width it ends up
  // with. In a list 600 wide the inner width is 590: a score of 200 is within its share of 236 and
  // leaves the name 590 - 200 - 20 = 370.
  auto fitLine = [&](libBmf::BmfText& left, libBmf::BmfText& right, double yFrac, double rightShare) {
    const double inner = kListW - 2 * kEdge;
    fitWidth(right, inner * rightShare);
    fitWidth(left, std::max(0.0, inner - right.localBox().width() * right.xScale - kGap));
    placeByEdge(left, kEdge, kRowH * yFrac, false);
    placeByEdge(right, kListW - kEdge, kRowH * yFrac, true);
  };
  fitLine(*name, *score, 0.3, 0.4);
  fitLine(*date, *location, 0.7, 0.5);
}

// ---------------------------------------------------------------------------------------
// Paging

void LeaderboardScene::gotoPage(int p, bool rebuildOld) {
  const int old = pos;
  // A swipe or key past either end is clamped to the page already showing, so the strip slides
  // back to it.
  pos = std::clamp(p, 1, numBoard);
  placeNav();
  slide_.cancel();
  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  const bool changed = old != pos;
  // Page 3 rests at x = -2 * kScreenW, which cancels the offset create gave its group.
  slide_.set(rt().tweens().to(groupScroll, {.x = -kScreenW * (pos - 1.0)},
                              {.time = kSlideMs,
                               .easing = engine::Easing::OutExpo,
                               .onComplete =
                                   [weak, old, changed, rebuildOld] {
                                     auto me = weak.lock();
                                     // The list left behind is rebuilt from its top only after the
                                     // slide, when it is out of sight. Swipes ask for this; keys
                                     // do not, so a page turned by key keeps its scroll position.
                                     if (!me || !changed || !rebuildOld) return;
                                     Page& o = me->Board[static_cast<size_t>(old - 1)];
                                     if (o.listView) {
                                       o.listView->scrollToTop();
                                       me->buildRows(o);
                                     }
                                   },
                               .tag = kTag}));
}

// Stops a running slide, so that it and the finger do not both move the strip. Both starting
// points are kept, since dragMove works out the position from them instead of adding up steps.
void LeaderboardScene::dragBegin(double x) {
  slide_.cancel();
  dragging_ = true;
  dragStartX_ = x;
  stripStartX_ = groupScroll->x;
}

void LeaderboardScene::dragMove(double x) {
  if (dragging_) groupScroll->x = stripStartX_ + (x - dragStartX_);
}

void LeaderboardScene::dragEnd(double x) {
  if (!dragging_) return;
  dragging_ = false;
  const double dx = x - dragStartX_;
  int next = pos;
  if (dx > kSwipe)
    next = pos - 1;  // finger to the right: the page before
  else if (dx < -kSwipe)
    next = pos + 1;
  // Called even when the page stays the same, to bring a strip that was dragged only a little back
  // into place.
  gotoPage(next, true);
  if (next == pos && std::fabs(dx) <= kSwipe) retry(pos);  // a tap
}

bool LeaderboardScene::onContainerTouch(engine::TouchEvent& e) {
  if (leaving_) return true;
  if (e.phase == engine::TouchPhase::Began) {
    rt().input().setFocus(container, e.id);
    dragBegin(e.x);
  } else if (e.phase == engine::TouchPhase::Moved) {
    dragMove(e.x);
  } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
    dragEnd(e.x);
    rt().input().releaseFocus(e.id);
  }
  return true;
}

// A touch on the list begins as a vertical scroll and can turn into a page swipe. handedOver
// records the change, which lasts until the finger lifts: from then on the strip's drag methods
// get the moves and the end of the touch.
bool LeaderboardScene::onListTouch(int page, engine::TouchEvent& e) {
  Page& p = Board[static_cast<size_t>(page - 1)];
  if (leaving_ || !p.listView) return true;
  auto& d = listDrag_;
  if (e.phase == engine::TouchPhase::Began) {
    d = {.active = true, .handedOver = false, .startX = e.x, .startY = e.y, .startScroll = p.listView->scrollY()};
    rt().input().setFocus(p.listTouch, e.id);
    return true;
  }
  if (!d.active) return true;
  if (e.phase == engine::TouchPhase::Moved) {
    if (d.handedOver) {
      dragMove(e.x);
      return true;
    }
    const double dx = e.x - d.startX, dy = e.y - d.startY;
    // Sideways means more than kSwipe across while still within kSwipe up or down; as long as the
    // finger is further off vertically, the list keeps scrolling.
    if (std::fabs(dx) > kSwipe && std::fabs(dy) <= kSwipe) {
      // Sideways now: the strip takes the touch from where the finger went down.
      d.handedOver = true;
      dragBegin(d.startX);
      dragMove(e.x);
    } else {
      p.listView->scrollToY(d.startScroll + dy);
    }
  } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
    if (d.handedOver) dragEnd(e.x);
    d.active = false;
    rt().input().releaseFocus(e.id);
    // A tap on a row of the day's board watches that run.
    const bool tap = !d.handedOver && e.phase == engine::TouchPhase::Ended && std::fabs(e.x - d.startX) <= kSwipe &&
                     std::fabs(e.y - d.startY) <= kSwipe;
    if (tap && page == kDailyPage) {
      const double top = kScreenH / 2.0 + 45 - kListH / 2;
      // scrollY is 0 at the top and negative further down, so subtracting it gives the distance
      // from the first row. A tap half a row below the list's top, with two rows scrolled away,
      // gives 2.5 * kRowH and so row 2.
      const double y = e.y - top - p.listView->scrollY();
      // The cast cuts towards zero, so without the check a y slightly above the first row would
      // count as row 0. An index past the last record is refused by watchRow.
      if (y >= 0) watchRow(static_cast<int>(y / kRowH));
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Keys

bool LeaderboardScene::keyScroll(int direction) {
  const Page& p = Board[static_cast<size_t>(pos - 1)];
  if (!p.listView) return false;
  const double y = p.listView->scrollY() - direction * kKeyScroll;
  const double content = p.listView->rowCount() * kRowH;
  // A step that would reach or pass the end is refused whole, not shortened. With 1000 of content
  // in a list 300 high, y must stay above -700. Content that fits in the list does not scroll at
  // all.
  if (y > 0 || content + y <= kListH) return false;
  p.listView->scrollToY(y);
  return true;
}

void LeaderboardScene::startKeyScroll(int direction) {
  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  // The final 0 makes the timer repeat without a limit, so the list moves until the key's release
  // calls stopKeyScroll.
  auto t = rt().timers().performWithDelay(
      1,
      [weak, direction](int) {
        if (auto me = weak.lock()) me->keyScroll(direction);
      },
      0);
  scrollTimer_.set(clock_.add(t));  // replaces (and cancels) one still running
}

void LeaderboardScene::stopKeyScroll() { scrollTimer_.cancel(); }

void LeaderboardScene::showCursorOnBack() { showCursorOn(focused.value_or(1)); }

void LeaderboardScene::showCursorOn(int focus) {
  // Falls back to back while watch is hidden, so callers can ask for 2 on any page.
  if (focus == 2 && !(watch && watch->isVisible)) focus = 1;
  focused = focus;
  reportFocus("leaderboard", focused, focus == 2 ? "watch" : "back");
  auto b = (focus == 2 ? watch : back)->contentBounds();
  cursorObject()->show((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

bool LeaderboardScene::onKey(const keyController::Event& e) {
  if (screenFlags().isShowing || leaving_) return false;
  auto key = focusNav::read(e);
  if (!key) return false;
  // Holds the scene until the end of the call, because the pressed button or the back key may
  // leave it.
  auto self = shared_from_this();
  // Left and right turn the page (past either end the cursor goes to back), up and down
  // scroll while held; back is the one control the cursor stands on.
  if (key->horizontal()) {
    if (!key->began) return false;
    const bool left = !key->forward();
    // Past either end the cursor goes to the button at that end: back on the left, watch
    // (the day's board, with runs) on the right.
    if (left && pos == 1) showCursorOn(1);
    if (!left && pos == numBoard) showCursorOn(2);
    classControl::playAudio("click2", classControl::kChannelTouch);
    gotoPage(pos + (left ? -1 : 1), false);
  } else if (key->vertical()) {
    if (key->began) {
      classControl::playAudio("click2", classControl::kChannelTouch);
      startKeyScroll(key->is(Button::Up) ? -1 : 1);
    } else {
      stopKeyScroll();
    }
  } else if (key->is(Button::Select)) {
    focusNav::select(key->began, focused.has_value(),
                     {[this](engine::TouchPhase phase) {
                        // Set only around the press, so the button handlers can tell that a key
                        // caused it and leave the cursor showing.
                        keyPress_ = true;
                        (focused == 2 && watch->isVisible ? watch : back)->press(phase);
                        keyPress_ = false;
                      },
                      {},
                      [this] {
                        // A failed page is asked for again first; the cursor appears only when
                        // there was nothing to retry.
                        if (!retry(pos)) showCursorOnBack();
                      }});
  } else if (key->is(Button::Back)) {
    if (key->began) {
      classControl::soundTouch();
    } else {
      leave();
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Hooks

void LeaderboardScene::willShow(const nlohmann::json& /*params*/) {
  setBack(false);
  setShowing(false);
  setShowScene(false);
  hideCursor();
}

void LeaderboardScene::didShow(const nlohmann::json& params) {
  removeSceneLeft(params, id());
  leaving_ = false;  // back from watching a run
  setShowScene(true);
  std::weak_ptr<LeaderboardScene> weak = weak_from_this();
  listenTouch(touchListener_, container, [weak](engine::TouchEvent& e) {
    auto me = weak.lock();
    return me ? me->onContainerTouch(e) : false;
  });
  focused.reset();
  clearFocus("leaderboard");
  keyController::listen(keyListener_, weak, &LeaderboardScene::onKey);
}

// The ids are zeroed after cancelling, so a further call finds nothing to do; leave, willHide and
// destroy all come through here.
void LeaderboardScene::cancelRequests() {
  for (auto& p : Board) {
    if (p.request != 0) engine::http().cancel(p.request);
    p.request = 0;
  }
  if (watchRequest != 0) engine::http().cancel(watchRequest);
  watchRequest = 0;
}

void LeaderboardScene::willHide() {
  // A reply that comes after this must not write a cache file.
  cancelRequests();
  touchListener_.remove();
  keyListener_.remove();
  clock_.cancelAll();
  scrollTimer_.cancel();
  // The tag covers both the fade-in of the lists and the slide of the strip, so neither goes on
  // once the scene is hidden.
  rt().tweens().cancelTag(kTag);
  slide_.cancel();
}

void LeaderboardScene::destroy() {
  cancelRequests();
  keyListener_.remove();
  clearFocus("leaderboard");
}

// The flag set here makes a repeated back press do nothing until willShow resets it. The press is
// reported as handled either way.
bool LeaderboardScene::backPressed() {
  if (screenFlags().isBack) return true;
  setBack(true);
  leave();
  return true;
}

void LeaderboardScene::leave() {
  if (leaving_) return;
  // Set before the fade begins, so that input arriving during its 500 ms has no effect.
  leaving_ = true;
  cancelRequests();
  stopKeyScroll();
  if (!rt().scenes().isRegistered(kMenuScene)) {
    engine::log("leaderboard: no menu to go back to");
    return;
  }
  rt().scenes().gotoScene(kMenuScene, {.effect = "fade", .time = 500, .params = {{"nameFile", id()}}});
}

nlohmann::json LeaderboardScene::dump() const {
  nlohmann::json pages = nlohmann::json::array();
  for (const auto& p : Board) {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : p.records) rows.push_back(r);
    // What the first rows show, and where on the canvas (a few rows are enough to look at).
    nlohmann::json cells = nlohmann::json::array();
    // listView is tested before rowCount is read, so a page without a list gives no cells.
    for (int i = 0; p.listView && i < std::min(p.listView->rowCount(), 8); ++i) {
      nlohmann::json row = nlohmann::json::array();
      // A row the list does not return still adds an empty entry, which keeps the cells in step
      // with the row numbers.
      if (auto g = p.listView->row(i))
        for (const auto& c : g->children())
          if (auto t = std::dynamic_pointer_cast<libBmf::BmfText>(c)) {
            auto b = t->contentBounds();
            row.push_back(
                {{"text", t->text()}, {"left", b.xMin}, {"right", b.xMax}, {"top", b.yMin}, {"bottom", b.yMax}});
          }
      cells.push_back(std::move(row));
    }
    pages.push_back({{"loading", p.loading && p.loading->isVisible ? nlohmann::json(p.loading->text()) : nullptr},
                     {"list", p.listView != nullptr},
                     {"rows", p.listView ? p.listView->rowCount() : 0},
                     {"scrollY", p.listView ? p.listView->scrollY() : 0.0},
                     {"records", rows},
                     {"cells", cells},
                     {"pending", p.request != 0},
                     {"failed", p.failed}});
  }
  return {{"pos", pos},
          {"watch", watch && watch->isVisible},
          {"watchPending", watchRequest != 0},
          {"x", groupScroll ? groupScroll->x : 0.0},
          {"focus", focused ? nlohmann::json(*focused) : nlohmann::json(nullptr)},
          {"pages", pages}};
}

void registerLeaderboard() {
  rt().scenes().registerScene(kLeaderboardScene, [] { return std::make_shared<LeaderboardScene>(); });
  rt().dumpProviders().add("leaderboard", [] {
    auto l = currentLeaderboard();
    // The object can exist while another scene is showing, so the dump is null unless the
    // leaderboard is also the current scene.
    return l && rt().scenes().currentId() == kLeaderboardScene ? l->dump() : nlohmann::json(nullptr);
  });
}

}  // namespace game
