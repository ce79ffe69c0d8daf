// SPDX-License-Identifier: GPL-3.0-or-later
// The leaderboard against the real score server and against replies of the test's choosing.
#include "test_leaderboard_fixture.h"

#include "game/state/daily_run.h"
#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/state/options.h"
#include "game/state/screen_flags.h"
#include "game/support/bmf_font.h"
#include "game/text/language.h"
#include "game/services/score_client.h"

using namespace onlinetest;
using game::LeaderboardScene;

namespace {

const std::vector<std::string> kPaths = {"/api/brinovo/getscore2.php", "/api/brinovo/getscore3.php",
                                         "/api/brinovo/getscore.php"};
const std::string kDailyPath = "/api/daily/board";

class LeaderboardTest : public OnlineTest {
 protected:
  std::shared_ptr<LeaderboardScene> open() {
    rt().scenes().gotoScene(game::kLeaderboardScene, {});
    return game::currentLeaderboard();
  }
  static double groupX(const LeaderboardScene& l) { return l.groupScroll->x; }
  static bool allFinished(const LeaderboardScene& l) {
    for (const auto& p : l.Board)
      if (!p.finished) return false;
    return true;
  }
  // A body of n rows "P<i>#<score>#2026-12-23#Box".
  static std::string rows(int n) {
    std::string b;
    for (int i = 0; i < n; ++i)
      b += (i ? "~" : "") + ("P" + std::to_string(i) + "#" + std::to_string(1000 - i) + "#2026-12-23#Box");
    return b;
  }
  // Pages served by a stub with these bodies (the fourth, when given, is the day's board),
  // opened and finished.
  std::shared_ptr<LeaderboardScene> openWith(StubServer& stub, const std::vector<std::string>& bodies) {
    for (size_t i = 0; i < 3; ++i) stub.set(kPaths[i], {200, bodies[i], 0});
    if (bodies.size() > 3) stub.set(kDailyPath, {200, bodies[3], 0});
    useScoreServer(stub.base());
    auto l = open();
    EXPECT_TRUE(runUntil([&] { return allFinished(*l); }));
    advance(500);  // the lists' fade
    return l;
  }
  // The texts of a row, in the order they were made: name, date, score, location.
  static std::vector<std::string> rowTexts(const LeaderboardScene& l, int page, int row) {
    std::vector<std::string> out;
    auto r = l.Board[static_cast<size_t>(page - 1)].listView->row(row);
    for (int i = 0; i < r->numChildren(); ++i)
      if (auto t = std::dynamic_pointer_cast<game::libBmf::BmfText>(r->child(i))) out.push_back(t->text());
    return out;
  }
};

TEST_F(LeaderboardTest, AnUploadShowsOnAllThreeListsAndIsCachedByteForByte) {
  RealServer server(serverDir());
  ASSERT_TRUE(server.ok()) << server.error;
  useScoreServer(server.base());
  auto up = get(game::scoreClient::uploadUrl(game::config().url, "Blue Fish 7", 4321, "Pixel 7", 1080, 2400));
  ASSERT_FALSE(up.isError) << up.errorMessage;
  ASSERT_EQ(up.status, 200) << up.body;

  auto l = open();
  ASSERT_TRUE(runUntil([&] { return allFinished(*l); }));
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    const auto& p = l->Board[static_cast<size_t>(page - 1)];
    ASSERT_TRUE(p.listView);
    ASSERT_EQ(p.records.size(), 1u);
    ASSERT_EQ(p.records[0].size(), 4u);
    EXPECT_EQ(p.records[0][0], "Blue Fish 7");
    EXPECT_EQ(p.records[0][1], "4321");
    EXPECT_EQ(p.records[0][3], "Pixel 7");
    EXPECT_FALSE(p.loading->isVisible);
    auto cached = docFile(game::scoreClient::cacheFile(page));
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, get(server.base() + kPaths[static_cast<size_t>(page - 1)]).body);
  }
  const auto& rec = l->Board[0].records[0];
  EXPECT_EQ(rowTexts(*l, 1, 0), (std::vector<std::string>{"Blue Fish 7", rec[2], "4321", "Pixel 7"}));
}

TEST_F(LeaderboardTest, ErrorStatusFallsBackToTheCacheAndOnlyAGoodReplyWritesIt) {
  // Page 1: 200 with an empty body over an old cache; page 2: 500 over a cache; page 3: 404
  // with no cache.
  writeDoc("score1.sys", "Old#1#2026-12-01#A");
  writeDoc("score2.sys", "Ann#10#2026-12-20#Home~Bob#5#2026-12-21#Work");
  StubServer stub;
  stub.set(kPaths[0], {200, "", 0});
  stub.set(kPaths[1], {500, "server error", 0});
  stub.set(kPaths[2], {404, "", 0});
  useScoreServer(stub.base());
  auto l = open();
  ASSERT_TRUE(runUntil([&] { return allFinished(*l); }));

  EXPECT_FALSE(l->Board[0].listView) << "an empty reply shows no list";
  EXPECT_EQ(docFile("score1.sys"), "Old#1#2026-12-01#A") << "and leaves the cache alone";
  ASSERT_TRUE(l->Board[1].listView);
  EXPECT_EQ(l->Board[1].listView->rowCount(), 2);
  EXPECT_EQ(l->Board[1].records[1], (game::scoreClient::Record{"Bob", "5", "2026-12-21", "Work"}));
  EXPECT_EQ(docFile("score2.sys"), "Ann#10#2026-12-20#Home~Bob#5#2026-12-21#Work");
  EXPECT_FALSE(l->Board[2].listView);
  EXPECT_FALSE(docFile("score3.sys"));
  for (const auto& p : l->Board) EXPECT_FALSE(p.loading->isVisible);
}

// The cache is the reply as it came, separators and all, unless reading it cut a field, a
// field past the fourth or a record past the cap: then it is the records as shown.
TEST_F(LeaderboardTest, TheCacheIsTheReplyUnlessItHadToBeClipped) {
  const std::string plain = "Nemo Blue#120#2026-12-23#Hanoi~Coral#95#2026-12-23#Hue~";
  const std::string pipes = "A#1#d#l|B##2#d2#l2~~";
  const std::string longName = std::string(40, 'n') + "#7#2026-12-23#Box~";
  StubServer stub;
  auto l = openWith(stub, {plain, pipes, longName});
  EXPECT_EQ(docFile("score1.sys"), plain);
  EXPECT_EQ(docFile("score2.sys"), pipes);
  EXPECT_EQ(docFile("score3.sys"), std::string(30, 'n') + "#7#2026-12-23#Box");
  EXPECT_EQ(l->Board[1].records[1], (game::scoreClient::Record{"B", "2", "d2", "l2"}));
}

// A 200 reply that is not a list is no better than no connection when there is no last good
// list to show: the page says so, and a tap asks again.
TEST_F(LeaderboardTest, AReplyThatIsNoListWithNoCacheSaysItCouldNotConnectAndRetries) {
  writeDoc("score2.sys", "Ann#10#2026-12-20#Home");
  StubServer stub;
  const std::string portal = "<html><body>Sign in</body></html>";
  for (size_t i = 0; i < 3; ++i) stub.set(kPaths[i], {200, portal, 0});
  useScoreServer(stub.base());
  auto l = open();
  auto settled = [&] {
    for (const auto& p : l->Board)
      if (p.request != 0 || !(p.finished || p.failed)) return false;
    return true;
  };
  ASSERT_TRUE(runUntil(settled));
  for (int i : {0, 2}) {
    SCOPED_TRACE(i);
    const auto& p = l->Board[static_cast<size_t>(i)];
    EXPECT_TRUE(p.failed);
    EXPECT_TRUE(p.loading->isVisible);
    EXPECT_EQ(p.loading->text(), game::language::get("network_error"));
    EXPECT_FALSE(p.listView);
  }
  EXPECT_FALSE(l->Board[1].failed) << "the last good list is shown instead";
  ASSERT_TRUE(l->Board[1].listView);
  EXPECT_EQ(docFile("score2.sys"), "Ann#10#2026-12-20#Home");
  EXPECT_FALSE(docFile("score1.sys"));

  stub.set(kPaths[0], {200, "Ann#10#2026-12-20#Home", 0});
  advance(1000);  // past the lists' fade
  rt().input().touch(engine::TouchPhase::Began, 400, 100);
  rt().tick();
  rt().input().touch(engine::TouchPhase::Ended, 400, 100);
  rt().tick();
  ASSERT_TRUE(runUntil([&] { return l->Board[0].finished; }));
  EXPECT_FALSE(l->Board[0].failed);
  ASSERT_TRUE(l->Board[0].listView);
  EXPECT_EQ(l->Board[0].listView->rowCount(), 1);
}

TEST_F(LeaderboardTest, WithoutAServerEveryPageSaysItCouldNotConnect) {
  std::string base;
  {
    StubServer gone;  // a port that was just closed
    base = gone.base();
  }
  useScoreServer(base);
  auto l = open();
  ASSERT_TRUE(runUntil([&] {
    for (const auto& p : l->Board)
      if (p.request != 0) return false;
    return true;
  }));
  for (const auto& p : l->Board) {
    EXPECT_TRUE(p.loading->isVisible);
    EXPECT_EQ(p.loading->text(), game::language::get("network_error"));
    EXPECT_TRUE(p.failed);
    EXPECT_FALSE(p.listView);
  }
  EXPECT_FALSE(docFile("score1.sys"));
}

TEST_F(LeaderboardTest, SeparatorsInNamesBreakRecordsApart) {
  StubServer stub;
  const std::string body = "A~B#1#d1#l1~C|D#2#d2#l2~E##2026-12-01#loc~~";
  auto l = openWith(stub, {body, body, body});
  const auto& r = l->Board[0].records;
  // "|" separates records as well as fields; empty pieces (the trailing "~~") are dropped.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0], (game::scoreClient::Record{"A"}));
  EXPECT_EQ(r[1], (game::scoreClient::Record{"B", "1", "d1", "l1"}));
  EXPECT_EQ(r[2], (game::scoreClient::Record{"C"}));
  EXPECT_EQ(r[3], (game::scoreClient::Record{"D", "2", "d2", "l2"}));
  EXPECT_EQ(r[4], (game::scoreClient::Record{"E", "2026-12-01", "loc"}));
  EXPECT_EQ(l->Board[0].listView->rowCount(), 5);
  // A record without its score shows the date where the score goes.
  EXPECT_EQ(rowTexts(*l, 1, 4), (std::vector<std::string>{"E", "loc", "2026-12-01", ""}));
  EXPECT_EQ(rowTexts(*l, 1, 0), (std::vector<std::string>{"A", "", "", ""}));
}

TEST_F(LeaderboardTest, LeavingWhileRequestsRunWritesNoCacheFile) {
  StubServer stub;
  for (const auto& path : kPaths) stub.set(path, {200, "Late#1#2026-12-23#X", 1500});
  stub.set(kDailyPath, {200, "Late#1#2026-12-23#X#1", 1500});
  useScoreServer(stub.base());
  auto l = open();
  ASSERT_TRUE(runUntil([&] { return stub.targets().size() == 4; }));
  ASSERT_TRUE(game::screenFlags().isShowScene);
  EXPECT_TRUE(l->backPressed());
  EXPECT_TRUE(l->backPressed()) << "a second press is taken and ignored";
  for (const auto& p : l->Board) EXPECT_EQ(p.request, 0u);
  runFor(2500);  // the replies would have come by now
  for (int page = 1; page <= 3; ++page) EXPECT_FALSE(docFile(game::scoreClient::cacheFile(page))) << page;
  ASSERT_EQ(MenuStandIn::entered.size(), 1u);
  EXPECT_EQ(MenuStandIn::entered[0]["nameFile"], game::kLeaderboardScene);
}

TEST_F(LeaderboardTest, KeysFlipPagesWithoutWrappingAndShowTheCursorAtTheEnds) {
  StubServer stub;
  auto l = openWith(stub, {rows(6), rows(2), rows(2)});
  advance(600);
  key("left", "began");
  key("left", "ended");
  EXPECT_EQ(l->pos, 1);
  EXPECT_TRUE(game::cursorShown()) << "page 1 left: the cursor goes to the back button";
  press("right");
  press("right");
  press("right");
  EXPECT_EQ(l->pos, 4);
  press("right");
  EXPECT_EQ(l->pos, 4) << "the day's board is the last page";
  advance(900);
  EXPECT_NEAR(groupX(*l), -2400, 1);
  press("left");
  press("left");
  advance(900);
  EXPECT_EQ(l->pos, 2);
  EXPECT_NEAR(groupX(*l), -800, 1);

  // While a popup is over the scene, keys do nothing.
  game::setShowing(true);
  press("left");
  EXPECT_EQ(l->pos, 2);
}

TEST_F(LeaderboardTest, HeldKeysScrollInStepsUpToTheEndAndStopOnRelease) {
  StubServer stub;
  auto l = openWith(stub, {rows(20), rows(4), rows(5)});
  advance(600);
  auto& list = *l->Board[0].listView;
  key("up", "began");
  ticks(5);
  key("up", "ended");
  EXPECT_EQ(list.scrollY(), 0) << "never above the top";

  key("down", "began");
  ticks(3);
  EXPECT_EQ(list.scrollY(), -60);
  ticks(200);
  // 20 rows of 80 in a view of 365: the last allowed step leaves the end 15 below the view.
  EXPECT_EQ(list.scrollY(), -1220);
  key("down", "ended");
  EXPECT_FALSE(l->isKeyScrolling());
  key("up", "began");
  ticks(2);
  key("up", "ended");
  ticks(5);
  EXPECT_EQ(list.scrollY(), -1180) << "releasing stops the timer at once";

  // A page change by key keeps the scroll of the page left.
  press("right");
  advance(900);
  EXPECT_EQ(list.scrollY(), -1180);
  // Four rows never key-scroll; five go one step.
  key("down", "began");
  ticks(10);
  key("down", "ended");
  EXPECT_EQ(l->Board[1].listView->scrollY(), 0);
  press("right");
  advance(900);
  key("down", "began");
  ticks(10);
  key("down", "ended");
  EXPECT_EQ(l->Board[2].listView->scrollY(), -20);
}

TEST_F(LeaderboardTest, SwipesFlipPagesByTheTwentyPointRule) {
  StubServer stub;
  auto l = openWith(stub, {rows(10), rows(10), rows(10)});
  advance(600);
  struct Case {
    double dx;
    int from, to;
  };
  // Above the lists (y 60): the container's own touches.
  for (const Case& c : {Case{-30, 1, 2}, Case{-15, 2, 2}, Case{21, 2, 1}, Case{50, 1, 1}, Case{-21, 1, 2},
                        Case{-100, 2, 3}, Case{-100, 3, 4}, Case{-100, 4, 4}, Case{30, 4, 3}}) {
    SCOPED_TRACE(c.dx);
    ASSERT_EQ(l->pos, c.from);
    drag({{400, 60}, {400 + c.dx / 2, 60}, {400 + c.dx, 60}});
    EXPECT_EQ(l->pos, c.to);
    advance(900);
    EXPECT_NEAR(groupX(*l), -800.0 * (c.to - 1), 1);
  }
}

TEST_F(LeaderboardTest, ATouchOnAListScrollsItUntilItTurnsSideways) {
  StubServer stub;
  auto l = openWith(stub, {rows(10), rows(10), rows(10)});
  advance(600);
  auto& list1 = *l->Board[0].listView;
  // Straight up: the list scrolls, the page stays.
  drag({{400, 350}, {400, 300}, {405, 250}});
  EXPECT_EQ(list1.scrollY(), -100);
  EXPECT_EQ(l->pos, 1);
  // Sideways but too steep: still the list's.
  drag({{400, 300}, {370, 330}, {360, 340}});
  EXPECT_EQ(l->pos, 1);
  // Sideways within 20 points of the start height: the strip takes it and flips.
  const double before = list1.scrollY();
  drag({{500, 250}, {490, 255}, {470, 260}, {400, 262}});
  EXPECT_EQ(l->pos, 2);
  advance(900);
  // After a swipe the page left is back at its top with fresh rows.
  EXPECT_NE(before, 0);
  EXPECT_EQ(list1.scrollY(), 0);
  EXPECT_EQ(list1.rowCount(), 10);
}

TEST_F(LeaderboardTest, SelectShowsTheCursorOnBackThenLeaves) {
  StubServer stub;
  auto l = openWith(stub, {rows(1), rows(1), rows(1)});
  advance(600);
  press("select");
  EXPECT_TRUE(game::cursorShown());
  EXPECT_EQ(l->focused, 1);
  EXPECT_TRUE(MenuStandIn::entered.empty());
  press("select");
  advance(700);
  ASSERT_EQ(MenuStandIn::entered.size(), 1u);
  EXPECT_FALSE(game::cursorShown());
}

TEST_F(LeaderboardTest, PageLabelsFollowTheLanguage) {
  StubServer stub;
  game::setLanguage("vn");
  auto l = openWith(stub, {"", "", ""});
  std::vector<std::string> labels;
  for (const auto& p : l->Board)
    for (int i = 0; i < p.group->numChildren(); ++i)
      if (auto t = std::dynamic_pointer_cast<game::libBmf::BmfText>(p.group->child(i));
          t && t->listInDump && t != p.loading)
        labels.push_back(t->text());
  EXPECT_EQ(labels, (std::vector<std::string>{"TRONG NGÀY", "TRONG TUẦN", "TẤT CẢ", "RẠN HÔM NAY"}));
}

// The fourth page is the board of Today's Reef: of the day chosen with --daily (else the
// player's UTC date), its rows shown as the other lists' (the run id after the location is
// kept, not shown), and no cache: a failure never shows another day's board.
TEST_F(LeaderboardTest, TheFourthPageIsTheDaysBoardAndKeepsNoCache) {
  game::chooseDailyReef(reefbite::daily::reefOf({2026, 12, 4}));
  StubServer stub;
  auto l = openWith(stub, {rows(1), rows(1), rows(1), "Ana#134#2026-12-04#ci#2~Bo#49#2026-12-04#Box#1"});
  const auto targets = stub.targets();
  EXPECT_NE(std::find(targets.begin(), targets.end(), "/api/daily/board?date=2026-12-04"), targets.end());
  const auto& p = l->Board[LeaderboardScene::kDailyPage - 1];
  ASSERT_TRUE(p.listView);
  EXPECT_EQ(p.listView->rowCount(), 2);
  // Each row keeps its run id, for watching the run.
  EXPECT_EQ(p.records[1], (game::scoreClient::Record{"Bo", "49", "2026-12-04", "Box", "1"}));
  EXPECT_EQ(rowTexts(*l, 4, 0), (std::vector<std::string>{"Ana", "2026-12-04", "134", "ci"}));
  EXPECT_FALSE(docFile(game::scoreClient::cacheFile(4)));
  // The watch button stands on the day's board alone.
  EXPECT_FALSE(l->watch->isVisible);
  l->gotoPage(4, false);
  EXPECT_TRUE(l->watch->isVisible);
  l->gotoPage(3, false);
  EXPECT_FALSE(l->watch->isVisible);
  rt().scenes().gotoScene("scripts.menu", {});
  rt().scenes().removeScene(game::kLeaderboardScene);

  // A server with no day's boards (404) and one that fails (500): nothing to show, and
  // whatever lies in the documents folder is not shown either.
  writeDoc(game::scoreClient::cacheFile(4), "Old#1#2026-12-03#A");
  for (int status : {404, 500}) {
    SCOPED_TRACE(status);
    StubServer other;
    other.set(kDailyPath, {status, "", 0});
    useScoreServer(other.base());
    auto again = open();
    ASSERT_TRUE(runUntil([&] { return allFinished(*again); }));
    EXPECT_FALSE(again->Board[LeaderboardScene::kDailyPage - 1].listView);
    again->gotoPage(4, false);
    EXPECT_FALSE(again->watch->isVisible) << "no runs, nothing to watch";
    rt().scenes().gotoScene("scripts.menu", {});
    rt().scenes().removeScene(game::kLeaderboardScene);
  }
  game::resetDailyRun();
}

// For people to look at: build/screenshots/leaderboard_<lang>.png.
TEST_F(LeaderboardTest, ScreenshotsInBothLanguages) {
  const std::string body =
      "Blue Fish 7#98765#2026-12-23#Pixel 7~C\xC3\xA1 M\xE1\xBA\xADp#87650#2026-12-23#Linux x86_64~"
      "Nemo#5400#2026-12-22#TV Box~Dory#120#2026-12-21#-~Shark Bait#99#2026-12-20#Tablet";
  const std::string daily =
      "Nguy\xE1\xBB\x85n V\xC4\x83n A#1340#2026-12-23#Pixel 7#12~Nemo#980#2026-12-23#TV Box#3~"
      "Dory#49#2026-12-23#Linux x86_64#40";
  fs::create_directories(fs::path(REEFBITE_BINARY_DIR) / "screenshots");
  for (const std::string lang : {"en", "vn"}) {
    SCOPED_TRACE(lang);
    StubServer stub;
    game::setLanguage(lang);
    auto l = openWith(stub, {body, body, body, daily});
    advance(500);
    const auto file = (fs::path(REEFBITE_BINARY_DIR) / "screenshots" / ("leaderboard_" + lang + ".png")).string();
    EXPECT_TRUE(rt().display().screenshot(file));
    EXPECT_TRUE(fs::exists(file));
    // The day's board, the last page.
    press("right");
    press("right");
    press("right");
    advance(900);
    EXPECT_TRUE(rt().display().screenshot(
        (fs::path(REEFBITE_BINARY_DIR) / "screenshots" / ("leaderboard_daily_" + lang + ".png")).string()));
    rt().scenes().gotoScene("scripts.menu", {});
    rt().scenes().removeScene(game::kLeaderboardScene);
    // And a page still waiting for its list.
    stub.set(kPaths[0], {200, body, 3000});
    auto waiting = open();
    advance(300);
    EXPECT_TRUE(rt().display().screenshot(
        (fs::path(REEFBITE_BINARY_DIR) / "screenshots" / ("leaderboard_loading_" + lang + ".png")).string()));
    rt().scenes().gotoScene("scripts.menu", {});
    rt().scenes().removeScene(game::kLeaderboardScene);
  }
}

// A reply is cut while it is read: each field to its column, at a character boundary, a
// record to its four fields, the list to its rows. A 1 MiB name costs a scan, not a copy.
TEST(ScoreList, FieldsAreCutToWhatTheirColumnsShow) {
  namespace sc = game::scoreClient;
  const std::string hugeName(1 << 20, 'n');
  std::string vn;  // 40 two-byte characters
  for (int i = 0; i < 40; ++i) vn += "\xc4\x91";
  struct Case {
    std::string body;
    sc::Record first;
    bool clipped = true;
    std::size_t fields = sc::kFieldsPerRecord;
  } cases[] = {
      // the day's board: a fifth field, the run id, cut like the others, and nothing after it
      {"a#1#d#l#42", {"a", "1", "d", "l", "42"}, false, sc::kFieldsPerDailyRecord},
      {"a#1#d#l#" + std::string(30, '7') + "#more",
       {"a", "1", "d", "l", std::string(19, '7')},
       true,
       sc::kFieldsPerDailyRecord},
      {hugeName + "#900#2026-01-01#Hanoi", {std::string(30, 'n'), "900", "2026-01-01", "Hanoi"}},
      {vn + "#1", {vn.substr(0, 60), "1"}},
      {"a#1#d#l#extra#more", {"a", "1", "d", "l"}},
      {"a#12345678901234567890#2026-01-01 10:00:00.123", {"a", "123456789012", "2026-01-01 10:00:00"}},
      // a character cut by the end of the reply is kept as it came
      {"x\xe1\xbb", {"x\xe1\xbb"}, false},
      {std::string(30, 'n') + "#" + std::string(12, '9') + "|", {std::string(30, 'n'), std::string(12, '9')}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    const auto list = sc::readList(c.body, 200, c.fields);
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0], c.first);
    EXPECT_EQ(list.clipped, c.clipped);
  }
  std::string many;
  for (int i = 0; i < 300; ++i) many += "p#" + std::to_string(i) + "~";
  EXPECT_EQ(sc::parseList(many).size(), 200u);
  // records past the cap are clipped too; the separators' form is not
  EXPECT_TRUE(sc::readList(many).clipped);
  std::string full;
  for (int i = 0; i < 200; ++i) full += "p#" + std::to_string(i) + "~~";
  EXPECT_FALSE(sc::readList(full).clipped) << "exactly the cap, trailing separators";
  EXPECT_FALSE(sc::readList("A#1#d#l~B|C#2~#|").clipped);
  EXPECT_EQ(sc::formatList(sc::parseList("A#1#d#l~B|C#2")), "A#1#d#l~B~C#2");
}

// A 200 reply is a list only when it reads as one; a page from somewhere else is not.
TEST(ScoreList, OnlyAListReadsAsAList) {
  for (const std::string& body :
       {std::string("ann#900#2026-01-01#Hanoi"), std::string("A~B#1#d1#l1"), std::string("  bob#-3#d#l\n")})
    EXPECT_TRUE(game::scoreClient::isListReply(body)) << body;
  for (const std::string& body : {std::string("<html><body>Sign in</body></html>"), std::string(" <!DOCTYPE html>x#1"),
                                  std::string("{\"data\": [1, 2]}"), std::string("[1#2]"),
                                  std::string("Service Unavailable"), std::string("a#b#c#d~e#f"), std::string("")})
    EXPECT_FALSE(game::scoreClient::isListReply(body)) << body;
}

}  // namespace
