// SPDX-License-Identifier: GPL-3.0-or-later
// The whole game, headless, played as a player finds its faults: a hazard angel fish that
// swims over the fish, a pause during the entry glide, music after a scene change, the
// menu's cursor after an overlay closes and the notice board near the top of the screen.
#include <gtest/gtest.h>

#include "test_faults_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using faults::tail;

class PlayFaults : public faults::GameRunTest<> {
 protected:
  PlayFaults() : GameRunTest("faults_play_") {}
  // Runs the script (which should end with "dump final.json") and keeps every dump it wrote.
  faults::RunResult play(const std::string& script, const std::vector<std::string>& flags, int limitSec = 120) {
    auto r = faults::runGame(work_ / "run", work_ / "docs", script, flags, limitSec);
    EXPECT_EQ(r.exitCode, 0) << tail(r.log);
    EXPECT_TRUE(r.dump.is_object()) << "no final dump\n" << tail(r.log);
    return r;
  }
  json dump(const std::string& name) {
    json j = json::parse(faults::slurp(work_ / "run" / name), nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << name;
    return j.is_discarded() ? json::object() : j;
  }
};

// Level 19 with seed 320: the hazard angel fish crosses right over the resting, unprotected
// fish. Its body alone costs the life, before any of its bombs comes near.
TEST_F(PlayFaults, AHazardAngelsBodyCostsALife) {
  auto r = play(
      "until scene scripts.level 20000\n"
      "until time 50000 60000\n"
      "key down up\n"
      "wait 500\n"
      "key up up\n"
      "until time 51000 60000\n"
      "dump before.json\n"
      "until time 51500 60000\n"
      "dump final.json\n"
      "quit\n",
      {"--level", "19", "--seed", "320"});
  json before = dump("before.json");
  EXPECT_EQ(before["player"]["protected"], false);
  EXPECT_EQ(before["global"]["lifeFish"], 2);
  const json& angel = before["large"]["list"][0];
  ASSERT_EQ(angel["kind"], "angel") << before["large"].dump();
  EXPECT_EQ(angel["isHoly"], false);

  const json& d = r.dump;
  EXPECT_EQ(d["global"]["lifeFish"], 1) << d["player"].dump();
  EXPECT_EQ(d["player"]["hasBody"], false);
  for (const auto& drop : d["large"]["list"][0]["drops"]) EXPECT_EQ(drop["hasHit"], false) << drop.dump();
}

// A pause during the entry glide (at the start of play and after a respawn) holds the glide
// and the protection; arrow keys under the popup move only its cursor. After the resume the
// glide ends where it always does and the protection still has its three seconds.
TEST_F(PlayFaults, APauseDuringTheEntryGlideHoldsTheFish) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string reachGlide;
  };
  const std::vector<Case> cases = {
      {"start of play", {"--level", "1"}, "until global.isPlaygame true 30000\n"},
      // level 19, seed 320: the angel fish takes the first life at 51.4 s
      {"after a respawn",
       {"--level", "19", "--seed", "320"},
       "until scene scripts.level 20000\n"
       "until time 50000 60000\n"
       "key down up\nwait 500\nkey up up\n"
       "until player.hasBody false 5000\n"
       "until player.hasBody true 10000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    play(c.reachGlide +
             "wait 100\n"
             "dump gliding.json\n"
             "back\n"
             "wait 1500\n"
             "dump paused.json\n"
             "key down right\n"
             "wait 1500\n"
             "key up right\n"
             "dump steered.json\n"
             "back\n"
             "wait 2500\n"
             "dump resumed.json\n"
             "wait 1500\n"
             "dump final.json\n"
             "quit\n",
         c.flags);
    json gliding = dump("gliding.json"), paused = dump("paused.json"), steered = dump("steered.json");
    json resumed = dump("resumed.json");
    EXPECT_EQ(steered["overlay"], "scripts.popup");
    EXPECT_EQ(steered["global"]["isPause"], true);
    EXPECT_EQ(steered["cursor"]["shown"], true);  // the popup heard the keys
    for (const char* k : {"x", "y"}) {
      EXPECT_EQ(steered["player"][k], paused["player"][k]) << k;
      EXPECT_EQ(steered["camera"][k], paused["camera"][k]) << k;
    }
    // still on its way in: the glide is one second long and only a tenth of it had gone
    EXPECT_NE(paused["player"]["y"], 240.0);
    EXPECT_EQ(paused["player"]["protected"], true);
    // 2.5 s after the resume: in place, still protected; 4 s after: no longer
    EXPECT_EQ(resumed["overlay"], nullptr);
    EXPECT_EQ(resumed["player"]["x"], 400.0);
    EXPECT_EQ(resumed["player"]["y"], 240.0);
    EXPECT_EQ(resumed["player"]["protected"], true);
    EXPECT_EQ(dump("final.json")["player"]["protected"], false);
    EXPECT_EQ(gliding["player"]["hasBody"], true);
  }
}

// Level 19, seed 60: the fish is steered onto a bomb and the pause comes two ticks after the
// bomb's hit sound, as the blast plays. Nothing goes on under the popup: the blast holds its
// frame, the life stays, no "sorry", no SORRY title, no camera glide, no respawn, and keys
// move nothing. After the resume the death comes as it would have.
TEST_F(PlayFaults, APauseDuringABombsBlastHoldsTheDeath) {
  play(
      "until global.isPlaygame true 20000\n"
      "wait 29100\n"
      "key down right\nwait 1250\nkey up right\n"
      "until audio.11.sound no 5000\n"
      "wait 66.6666667\n"
      "dump hit.json\n"
      "back\n"
      "dump paused.json\n"
      "wait 4000\n"
      "key down down\nwait 1000\nkey up down\n"
      "dump later.json\n"
      "back\n"
      "until global.lifeFish 0 3000\n"
      "dump died.json\n"
      "until player.hasBody true 10000\n"
      "dump final.json\n"
      "quit\n",
      {"--level", "19", "--seed", "60"});
  json hit = dump("hit.json"), paused = dump("paused.json"), later = dump("later.json");
  const json& lives = hit["global"]["lifeFish"];
  auto blast = [](const json& d) {
    for (const auto& drop : d["large"]["list"][0]["drops"])
      if (drop["hasHit"] == true) return drop;
    return json(nullptr);
  };
  ASSERT_TRUE(blast(paused).is_object()) << paused["large"].dump();
  EXPECT_EQ(blast(paused)["isConllision"], true);
  EXPECT_LT(blast(paused)["frame"], 6);  // the last frame of the blast
  for (const json* d : {&paused, &later}) {
    EXPECT_EQ((*d)["global"]["isPause"], true);
    EXPECT_EQ((*d)["clock"]["paused"], true);
    EXPECT_EQ((*d)["global"]["lifeFish"], lives);
    EXPECT_NE((*d)["audio"]["6"]["sound"], "sorry");
    EXPECT_EQ((*d)["audio"]["1"]["playing"], false);
    EXPECT_EQ((*d)["hud"]["fail"], false);
    EXPECT_EQ((*d)["player"]["hasBody"], true);
  }
  EXPECT_EQ(blast(later), blast(paused));  // the blast holds its frame
  EXPECT_EQ(later["camera"], paused["camera"]);
  EXPECT_EQ(later["player"]["x"], paused["player"]["x"]);
  EXPECT_EQ(later["player"]["y"], paused["player"]["y"]);

  json died = dump("died.json");
  EXPECT_EQ(died["global"]["isPause"], false);
  EXPECT_EQ(died["global"]["lifeFish"], lives.get<int>() - 1);
  EXPECT_EQ(died["audio"]["6"]["sound"], "sorry");
  EXPECT_EQ(died["hud"]["fail"], true);
}

// Once the bar is full (right then, and in the bonus angel's pass) or the last life is lost,
// the back key does nothing: no pause popup, and the level goes on to its end popup with the
// win saved.
TEST_F(PlayFaults, BackAfterTheLevelIsWonOrLostDoesNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string reach;
    const char* endPopup;
    int levelOpen;  // saved once the end popup is up
  };
  const std::vector<Case> cases = {
      {"level 1, the bar just full", {"--level", "1", "--autoplay"}, "until global.isWin true 400000\n", "complete", 2},
      {"level 2, the bonus angel's pass",
       {"--level", "2", "--autoplay"},
       "until global.isWin true 400000\nuntil large.bonus.state passing 10000\nwait 1000\n",
       "complete",
       3},
      {"level 19, the last life lost",
       {"--level", "19", "--seed", "3"},
       "until global.isGameOver true 120000\n",
       "gameover",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(docs());
    fs::create_directories(docs());
    auto r = play(c.reach +
                      "back\n"
                      "wait 1000\n"
                      "dump after.json\n"
                      "until popup.kind " +
                      c.endPopup +
                      " 60000\n"
                      "dump final.json\n"
                      "quit\n",
                  c.flags);
    json after = dump("after.json");
    EXPECT_EQ(after["global"]["isPause"], false);
    EXPECT_EQ(after["global"]["popupName"], nullptr);
    EXPECT_EQ(after["overlay"], nullptr);
    EXPECT_EQ(r.dump["popup"]["kind"], c.endPopup);
    EXPECT_EQ(r.dump["saved"]["levelOpen"].get<int>(), c.levelOpen) << r.dump["saved"].dump();
  }
}

// The window loses the focus (the driver's "focus lost", taken as the window loop takes
// SDL's focus events). In a level in play the pause popup opens and nothing is lost in 30 s
// away; every sound holds while away, on the menu too, and goes on when the focus is back,
// but the level stays paused until the player resumes it. A won level opens no pause.
TEST_F(PlayFaults, LosingTheWindowsFocusPausesTheLevelAndHoldsTheSounds) {
  auto silent = [](const json& d) {
    for (const auto& [ch, c] : d["audio"].items())
      if (c["playing"] == true) return "channel " + ch + " plays " + c["sound"].dump();
    return std::string();
  };
  {
    SCOPED_TRACE("level 19 in play");
    play(
        "until global.isPlaygame true 20000\nwait 2000\n"
        "dump play.json\n"
        "focus lost\n"
        "wait 30000\n"
        "dump away.json\n"
        "focus gained\n"
        "wait 1000\n"
        "dump back.json\n"
        "back\n"
        "wait 1500\n"
        "dump final.json\n"
        "quit\n",
        {"--level", "19"});
    json before = dump("play.json"), away = dump("away.json"), back = dump("back.json");
    EXPECT_EQ(before["audio"]["1"]["playing"], true);
    for (const json* d : {&away, &back}) {
      EXPECT_EQ((*d)["global"]["isPause"], true);
      EXPECT_EQ((*d)["popup"]["kind"], "pause");
      EXPECT_EQ((*d)["global"]["lifeFish"], before["global"]["lifeFish"]);
      EXPECT_EQ((*d)["audio"]["1"]["paused"], true);  // the level's music, paused by the popup
    }
    EXPECT_EQ(silent(away), "");
    EXPECT_EQ(away["player"]["x"], before["player"]["x"]);
    json resumed = dump("final.json");
    EXPECT_EQ(resumed["global"]["isPause"], false);
    EXPECT_EQ(resumed["audio"]["1"]["playing"], true);
  }
  {
    SCOPED_TRACE("the menu");
    std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
    play(
        "until scene scripts.menu 30000\nwait 1000\n"
        "focus lost\n"
        "wait 12000\n"
        "dump away.json\n"
        "focus gained\n"
        "wait 100\n"
        "dump final.json\n"
        "quit\n",
        {"--score-server", "http://127.0.0.1:9", "--ads-server", "http://127.0.0.1:9"});
    json away = dump("away.json"), back = dump("final.json");
    EXPECT_EQ(silent(away), "");
    EXPECT_EQ(away["audio"]["1"]["sound"], "menu");
    EXPECT_EQ(away["overlay"], nullptr);
    // back: the music and the waves started while away play on
    EXPECT_EQ(back["audio"]["1"]["playing"], true);
    EXPECT_EQ(back["audio"]["9"]["sound"], "songdanh");
    EXPECT_EQ(back["audio"]["9"]["playing"], true);
  }
  {
    SCOPED_TRACE("level 1 won");
    fs::remove_all(docs());
    fs::create_directories(docs());
    auto r = play(
        "until global.isWin true 400000\n"
        "focus lost\nwait 1000\n"
        "dump away.json\n"
        "focus gained\n"
        "until popup.kind complete 60000\n"
        "dump final.json\nquit\n",
        {"--level", "1", "--autoplay"});
    EXPECT_EQ(dump("away.json")["overlay"], nullptr);
    EXPECT_EQ(r.dump["saved"]["levelOpen"], 2);
  }
}

// Music starts silent and fades in, however the last music ended: left in a pause through
// home and yes, replayed from the pause, or the menu's own music started again on coming
// back from the leaderboard. Dumped every tick from just before the music starts.
TEST_F(PlayFaults, MusicAlwaysStartsSilent) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    std::string reach;  // to just before channel 1 starts its music
  };
  const std::string openPause = "until scene scripts.level 20000\nwait 6000\nback\nwait 700\nkey press right\n";
  const std::vector<Case> cases = {
      {"pause, home, yes",
       {"--level", "1"},
       openPause + "expect cursor.item home\nkey press center\nwait 1600\nexpect popup.kind exit\n"
                   "key press left\nkey press center\nuntil scene scripts.menu 5000\n"},
      {"pause, replay",
       {"--level", "1"},
       openPause + "key press right\nkey press right\nexpect popup.focus 3\nkey press center\n"
                   "until scene scripts.loadgame 5000\nuntil scene scripts.level 15000\n"
                   "until hud.ready true 10000\nuntil hud.ready false 10000\n"},
      {"menu, leaderboard, back",
       {},
       "until scene scripts.menu 30000\nwait 1500\ntap 630 420\nuntil scene scripts.leaderboard 5000\n"
       "wait 1000\nback\nuntil scene scripts.menu 5000\n"},
  };
  constexpr int kTicks = 70;
  constexpr double kMusic = 0.8, kStep = kMusic / 30 + 1e-3;  // one tick of the one-second fade
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(work_ / "docs" / "data.txt")
        << R"({"language":"en","levelOpen":3,"levelCurrent":0,"totalScore":0,"lifeFish":3,)"
        << R"("moveSpeed":9,"volumeMusic":0.8,"volumeSound":1,"isGamepad":false})";
    std::string script = c.reach;
    for (int i = 0; i < kTicks; ++i) script += "wait 33\ndump tick" + std::to_string(i) + ".json\n";
    std::vector<std::string> flags = c.flags;
    for (std::string f : {"--score-server", "http://127.0.0.1:9", "--ads-server", "http://127.0.0.1:9"})
      flags.push_back(f);
    play(script + "dump final.json\nquit\n", flags);
    std::vector<json> music;
    for (int i = 0; i < kTicks; ++i) music.push_back(dump("tick" + std::to_string(i) + ".json")["audio"]["1"]);
    // The tick the music starts: the channel plays where it did not, or its volume drops (a
    // sound started again over itself).
    int start = -1;
    for (int i = 1; i < kTicks && start < 0; ++i) {
      const json &prev = music[i - 1], &cur = music[i];
      if (cur["playing"] == true &&
          (prev["playing"] != true || cur["volume"].get<double>() < prev["volume"].get<double>() - 1e-9))
        start = i;
    }
    ASSERT_GE(start, 0) << "the music never started again: " << music.back().dump();
    EXPECT_LE(music[start]["volume"].get<double>(), kStep) << music[start].dump();
    // and rises one step a tick to the music volume
    for (int i = start + 1; i < kTicks; ++i)
      EXPECT_LE(music[i]["volume"].get<double>(), music[i - 1]["volume"].get<double>() + kStep) << i;
    EXPECT_NEAR(music.back()["volume"].get<double>(), kMusic, 1e-6);
    EXPECT_EQ(music.back()["playing"], true);
  }
}

// The options, the credits and the quit popup closed with the back key: the pointer that
// was on their controls goes, and select first brings it back on the menu's focused item,
// then acts on that item.
TEST_F(PlayFaults, TheMenuHidesTheCursorAfterAnOverlayCloses) {
  struct Case {
    const char* what;
    std::string open;    // from the menu to the overlay, its cursor shown
    std::string item;    // the menu's focus meanwhile
    std::string x, y;    // that item's point
    std::string opened;  // a line that holds once select has acted on the item
  };
  const std::vector<Case> cases = {
      {"options",
       "key press right\nkey press right\nkey press right\nkey press center\nwait 1500\n"
       "expect popup.kind option\n",
       "option", "730.0", "420.0", "expect popup.kind option"},
      {"credits", "key press left\nkey press left\nkey press center\nwait 1500\nexpect overlay scripts.credit\n",
       "info", "170.0", "420.0", "expect overlay scripts.credit"},
      {"quit", "key press right\nkey press right\nwait 200\nback\nwait 700\nexpect popup.kind quit\n", "leaderboard",
       "630.0", "420.0", "until scene scripts.leaderboard 3000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(work_ / "docs" / "data.txt")
        << R"({"language":"en","levelOpen":3,"levelCurrent":0,"isGamepad":false})";
    auto r = play("until scene scripts.menu 30000\nwait 1500\n" + c.open +
                      "key press down\nwait 200\n"
                      "expect cursor.shown true\n"
                      "back\nwait 1000\n"
                      "expect overlay null\n"
                      "expect cursor.shown false\n"
                      "expect menu.item " +
                      c.item +
                      "\n"
                      "key press center\nwait 600\n"
                      "expect overlay null\n"
                      "expect cursor.shown true\n"
                      "expect cursor.x " +
                      c.x + "\nexpect cursor.y " + c.y +
                      "\n"
                      "wait 500\nkey press center\nwait 1500\n" +
                      c.opened +
                      "\n"
                      "dump final.json\nquit\n",
                  {"--score-server", "http://127.0.0.1:9", "--ads-server", "http://127.0.0.1:9"});
    EXPECT_EQ(r.log.find("expected"), std::string::npos) << tail(r.log);
  }
}

// In the start text's blink (a new game on its way to the map) the options, credits and
// leaderboard buttons do nothing: no overlay cut off by the map's fade, no credits tune.
TEST_F(PlayFaults, TheMenuButtonsAreDeadWhileAGameStarts) {
  for (const char* button : {"730 420", "170 420", "630 420"}) {
    SCOPED_TRACE(button);
    fs::remove_all(docs());
    fs::create_directories(docs());
    std::ofstream(docs() / "data.txt") << R"({"isGamepad":false})";
    play(std::string("until scene scripts.menu 30000\nwait 1500\n"
                     "tap 500 300\n"
                     "wait 200\n"
                     "tap ") +
             button +
             "\n"
             "wait 100\n"
             "dump blink.json\n"
             "until scene scripts.map 5000\n"
             "wait 1500\n"
             "dump final.json\n"
             "quit\n",
         {"--score-server", "http://127.0.0.1:9", "--ads-server", "http://127.0.0.1:9"});
    for (const char* name : {"blink.json", "final.json"}) {
      SCOPED_TRACE(name);
      json d = dump(name);
      EXPECT_EQ(d["overlay"], nullptr);
      EXPECT_EQ(d["global"]["isPause"], false);
      EXPECT_EQ(d["global"]["popupName"], nullptr);
      EXPECT_NE(d["audio"]["1"]["sound"], "credits");
    }
    EXPECT_EQ(dump("blink.json")["menu"]["starting"], true);
    EXPECT_EQ(dump("final.json")["scene"], "scripts.map");
  }
}

// The notice board shows over the fish; with the fish swum up to the top of the screen it
// moves under the fish instead of leaving the screen.
TEST_F(PlayFaults, TheNoticeBoardStaysOnTheScreen) {
  play(
      "until global.isPlaygame true 30000\n"
      "wait 1100\n"
      "dump middle.json\n"
      "key down up\nwait 1500\nkey up up\n"
      "dump final.json\n"
      "quit\n",
      {"--level", "1"});
  for (const char* name : {"middle.json", "final.json"}) {
    SCOPED_TRACE(name);
    json d = dump(name);
    const json& n = d["player"]["notice"];
    ASSERT_TRUE(n.is_object()) << d["player"].dump();
    const double fishY = d["player"]["y"].get<double>() + d["camera"]["y"].get<double>();
    EXPECT_GE(n["left"].get<double>(), 0);
    EXPECT_LE(n["right"].get<double>(), 800);
    EXPECT_GE(n["top"].get<double>(), 0);
    EXPECT_LE(n["bottom"].get<double>(), 480);
    if (std::string(name) == "middle.json") {
      EXPECT_LT(n["bottom"].get<double>(), fishY);  // over the fish, as always
    } else {
      EXPECT_LT(fishY, 100) << "the fish did not reach the top";
      EXPECT_GT(n["top"].get<double>(), fishY);
    }
  }
}

}  // namespace
