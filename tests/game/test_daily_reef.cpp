// SPDX-License-Identifier: GPL-3.0-or-later
// Today's Reef through the built game: the day chosen by --daily, the run it plays, and the
// campaign it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>

#include "rules/daily_reef.h"
#include "tests/common/daily_dates.h"
#include "tests/game/test_faults_run.h"
#include "tests/common/loopback_server.h"
#include "test_verify_run.h"

namespace {

namespace fs = std::filesystem;

class DailyReef : public faults::GameRunTest<> {
 protected:
  DailyReef() : GameRunTest("daily_reef_") {}

  faults::RunResult run(const std::string& script, std::vector<std::string> flags, const faults::RunEnv& env = {}) {
    flags.insert(flags.end(), {"--score-server", "http://127.0.0.1:9/", "--ads-server", "http://127.0.0.1:9/"});
    return faults::runGame(work_ / "run", docs(), script, flags, 120, "", env);
  }
  // The menu's "now": a moment of a given UTC date, `hour` hours in.
  static faults::RunEnv at(const char* date, int hour) {
    const auto d = reefbite::daily::parseDate(date);
    const auto t = reefbite::daily::dayNumber(*d) * 86400 + hour * 3600;
    return {.vars = {{"REEFBITE_DAILY_CLOCK", std::to_string(t)}}};
  }
};

TEST_F(DailyReef, EachDateGivesTheSharedRulesLevelAndSeed) {
  for (const auto& row : daily_dates::kRows) {
    auto r = run("wait 100\ndump final.json\nquit\n", {"--daily", row.date});
    ASSERT_EQ(r.exitCode, 0) << row.date << "\n" << faults::tail(r.log);
    EXPECT_EQ(r.dump["daily"]["date"], row.date);
    EXPECT_EQ(r.dump["daily"]["level"], row.level) << row.date;
    EXPECT_EQ(r.dump["daily"]["seed"], row.seed) << row.date;
  }
}

TEST_F(DailyReef, AFlagThatIsNoDateStopsTheStart) {
  for (const char* bad : daily_dates::kNotDates) {
    if (*bad == '\0') continue;  // no value is today's reef
    auto r = run("quit\n", {std::string("--daily=") + bad});
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_NE(r.log.find("--daily needs a date YYYY-MM-DD"), std::string::npos) << r.log;
  }
}

TEST_F(DailyReef, WithoutADateItIsTodaysUtcDay) {
  const auto before = reefbite::daily::formatDate(reefbite::daily::utcDate(std::time(nullptr)));
  // The flag is followed by another flag: it takes no value from it.
  auto r = run("wait 100\ndump final.json\nquit\n", {"--daily", "--seed", "3"});
  const auto after = reefbite::daily::formatDate(reefbite::daily::utcDate(std::time(nullptr)));
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  const std::string date = r.dump["daily"]["date"];
  EXPECT_TRUE(date == before || date == after) << date;  // a run may straddle midnight
}

// A campaign well under way, in a window twice as wide as the canvas's shape.
constexpr const char* kCampaign = R"({"isGamepad":false,"language":"en","levelCurrent":11,"levelOpen":12,"lifeFish":1,)"
                                  R"("moveSpeed":9,"totalScore":5000,"volumeMusic":0.5,"volumeSound":1.0})";

TEST_F(DailyReef, ARunPlaysFromTheLevelsStartLetterboxedAndLeavesTheCampaignAlone) {
  { std::ofstream(docs() / "data.txt") << kCampaign; }
  const std::string script =
      "until scene scripts.level 20000\n"
      "dump start.json\n"
      "until daily.finished true 600000\n"
      "wait 1500\n"
      "dump end.json\n"
      "tap 500 425\n"  // another try
      "until scene scripts.level 20000\n"
      "wait 500\n"
      "dump again.json\n"
      "until daily.finished true 600000\n"
      "wait 1500\n"
      "tap 300 425\n"  // home
      "until scene scripts.menu 20000\n"
      "wait 500\n"
      "dump final.json\n"
      "quit\n";
  auto r = run(script, {"--daily", "1999-12-31", "--autoplay", "--window", "1600x480"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);

  const auto start = readDump("start.json");
  EXPECT_EQ(start["global"]["level"], 6);
  EXPECT_EQ(start["global"]["lifeFish"], 3);
  EXPECT_EQ(start["global"]["totalscore"], 0);
  EXPECT_EQ(start["global"]["_dxScale"], 1.0);  // a wide window sees no more water
  EXPECT_EQ(start["global"]["_dyScale"], 1.0);
  EXPECT_EQ(start["daily"]["active"], true);

  const auto end = readDump("end.json");
  EXPECT_EQ(end["overlay"], "scripts.popup");
  EXPECT_EQ(end["daily"]["finished"], true);
  const int score = end["daily"]["score"];
  EXPECT_GT(score, 0);
  EXPECT_NE(end["texts"].dump().find(std::to_string(score)), std::string::npos);

  const auto again = readDump("again.json");
  EXPECT_EQ(again["daily"]["active"], true);
  EXPECT_EQ(again["global"]["totalscore"], 0);
  EXPECT_EQ(again["global"]["lifeFish"], 3);

  // Back at the menu the window shapes the canvas again, and the campaign's save is as it was.
  EXPECT_EQ(r.dump["daily"]["active"], false);
  EXPECT_EQ(r.dump["daily"]["finished"], true);
  EXPECT_EQ(r.dump["global"]["_dxScale"], 0.5);
  EXPECT_EQ(faults::slurp(docs() / "data.txt"), kCampaign);
}

// Another try in the same process meets the same water as the first: the same fish in the
// same places at the same moments, and the same bot steering, so the same end. The second
// try's record replays to its own score.
TEST_F(DailyReef, AnotherTryInTheSameProcessPlaysTheFirstOneAgain) {
  std::string script;
  for (const char* run : {"first", "second"}) {
    const std::string r = run;
    script +=
        "until scene scripts.level 20000\n"
        "wait 3000\ndump " +
        r +
        "_3s.json\n"
        "wait 9000\ndump " +
        r +
        "_12s.json\n"
        "until daily.finished true 600000\n"
        "wait 1500\ndump " +
        r + "_end.json\n";
    if (r == "first") script += "tap 500 425\nuntil scene scripts.loadgame 20000\n";  // another try
  }
  script += "dump final.json\nquit\n";
  auto r = run(script, {"--daily", "1999-12-31", "--autoplay"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  for (const char* at : {"_3s", "_12s"}) {
    const auto a = readDump(std::string("first") + at + ".json"), b = readDump(std::string("second") + at + ".json");
    for (const char* field : {"player", "camera", "global", "hud", "counts"})
      EXPECT_EQ(a[field], b[field]) << field << " at " << at;
  }
  const auto a = readDump("first_end.json"), b = readDump("second_end.json");
  EXPECT_GT(a["daily"]["score"].get<int>(), 0);
  EXPECT_EQ(a["daily"], b["daily"]);

  const auto v = faults::verifyRecord(docs() / "daily_run.bin", work_);
  ASSERT_FALSE(v.lines.empty()) << v.out;
  EXPECT_EQ(v.last()["consistent"], true) << v.out;
  EXPECT_EQ(v.last()["totalscore"], b["daily"]["score"]) << v.out;
}

// The run just played, watched from its panel: played back in the level at normal speed from
// its own record, held still by the pause and twice as fast at double speed, deaf to the
// player's touches and keys, and ending with the score the run made. Then the menu, with the
// campaign as it was.
TEST_F(DailyReef, TheRunWatchedBackFromItsPanelEndsWithItsScore) {
  { std::ofstream(docs() / "data.txt") << kCampaign; }
  const std::string script =
      "until daily.finished true 600000\n"
      "wait 1500\n"
      "tap 590 245\n"  // watch
      "until replay.controls true 20000\n"
      "wait 2000\n"
      "dump normal_a.json\nwait 1000\ndump normal_b.json\n"
      "tap 680 440\n"  // double speed
      "dump fast_a.json\nwait 1000\ndump fast_b.json\n"
      "tap 610 440\n"  // pause
      "dump paused_a.json\nwait 1000\ndump paused_b.json\n"
      "key press center\n"  // select goes on
      "tap 770 30\n"        // the level's own pause button, under the player's controls
      "touch began 400 300\ntouch moved 100 100\nwait 500\ntouch ended 100 100\n"
      "key press left\nkey press up\n"
      "until replay.ended true 600000\n"
      "dump ended.json\n"
      "until scene scripts.menu 20000\n"
      "wait 500\n"
      "dump final.json\nquit\n";
  auto r = run(script, {"--daily", "1999-12-31", "--autoplay"});
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  auto tickOf = [&](const char* name) { return readDump(name)["replay"]["tick"].get<int>(); };
  EXPECT_EQ(tickOf("normal_b.json") - tickOf("normal_a.json"), 30);
  EXPECT_EQ(tickOf("fast_b.json") - tickOf("fast_a.json"), 60);
  EXPECT_EQ(tickOf("paused_b.json"), tickOf("paused_a.json"));
  EXPECT_NE(readDump("normal_a.json")["texts"].dump().find("REPLAY"), std::string::npos);

  const auto ended = readDump("ended.json");
  EXPECT_EQ(ended["overlay"], nullptr) << "the level's own popups stay shut";
  EXPECT_EQ(ended["replay"]["endScore"], r.dump["daily"]["score"]);
  EXPECT_GT(r.dump["daily"]["score"].get<int>(), 0);
  EXPECT_EQ(r.dump["replay"], nullptr);
  EXPECT_EQ(r.dump["global"]["_dxScale"], 1.0);
  EXPECT_EQ(faults::slurp(docs() / "data.txt"), kCampaign);
}

TEST_F(DailyReef, TheDaysSeedWinsOverTheSeedFlag) {
  const std::string script = "until daily.finished true 600000\ndump final.json\nquit\n";
  auto a = run(script, {"--daily", "2024-02-29", "--autoplay", "--seed", "5"});
  auto b = run(script, {"--daily", "2024-02-29", "--autoplay", "--seed", "77"});
  ASSERT_EQ(a.exitCode, 0) << faults::tail(a.log);
  ASSERT_EQ(b.exitCode, 0) << faults::tail(b.log);
  EXPECT_EQ(a.dump["daily"], b.dump["daily"]);
}

// --- The menu's card ---------------------------------------------------------------------

constexpr const char* kMenuData = R"({"isGamepad":false,"language":"%s","levelCurrent":0,"levelOpen":1,"lifeFish":3,)"
                                  R"("moveSpeed":9,"totalScore":0,"volumeMusic":0.5,"volumeSound":1.0})";

void writeMenuData(const fs::path& docs, const std::string& lang) {
  char buf[256];
  std::snprintf(buf, sizeof buf, kMenuData, lang.c_str());
  std::ofstream(docs / "data.txt") << buf;
}

// The card says the day's level and the time to UTC midnight, and every line of it stays in
// its box in both languages, even with the longest best and streak a player may reach.
TEST_F(DailyReef, TheMenusCardShowsTheDayAndFitsInBothLanguages) {
  for (const char* lang : {"en", "vn"}) {
    writeMenuData(docs(), lang);
    std::ofstream(docs() / "daily.json") << R"({"best":999999999,"streak":99999,"lastPlayed":"2027-03-14"})";
    auto r = run("until scene scripts.menu 20000\nwait 1500\nscreenshot menu_card.png\ndump final.json\nquit\n", {},
                 at("2027-03-15", 5));
    ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
    fs::copy_file(work_ / "run" / "menu_card.png", work_ / (std::string("menu_card_") + lang + ".png"),
                  fs::copy_options::overwrite_existing);
    const auto& card = r.dump["menu"]["daily"];
    const auto reef = reefbite::daily::reefOf(*reefbite::daily::parseDate("2027-03-15"));
    const std::string level = std::to_string(reef.level);
    const std::string dayLine = card["lines"][1]["text"];
    EXPECT_NE(dayLine.find(" " + level + " - "), std::string::npos) << card;
    EXPECT_NE(dayLine.find("19:00:00"), std::string::npos) << card;
    // Played yesterday: the streak stands, today's best is still to come.
    EXPECT_NE(card["lines"][2]["text"].get<std::string>().find(" 0 - "), std::string::npos) << card;
    EXPECT_NE(card["lines"][2]["text"].get<std::string>().find("99999"), std::string::npos) << card;
    const double left = card["card"][0], top = card["card"][1], right = card["card"][2], bottom = card["card"][3];
    for (const auto& line : card["lines"]) {
      EXPECT_GE(line["bounds"][0].get<double>(), left + 79) << lang << " " << line;  // clear of the calendar
      EXPECT_LE(line["bounds"][2].get<double>(), right - 8) << lang << " " << line;
      EXPECT_GE(line["bounds"][1].get<double>(), top) << lang << " " << line;
      EXPECT_LE(line["bounds"][3].get<double>(), bottom) << lang << " " << line;
    }
  }
}

// Touch, or the keys and the focus cursor (up from the bottom-left button), start the day's
// run: the menu's date, from the level's start, in under 3 s beyond the level's loading.
TEST_F(DailyReef, TheCardStartsTheDaysRunByTouchAndByKeys) {
  struct Case {
    const char* how;
    const char* press;
  } cases[] = {
      {"touch", "tap 150 292\n"},
      {"keys", "key press down\nkey press left\nkey press left\nkey press up\ndump focus.json\nkey press center\n"},
  };
  for (const auto& c : cases) {
    writeMenuData(docs(), "en");
    const std::string script = std::string("until scene scripts.menu 20000\nwait 1000\ndump menu.json\n") + c.press +
                               "until scene scripts.loadgame 20000\ndump loading.json\n"
                               "until scene scripts.level 20000\nuntil global.isShowScene true 20000\n"
                               "dump final.json\nquit\n";
    auto r = run(script, {}, at("2028-02-29", 23));
    ASSERT_EQ(r.exitCode, 0) << c.how << "\n" << faults::tail(r.log);
    if (std::string(c.how) == "keys") {
      const auto focus = readDump("focus.json");
      EXPECT_EQ(focus["menu"]["item"], "daily");
      EXPECT_EQ(focus["cursor"]["shown"], true) << focus["cursor"];
      EXPECT_EQ(focus["cursor"]["item"], "daily") << focus["cursor"];
    }
    const auto reef = reefbite::daily::reefOf(*reefbite::daily::parseDate("2028-02-29"));
    EXPECT_EQ(r.dump["daily"]["date"], "2028-02-29") << c.how;
    EXPECT_EQ(r.dump["daily"]["level"], reef.level) << c.how;
    EXPECT_EQ(r.dump["daily"]["active"], true) << c.how;
    EXPECT_EQ(r.dump["global"]["lifeFish"], 3);
    EXPECT_EQ(r.dump["global"]["totalscore"], 0);
    // From the press to the level on show, less the loading screen's own time.
    const double pressed = readDump("menu.json")["time"], loading = readDump("loading.json")["time"];
    const double shown = r.dump["time"];
    const double loadScreenMs = 200 + 100 * 50;  // the level's loading: its wait and its 100 steps
    RecordProperty(std::string("menu_to_run_ms_") + c.how, static_cast<int>(shown - pressed - loadScreenMs));
    EXPECT_LE(shown - pressed - loadScreenMs, 3000) << c.how << ": to loading " << loading - pressed;
  }
}

// The best of the day and the streak are kept on the device across starts: a day played
// after the last one adds to the streak, a missed day starts it again, and a day's best is
// the best of its tries. The campaign's save is left as it was.
TEST_F(DailyReef, TheBestAndTheStreakAreKeptAcrossDays) {
  writeMenuData(docs(), "en");
  const std::string before = faults::slurp(docs() / "data.txt");
  auto play = [&](const char* date, int tries) {
    std::string script = "until scene scripts.menu 20000\nwait 500\ntap 150 292\n";
    for (int i = 0; i < tries; ++i) {
      script += "until daily.finished true 600000\nwait 1500\n";
      script += i + 1 < tries ? "tap 500 425\nuntil daily.active true 20000\n" : "tap 300 425\n";
    }
    script += "until scene scripts.menu 20000\nwait 500\ndump final.json\nquit\n";
    auto r = run(script, {"--autoplay"}, at(date, 12));
    EXPECT_EQ(r.exitCode, 0) << date << "\n" << faults::tail(r.log);
    return r.dump;
  };
  auto streakLine = [](const nlohmann::json& d) { return d["menu"]["daily"]["lines"][2]["text"].get<std::string>(); };
  const auto first = play("2027-12-31", 2);
  const int best = first["daily"]["score"];
  EXPECT_EQ(streakLine(first), "BEST " + std::to_string(best) + " - STREAK 1");
  const auto next = play("2028-01-01", 1);
  EXPECT_NE(streakLine(next).find("STREAK 2"), std::string::npos) << streakLine(next);
  const auto missed = play("2028-01-03", 1);
  EXPECT_NE(streakLine(missed).find("STREAK 1"), std::string::npos) << streakLine(missed);
  EXPECT_EQ(faults::slurp(docs() / "data.txt"), before);

  // A log that is not one starts afresh, and the game goes on.
  std::ofstream(docs() / "daily.json", std::ios::trunc) << R"({"best":-5,"streak":[[[[1]]]]})";
  auto r = run("until scene scripts.menu 20000\nwait 500\ndump final.json\nquit\n", {}, at("2028-01-03", 13));
  ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
  EXPECT_EQ(streakLine(r.dump), "BEST 0 - STREAK 0");
}

// --- Offline -------------------------------------------------------------------------------

// With no server the day's reef plays and its run waits on the device; a server that cannot
// take it yet (503) leaves it waiting, and once one takes it (202) it is gone from the queue.
// It goes up as the day's board asks: the record to /api/runs with the date it is for.
TEST_F(DailyReef, ARunPlayedOfflineIsSentWhenTheServerIsBack) {
  writeMenuData(docs(), "en");
  const std::string played =
      "until scene scripts.menu 20000\nwait 500\ntap 150 292\n"
      "until daily.finished true 600000\nwait 1500\ntap 300 425\n"
      "until scene scripts.menu 20000\nwait 1000\ndump final.json\nquit\n";
  auto offline = run(played, {"--autoplay"}, at("2027-06-30", 10));  // the server's port is closed
  ASSERT_EQ(offline.exitCode, 0) << faults::tail(offline.log);
  const int score = offline.dump["daily"]["score"];
  EXPECT_EQ(offline.dump["dailyUpload"]["queued"], 1) << offline.dump["dailyUpload"];
  EXPECT_EQ(faults::slurp(docs() / "daily_unsent_1.bin"), faults::slurp(docs() / "daily_run.bin"));

  std::atomic<int> status{503};
  // A POST reaches this reader with no target: it answers it with the status of the moment.
  testsupport::LoopbackServer server([&](const testsupport::LoopbackServer::Connection& c, const std::string& target) {
    c.send(testsupport::LoopbackServer::reply(target.empty() ? status.load() : 404, ""));
  });
  const std::string menu =
      "until scene scripts.menu 20000\nwait 1000\nuntil dailyUpload.sending false 20000\n"
      "dump final.json\nquit\n";
  auto busy =
      faults::runGame(work_ / "run", docs(), menu, {"--score-server", server.base(), "--ads-server", server.base()},
                      120, "", at("2027-06-30", 11));
  ASSERT_EQ(busy.exitCode, 0) << faults::tail(busy.log);
  EXPECT_EQ(busy.dump["dailyUpload"]["queued"], 1) << busy.dump["dailyUpload"];

  status = 202;
  auto back =
      faults::runGame(work_ / "run", docs(), menu, {"--score-server", server.base(), "--ads-server", server.base()},
                      120, "", at("2027-07-01", 1));
  ASSERT_EQ(back.exitCode, 0) << faults::tail(back.log);
  EXPECT_EQ(back.dump["dailyUpload"]["queued"], 0) << back.dump["dailyUpload"];
  EXPECT_EQ(back.dump["dailyUpload"]["last"], "taken");
  EXPECT_FALSE(fs::exists(docs() / "daily_unsent_1.bin"));
  const auto lines = server.requestLines();
  const auto sent = std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.rfind("POST /api/runs?username=Player&score=" + std::to_string(score) + "&", 0) == 0 &&
           l.find("&daily=2027-06-30 ") != std::string::npos;
  });
  EXPECT_EQ(sent, 2) << ::testing::PrintToString(lines);
}

}  // namespace
