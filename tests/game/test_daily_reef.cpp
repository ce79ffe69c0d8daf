// SPDX-License-Identifier: GPL-3.0-or-later
// Today's Reef through the built game: the day chosen by --daily, the run it plays, and the
// campaign it leaves alone.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "rules/daily_reef.h"
#include "tests/common/daily_dates.h"
#include "tests/game/test_faults_run.h"
#include "test_verify_run.h"

namespace {

namespace fs = std::filesystem;

class DailyReef : public faults::GameRunTest<> {
 protected:
  DailyReef() : GameRunTest("daily_reef_") {}

  faults::RunResult run(const std::string& script, std::vector<std::string> flags) {
    flags.insert(flags.end(), {"--score-server", "http://127.0.0.1:9/", "--ads-server", "http://127.0.0.1:9/"});
    return faults::runGame(work_ / "run", docs(), script, flags, 120);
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

}  // namespace
