// SPDX-License-Identifier: GPL-3.0-or-later
// The whole game, headless, showing odd or hostile text: leaderboard rows with fields far
// longer than their part of the row, the leaderboard with the score server down and no
// cache, and the name entry's three-line network error, in both languages.
#include <gtest/gtest.h>

#include "test_faults_run.h"
#include "test_leaderboard_servers.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

class ScreenFaults : public faults::GameRunTest<> {
 protected:
  ScreenFaults() : GameRunTest("faults_screens_") {}
  void player(const std::string& lang, const std::string& extra = "") {
    fs::create_directories(work_ / "docs");
    std::ofstream(work_ / "docs" / "data.txt")
        << R"({"language":")" << lang << R"(","levelOpen":19,"levelCurrent":18,"totalScore":500,)"
        << R"("moveSpeed":9,"volumeMusic":0.5,"volumeSound":1,"isGamepad":false)" << extra << "}";
  }
  json dump(const std::string& name) {
    json j = json::parse(faults::slurp(work_ / "run" / name), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << name;
    return j.is_discarded() ? json::object() : j;
  }
};

const std::string kToLeaderboard =
    "until scene scripts.menu 30000\nwait 1500\ntap 630 420\nuntil scene scripts.leaderboard 5000\nwait 2500\n";

// Names, scores, dates and device names far too long for the row: each field is shrunk or
// cut to its own part, so no two meet and none leaves the row.
TEST_F(ScreenFaults, LeaderboardRowsKeepEachFieldInItsPart) {
  const std::string rows =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD#123456789#2026-12-24 23:59:59#Samsung Galaxy Note 20 Ultra 5G Extra Long"
      "~Nguyễn Thị Phương Thảo Trang#98765#2026-12-24#Hà Nội, Việt Nam, Đông Nam Á"
      "~ann#900#2026-01-01#Hanoi"
      "~WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW#999999999999999999#2026-12-24#WWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
  onlinetest::StubServer score;
  for (const char* path : {"/api/brinovo/getscore2.php", "/api/brinovo/getscore3.php", "/api/brinovo/getscore.php"})
    score.set(path, {200, rows, 0});
  player("en");
  auto r = faults::runGame(work_ / "run", work_ / "docs",
                           kToLeaderboard + "screenshot leaderboard_long_fields.png\ndump final.json\nquit\n",
                           {"--score-server", score.base(), "--ads-server", "http://127.0.0.1:9"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  const json& cells = r.dump["leaderboard"]["pages"][0]["cells"];
  ASSERT_EQ(cells.size(), 4u) << r.dump["leaderboard"].dump();
  constexpr double kRowLeft = 400 - 630 / 2.0, kRowRight = 400 + 630 / 2.0;
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    ASSERT_EQ(cells[i].size(), 4u);
    for (const auto& c : cells[i]) {
      EXPECT_GE(c["left"].get<double>(), kRowLeft) << c.dump();
      EXPECT_LE(c["right"].get<double>(), kRowRight) << c.dump();
    }
    // in the row's order: name, date, score, location
    const json &name = cells[i][0], &date = cells[i][1], &score = cells[i][2], &location = cells[i][3];
    EXPECT_LT(name["right"].get<double>(), score["left"].get<double>()) << name.dump() << score.dump();
    EXPECT_LT(date["right"].get<double>(), location["left"].get<double>()) << date.dump() << location.dump();
  }
  // a field that fits is shown whole
  EXPECT_EQ(cells[2][0]["text"], "ann");
  EXPECT_EQ(cells[2][2]["text"], "900");
}

// With the server down and nothing cached, every page says the game's network error after
// its request fails; a tap on the page, or select, asks again; back still leaves.
TEST_F(ScreenFaults, LeaderboardWithTheServerDownSaysSoAndCanRetry) {
  for (const std::string lang : {"en", "vn"}) {
    SCOPED_TRACE(lang);
    fs::remove_all(work_);
    player(lang);
    const testsupport::LoopbackServer down({}, true);
    auto r = faults::runGame(work_ / "run", work_ / "docs",
                             kToLeaderboard + "screenshot leaderboard_down_" + lang +
                                 ".png\n"
                                 "dump failed.json\n"
                                 "tap 400 250\nwait 1000\n"
                                 "key press center\nwait 1000\n"
                                 "dump retried.json\n"
                                 "back\nuntil scene scripts.menu 5000\n"
                                 "dump final.json\nquit\n",
                             {"--score-server", down.base(), "--ads-server", "http://127.0.0.1:9"});
    ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
    const std::string message = lang == "en" ? "Error connecting to server.\nMay be the system is maintenance or\n"
                                               "connection problems on your network."
                                             : "Lỗi kết nối với máy chủ.\nCó thể hệ thống đang bảo trì hoặc\n"
                                               "lỗi kết nối mạng của bạn.";
    json failed = dump("failed.json");
    for (const auto& p : failed["leaderboard"]["pages"]) {
      EXPECT_EQ(p["loading"], message);
      EXPECT_EQ(p["failed"], true);
      EXPECT_EQ(p["pending"], false);
    }
    // the page shown was asked for twice more, the others were left alone
    EXPECT_EQ(count(r.log, "leaderboard: list 1 not fetched"), 3) << faults::tail(r.log);
    EXPECT_EQ(count(r.log, "leaderboard: list 2 not fetched"), 1);
    EXPECT_EQ(dump("retried.json")["leaderboard"]["pages"][0]["loading"], message);
    EXPECT_EQ(r.dump["scene"], "scripts.menu");
    EXPECT_FALSE(fs::exists(work_ / "docs" / "score1.sys"));
  }
}

// Game over on level 19 (one life left: the angel fish takes it), yes to sending the score,
// a name typed on the on-screen keyboard, OK against a server that is down: the three-line
// message stays inside the panel, above the "enter your name" label.
TEST_F(ScreenFaults, NameEntryNetworkErrorFitsInsideThePanel) {
  for (const std::string lang : {"en", "vn"}) {
    SCOPED_TRACE(lang);
    fs::remove_all(work_);
    player(lang, R"(,"lifeFish":1)");
    const testsupport::LoopbackServer down({}, true);
    auto r = faults::runGame(
        work_ / "run", work_ / "docs",
        "until scene scripts.level 20000\n"
        "until time 50000 60000\n"
        "key down up\nwait 500\nkey up up\n"
        "until popup.kind gameover 120000\n"
        "wait 1000\nkey press right\nkey press center\n"
        "until popup.kind entername 5000\n"
        "wait 1000\nkey press right\nkey press right\nkey press center\nwait 800\n"
        "expect keyboard.shown true\n"
        // a, n, n, done
        "tap 80 340\nwait 100\ntap 560 395\nwait 100\ntap 560 395\nwait 100\ntap 720 450\n"
        "wait 800\nexpect popup.detail.text ann\n"
        "tap 280 340\nwait 1500\n"
        "screenshot entername_error_" +
            lang +
            ".png\n"
            "dump final.json\nquit\n",
        {"--level", "19", "--seed", "2", "--score-server", down.base(), "--ads-server", "http://127.0.0.1:9"}, 180);
    ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
    const json& d = r.dump["popup"]["detail"];
    ASSERT_EQ(r.dump["popup"]["kind"], "entername");
    ASSERT_NE(d["error"].get<std::string>().find('\n'), std::string::npos) << d.dump();
    const json &box = d["errorBox"], &label = d["labelBox"];
    ASSERT_TRUE(box.is_object()) << d.dump();
    // the panel is 600 x 400 around (400, 250); its frame is some 20 points wide
    EXPECT_GE(box["top"].get<double>(), 50 + 20) << box.dump();
    EXPECT_GE(box["left"].get<double>(), 100 + 20) << box.dump();
    EXPECT_LE(box["right"].get<double>(), 700 - 20) << box.dump();
    EXPECT_LE(box["bottom"].get<double>(), label["top"].get<double>()) << box.dump() << label.dump();
  }
}

}  // namespace

// The name typed on the computer's own keyboard (the driver's "text", the door the window's
// typed text takes): nothing is taken before the box has the focus; Backspace removes, the
// arrows still walk the on-screen keys and Return presses the one highlighted; with none
// highlighted Return is OK.
TEST_F(ScreenFaults, NameEntryTakesThePhysicalKeyboard) {
  player("en", R"(,"lifeFish":1)");
  const testsupport::LoopbackServer down({}, true);
  auto r = faults::runGame(
      work_ / "run", work_ / "docs",
      "until scene scripts.level 20000\n"
      "until time 50000 60000\n"
      "key down up\nwait 500\nkey up up\n"
      "until popup.kind gameover 120000\n"
      "wait 1000\nkey press right\nkey press center\n"
      "until popup.kind entername 5000\n"
      "wait 1000\n"
      "expect textInput false\n"
      "text too soon\n"
      "key press right\nkey press right\nkey press center\nwait 800\n"
      "expect keyboard.shown true\n"
      "expect textInput true\n"
      "text Desk Playe\n"
      "text rr\n"
      "key press deleteBack\n"
      "text  Cá\tệ\n"
      "expect popup.detail.text Desk Player Cáệ\n"
      "key press deleteBack\n"
      // the arrows put the highlight on "q", Return presses it
      "key press right\n"
      "expect keyboard.highlighted q\n"
      "key press center\nwait 100\n"
      "expect popup.detail.text Desk Player Cáq\n"
      "expect keyboard.shown true\n"
      // Backspace takes the highlight off: Return is OK again
      "key press deleteBack\n"
      "expect keyboard.highlighted null\n"
      "key press center\nwait 1500\n"
      "dump final.json\nquit\n",
      {"--level", "19", "--seed", "2", "--score-server", down.base(), "--ads-server", "http://127.0.0.1:9"}, 180);
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  EXPECT_NE(r.log.find("text: nothing took it (text input is off)"), std::string::npos);
  const json& d = r.dump["popup"]["detail"];
  ASSERT_EQ(r.dump["popup"]["kind"], "entername") << r.dump["popup"].dump();
  EXPECT_EQ(d["text"], "Desk Player Cá");
  // OK was pressed: the name went out and the server that is down was reported
  EXPECT_EQ(d["error"],
            "Error connecting to server.\nMay be the system is maintenance or\nconnection problems on your network.");
  EXPECT_EQ(r.dump["keyboard"]["shown"], false);
  EXPECT_EQ(r.dump["textInput"], false);
}
