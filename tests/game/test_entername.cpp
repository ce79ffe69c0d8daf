// SPDX-License-Identifier: GPL-3.0-or-later
// The "entername" popup over a scene that pauses beneath it, with the game's keyboard.
#include "test_leaderboard_fixture.h"

#include "game/state/level_run.h"
#include "game/state/options.h"
#include "game/state/progress.h"
#include "game/state/screen_flags.h"
#include "game/support/keyboard.h"
#include "game/text/language.h"
#include "game/services/score_client.h"
#include "game/scenes/popup.h"
#include "game/scenes/popup_enter_name.h"
#include "game/scenes/register_popup.h"
#include "game/state/run_record.h"
#include "test_faults_run.h"
#include "../common/loopback_server.h"

using namespace onlinetest;

namespace {

class Host : public engine::Scene {
 public:
  // A level that is already paused is left as it is, so a popup that follows another does not
  // pause it twice.
  void overlayBegan(const std::string&, const nlohmann::json&) override {
    if (game::screenFlags().isPause) return;
    game::pauseUnderOverlay();
  }
  // While the pause flag is set, the showing flag and the popup name are kept; they are cleared
  // only when an overlay ends with the level running.
  void overlayEnded(const std::string&) override {
    if (game::screenFlags().isPause) return;
    game::setShowing(false);
    game::setPopupName(std::nullopt);
  }
};

class EnterNameTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    // A skip in the base SetUp only leaves that function, so without this return the rest would
    // still run on a fixture that was not set up.
    if (IsSkipped()) return;
    game::registerPopupScenes();
    game::registerOnlineScenes();  // the name entry in place of anything registered before
    game::createKeyBoard();
    rt().scenes().registerScene("test.level", [] { return std::make_shared<Host>(); });
    rt().scenes().gotoScene("test.level");
    game::setNameFile("test.level");
    game::setShowScene(true);
    // The total and the last level's score differ, 12345 against 45, so an upload shows which of
    // them was sent.
    game::setTotalScore(12345);
    game::addScoreCurrent(45);
  }

  // Steps 600 ms so that the popup is fully shown before it is used. The check inside does not
  // stop the test and the result may be null, so callers assert it first.
  std::shared_ptr<game::PopupScene> open(const std::string& comefrom = "gameover") {
    game::openPopup("entername", comefrom);
    advance(600);
    auto p = game::currentPopup();
    EXPECT_TRUE(p && p->kind == "entername" && p->isShown());
    return p;
  }
  // Only for an "entername" popup: for another kind the cast gives null, which must not be
  // dereferenced.
  static game::EnterNameKind& kind(game::PopupScene& p) { return *dynamic_cast<game::EnterNameKind*>(p.kindObject()); }
  static bool enabled(game::PopupScene& p, const std::string& b) { return p.buttons.at(b)->isEnabled(); }
  static void release(game::PopupScene& p, const std::string& b) {
    auto button = p.buttons.at(b);
    button->press(engine::TouchPhase::Began);
    button->press(engine::TouchPhase::Ended);
  }
  // Types a name and presses OK.
  static void submit(game::PopupScene& p, const std::string& name) {
    // The text goes straight into the box, so the on-screen keyboard takes no part and the name
    // reaches the checks exactly as given.
    kind(p).textbox->setText(name);
    release(p, "ok");
  }
};

TEST_F(EnterNameTest, RefusedNamesShowTheFirstFailedCheckAndSendNothing) {
  StubServer stub;
  // The stub would accept an upload, so one sent by mistake would be recorded in its targets.
  stub.set("/api/brinovo/sendscore.php", {200, "OK", 0});
  useScoreServer(stub.base());
  auto p = open();
  ASSERT_TRUE(p);
  struct Case {
    std::string name, message;
  };
  // Each name trips one check: spaces alone count as empty, 31 characters is one over the limit,
  // and the dot is outside the allowed set.
  for (const Case& c : std::vector<Case>{
           {"    ", "Please enter your name!"},
           {std::string(31, 'x'), "The name input is too long (>30 characters)"},
           {"A.B", "The name input contains invalid\ncharacter (A-Z, a-z, 0-9)"},
       }) {
    SCOPED_TRACE(c.name);
    submit(*p, c.name);
    EXPECT_EQ(kind(*p).errorLine->text(), c.message);
    EXPECT_TRUE(enabled(*p, "ok"));
    EXPECT_TRUE(enabled(*p, "cancel"));
    EXPECT_TRUE(kind(*p).textbox->isEnabled);
  }
  // Gives a stray request time to arrive before the list is read.
  runFor(200);
  EXPECT_TRUE(stub.targets().empty());
}

TEST_F(EnterNameTest, AGoodUploadKeepsTheNameForTheRunAndGoesToTheMenu) {
  RealServer server(serverDir());
  ASSERT_TRUE(server.ok()) << server.error;
  useScoreServer(server.base());
  auto p = open("gameover");
  ASSERT_TRUE(p);
  // The outer spaces are trimmed and the inner ones kept: the name is stored and listed as "Blue
  // Fish 7".
  submit(*p, "  Blue Fish 7  ");
  // While the request is out nothing can be pressed.
  EXPECT_FALSE(enabled(*p, "ok"));
  EXPECT_FALSE(enabled(*p, "cancel"));
  EXPECT_FALSE(kind(*p).textbox->isEnabled);
  ASSERT_TRUE(runUntil([] { return !MenuStandIn::entered.empty(); }));
  // The popup's comefrom reaches the menu under the key "popup".
  EXPECT_EQ(MenuStandIn::entered[0]["popup"], "gameover");
  EXPECT_EQ(MenuStandIn::entered[0]["nameFile"], "test.level");
  EXPECT_EQ(game::options().username, "Blue Fish 7");
  // The name lives in the options for this run only; a missing save file passes as well as one
  // without the name.
  EXPECT_FALSE(docFile("data.txt") && docFile("data.txt")->find("Blue") != std::string::npos);

  auto list = get(server.base() + game::scoreClient::listPath(3));
  auto rec = game::scoreClient::parseList(list.body);
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0][0], "Blue Fish 7");
  EXPECT_EQ(rec[0][1], "12345") << "the whole game's total, not the last level's";

  // The next game over in this run offers the same name.
  rt().scenes().gotoScene("test.level");
  // The first popup left its marks on the flags. With the pause still set, Host would ignore the
  // new overlay.
  game::setShowScene(true);
  game::setPause(false);
  auto again = open("win");
  ASSERT_TRUE(again);
  EXPECT_EQ(kind(*again).textbox->getText(), "Blue Fish 7");
}

// The game's own record goes up with its score: the server takes it (202), the game goes on
// as after any upload, and the score shows once the server's replay gave it. A server with
// no /api/runs (404) gets the score alone, as before.
TEST_F(EnterNameTest, AGameGoesUpWithItsRecordAndIsListedOnceReplayed) {
  // A record the game itself made: level 1 won by the autopilot.
  const faults::fs::path play = dir_ / "play";
  auto r = faults::runGame(play / "run", play / "docs",
                           "until scene scripts.level 30000\nuntil hud.popup complete 400000\ndump final.json\nquit\n",
                           {"--level", "1", "--autoplay", "--seed", "5"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  const int score = r.dump["global"]["totalscore"].get<int>();
  // The record is copied into this test's own documents folder, and the total below is set to the
  // score of that same run, so that the replay and the claimed score agree.
  writeDoc(game::runRecord::kFileName, faults::slurp(play / "docs" / game::runRecord::kFileName));
  game::setTotalScore(score);

  {
    // No memory cap on the replay: a sanitizer build of the game reserves terabytes.
    RealServer server(
        serverDir(),
        {{"require_verified", true}, {"verifier", faults::gameBinary().string()}, {"verify_memory_mb", 0}});
    ASSERT_TRUE(server.ok()) << server.error;
    useScoreServer(server.base());
    auto p = open("gameover");
    ASSERT_TRUE(p);
    submit(*p, "Proof");
    ASSERT_TRUE(runUntil([] { return !MenuStandIn::entered.empty(); }));
    EXPECT_EQ(game::options().username, "Proof");
    std::vector<game::scoreClient::Record> rec;
    // Taking the record does not list it yet, so the list is polled until the replay is done. The
    // result of the wait is not checked here; after 30 s without a record the size check below
    // fails.
    runUntil(
        [&] {
          rec = game::scoreClient::parseList(get(server.base() + game::scoreClient::listPath(3)).body);
          return !rec.empty();
        },
        30000);
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0][0], "Proof");
    EXPECT_EQ(rec[0][1], std::to_string(score));
  }

  std::vector<std::string> asked;
  std::mutex m;
  // A server from before: its head reader reads GET lines only, so a POST reaches it with
  // no target and is answered 404.
  testsupport::LoopbackServer old([&](const testsupport::LoopbackServer::Connection& c, const std::string& target) {
    {
      // The handler and the test body both use asked, so each holds the lock while touching it.
      std::lock_guard lock(m);
      asked.push_back(target);
    }
    c.send(target.empty() ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                          : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  useScoreServer(old.base());
  MenuStandIn::entered.clear();
  rt().scenes().gotoScene("test.level");
  game::setShowScene(true);
  game::setPause(false);
  auto p = open("gameover");
  ASSERT_TRUE(p);
  submit(*p, "Proof");
  ASSERT_TRUE(runUntil([] { return !MenuStandIn::entered.empty(); }));
  std::lock_guard lock(m);
  // Two requests are expected: the record, refused with 404 and logged as an empty target, then
  // the score alone in the query of a GET.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "") << "the run first";
  EXPECT_EQ(asked[1].rfind("/api/brinovo/sendscore.php?username=Proof&score=" + std::to_string(score), 0), 0u)
      << asked[1];
}

TEST_F(EnterNameTest, ServerFailuresShowTheNetworkErrorAndLetThePlayerRetry) {
  StubServer stub;
  stub.set("/api/brinovo/sendscore.php", {500, "server error", 0});
  std::string closed;
  {
    // The stub is destroyed at the end of this block, which leaves an address where its server no
    // longer listens.
    StubServer gone;
    closed = gone.base();
  }
  for (const std::string& base : {stub.base(), closed}) {
    SCOPED_TRACE(base);
    rt().scenes().gotoScene("test.level");
    game::setShowScene(true);
    game::setPause(false);
    MenuStandIn::entered.clear();
    useScoreServer(base);
    auto p = open();
    ASSERT_TRUE(p);
    // An accented letter passes the name check. Its two UTF-8 bytes, C3 A1, are sent
    // percent-encoded, as the last check shows.
    submit(*p, "Cá");
    ASSERT_TRUE(runUntil([&] { return !kind(*p).errorLine->text().empty(); }));
    EXPECT_EQ(kind(*p).errorLine->text(), game::language::get("network_error"));
    EXPECT_TRUE(enabled(*p, "ok"));
    EXPECT_TRUE(enabled(*p, "cancel"));
    EXPECT_EQ(kind(*p).textbox->getText(), "Cá");
    // A failed upload must not store the name, though the text box keeps it for the retry.
    EXPECT_FALSE(game::options().username);
    EXPECT_TRUE(MenuStandIn::entered.empty());
    release(*p, "cancel");
    advance(1200);
    EXPECT_EQ(MenuStandIn::entered.size(), 1u);
  }
  // Only the first round reaches the stub, and with a single request: a failure is not retried
  // until the player presses OK again.
  ASSERT_EQ(stub.targets().size(), 1u);
  EXPECT_NE(stub.targets()[0].find("?username=C%C3%A1&score=12345&devicename="), std::string::npos);
}

TEST_F(EnterNameTest, TheKeyboardLiftsThePanelAndClearsTheError) {
  useScoreServer("http://127.0.0.1:9");
  auto p = open();
  ASSERT_TRUE(p);
  auto& k = kind(*p);
  // An empty name is refused before any request, which puts up an error line for the keyboard to
  // clear.
  submit(*p, "");
  ASSERT_FALSE(k.errorLine->text().empty());
  // By key: down to the text box (ok, text box, cancel), select opens the keyboard.
  press("down");
  // Items count from 1, so the text box is 2. While the cursor is hidden a press only brings it
  // back, so it takes a second one to step.
  press("down");
  ASSERT_EQ(p->focused, 2);
  key("select", "began");
  advance(400);
  ASSERT_TRUE(game::Key_board()->isShow);
  EXPECT_EQ(k.errorLine->text(), "");
  // The group rises by 50 while the keyboard is up and returns to 0 once it is hidden.
  EXPECT_NEAR(k.nameGroup->y, -50, 0.01);
  game::Key_board()->hide();
  advance(400);
  EXPECT_NEAR(k.nameGroup->y, 0, 0.01);
}

TEST_F(EnterNameTest, YesOnGameOverChainsToTheNameEntry) {
  useScoreServer("http://127.0.0.1:9");
  game::openPopup("gameover", "level");
  advance(600);
  auto over = game::currentPopup();
  ASSERT_TRUE(over && over->kind == "gameover");
  release(*over, "yesupload");
  // Long enough for the first popup to close and the name entry to open in its place.
  advance(1200);
  auto p = game::currentPopup();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, "entername");
  // The name entry remembers which popup led to it, and this is what the menu is told later.
  EXPECT_EQ(p->comefrom, "gameover");
  EXPECT_TRUE(game::screenFlags().isPause) << "the level stays paused across the chain";
  std::vector<std::string> items;
  for (const auto& it : p->focusList) items.push_back(it.name);
  EXPECT_EQ(items, (std::vector<std::string>{"ok", "textbox", "cancel"}));
}

TEST_F(EnterNameTest, CancelGoesToTheMenuWithWhereThePopupCameFrom) {
  useScoreServer("http://127.0.0.1:9");
  auto p = open("win");
  ASSERT_TRUE(p);
  release(*p, "cancel");
  advance(1200);
  ASSERT_EQ(MenuStandIn::entered.size(), 1u);
  EXPECT_EQ(MenuStandIn::entered[0]["popup"], "win");
  EXPECT_FALSE(game::options().username);
}

// For people to look at: build/screenshots/entername_<lang>[_keyboard].png.
TEST_F(EnterNameTest, ScreenshotsInBothLanguages) {
  useScoreServer("http://127.0.0.1:9");
  namespace fs = std::filesystem;
  const auto dir = fs::path(REEFBITE_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  for (const std::string lang : {"en", "vn"}) {
    SCOPED_TRACE(lang);
    rt().scenes().gotoScene("test.level");
    game::setShowScene(true);
    game::setPause(false);
    game::setLanguage(lang);
    auto p = open();
    ASSERT_TRUE(p);
    // A refused name puts the error line into the first picture.
    submit(*p, "A.B");
    advance(100);
    EXPECT_TRUE(rt().display().screenshot((dir / ("entername_" + lang + ".png")).string()));
    kind(*p).textbox->setFocus();
    advance(400);
    EXPECT_TRUE(rt().display().screenshot((dir / ("entername_" + lang + "_keyboard.png")).string()));
    // The keyboard is put away before cancel, so the next language starts without it.
    game::Key_board()->hide();
    release(*p, "cancel");
    advance(1200);
  }
}

}  // namespace
