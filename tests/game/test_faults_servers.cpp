// SPDX-License-Identifier: GPL-3.0-or-later
// The whole game, headless, against score and ads servers that misbehave: nobody listening,
// a server that never answers, one that answers 500, one that answers bytes that are not
// HTTP, one that answers a body that never ends, one that nests JSON 100 000 deep, a
// captive portal's page, a list of endless fields. The game goes on: loading reaches the menu
// with the start-up ad settings, the leaderboard says it could not connect (or shows the
// last good list on an error status or a reply that is not a list, or the list cut to what
// its columns show) and the player can always leave it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "test_faults_run.h"
#include "tests/common/loopback_server.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

enum class Fault { Refuse, Stall, Status500, NotHttp, BadBody, Endless, Deep, Portal, LongFields };

const char* faultName(Fault f) {
  switch (f) {
    case Fault::Refuse: return "refuse";
    case Fault::Stall: return "stall";
    case Fault::Status500: return "status500";
    case Fault::NotHttp: return "nothttp";
    case Fault::BadBody: return "badbody";
    case Fault::Endless: return "endless";
    case Fault::Deep: return "deep";
    case Fault::Portal: return "portal";
    case Fault::LongFields: return "longfields";
  }
  return "?";
}

// One misbehaviour for every request, on loopback. Refuse binds a port and closes it again,
// so a connection there is refused.
class FaultServer {
 public:
  explicit FaultServer(Fault f)
      : fault_(f), server_([this](const auto& c, const std::string&) { serve(c); }, f == Fault::Refuse) {}
  std::string base() const { return server_.base(); }
  int requests() const { return server_.requests(); }

 private:
  void serve(const testsupport::LoopbackServer::Connection& c) {
    switch (fault_) {
      case Fault::Stall:
        while (!c.stopping) c.wait(20);
        break;
      case Fault::Status500:
        c.send("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 5\r\nConnection: close\r\n\r\noops!");
        break;
      case Fault::NotHttp: {
        static const char kJunk[] = "\x16\x03\x01\x00\xff garbage \xfe\xfd\r\n\r\n";
        c.send(std::string(kJunk, sizeof kJunk - 1));
      } break;
      case Fault::BadBody: {
        const std::string body = "{\"data\": [1, 2, \"app\":}";
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body);
      } break;
      case Fault::Deep: {
        // JSON nested 100 000 deep, well under the reply cap
        const std::string body =
            "{\"app\":{\"start_ads\":9,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}}";
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body);
        break;
      }
      case Fault::Portal: {
        // what a captive portal answers in place of the list
        const std::string body =
            "<!DOCTYPE html><html><head><style>a{color:#336699}</style></head>"
            "<body><a href=\"#login\">Sign in</a> to use the Wi-Fi ~ 1#2</body></html>";
        c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body);
        break;
      }
      case Fault::LongFields: {
        // 120 rows of four 1250-character fields, multi-byte characters among them (under 1 MiB)
        std::string name, location;
        for (int i = 0; i < 625; ++i) name += "C\xc3\xa1";          // "Cá"
        for (int i = 0; i < 1250; ++i) location += "\xe1\xbb\x87";  // "ệ"
        const std::string row = name + "#" + std::string(1250, '9') + "#" + std::string(1250, '2') + "#" + location;
        std::string body = row;
        for (int i = 1; i < 120; ++i) body += "~" + row;
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body);
        break;
      }
      case Fault::Endless: {
        // No length, no end: the client has to give up. Bounded at 256 MiB all the same.
        if (!c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) break;
        const std::string block(64 << 10, '~');
        for (int i = 0; i < 4096 && c.send(block); ++i) {
        }
        break;
      }
      case Fault::Refuse: break;
    }
  }

  Fault fault_;
  testsupport::LoopbackServer server_;
};

class ServerFaults : public faults::GameRunTest<::testing::TestWithParam<Fault>> {
 protected:
  void SetUp() override {
    GameRunTest::SetUp();
    if (IsSkipped()) return;
    // A player who has played before, without a gamepad: loading goes straight to the menu.
    std::ofstream(work_ / "docs" / "data.txt")
        << R"({"language":"en","levelOpen":3,"levelCurrent":0,"totalScore":0,"lifeFish":3,)"
        << R"("moveSpeed":9,"volumeMusic":0.5,"volumeSound":1,"isGamepad":false})";
  }
};

using faults::tail;

const char* const kNetworkError =
    "Error connecting to server.\nMay be the system is maintenance or\nconnection problems on your network.";

// Loading waits for the ads fetch to end however it ends, then the menu comes with the
// settings the game started with.
TEST_P(ServerFaults, AdsServerLoadingReachesTheMenu) {
  FaultServer ads(GetParam());
  FaultServer score(Fault::Refuse);
  std::vector<std::string> flags = {"--ads-server", ads.base(), "--score-server", score.base()};
  // a stalled fetch is given up at a time-out of 2 s, set here so as not to wait out the 10 s
  if (GetParam() == Fault::Stall) flags.insert(flags.end(), {"--ads-timeout", "2000"});
  auto r = faults::runGame(work_ / "run", work_ / "docs",
                           "until scene scripts.menu 30000\n"
                           "expect adsManager.fetching false\n"
                           "dump final.json\n"
                           "quit\n",
                           flags, 150);
  ASSERT_EQ(r.exitCode, 0) << tail(r.log);
  ASSERT_TRUE(r.dump.is_object());
  if (GetParam() != Fault::Refuse) {
    EXPECT_GE(ads.requests(), 1);
  }
  // the fetch was given up at its time-out, not earlier, not much later
  if (GetParam() == Fault::Stall) {
    EXPECT_GE(r.dump["time"].get<double>(), 2000);
    EXPECT_LT(r.dump["time"].get<double>(), 8000);
  }
  EXPECT_EQ(r.dump["global"]["level"], 3);
  // a reply that is refused leaves the start-up settings: nothing of it is taken
  EXPECT_EQ(r.dump["adsManager"]["app"], json::object());
}

// The leaderboard: every page asks, none crashes the game; the player leaves to the menu.
TEST_P(ServerFaults, LeaderboardGoesOnAndCanBeLeft) {
  const Fault f = GetParam();
  // the last good list of page 1, shown when the server answers with an error status
  std::ofstream(work_ / "docs" / "score1.sys") << "ann#900#2026-01-01#Hanoi~bob#800#2026-01-02#Hue";
  FaultServer score(f);
  FaultServer ads(Fault::Refuse);
  // a stalled request is waited out past a time-out of 2 s set here (30 s unless set)
  const int waitMs = f == Fault::Stall ? 3500 : f == Fault::Endless ? 6000 : 2500;
  std::vector<std::string> flags = {"--ads-server", ads.base(), "--score-server", score.base()};
  if (f == Fault::Stall) flags.insert(flags.end(), {"--score-timeout", "2000"});
  auto r = faults::runGame(work_ / "run", work_ / "docs",
                           "until scene scripts.menu 30000\n"
                           "wait 1500\n"
                           "tap 630 420\n"
                           "until scene scripts.leaderboard 5000\n"
                           "wait " +
                               std::to_string(waitMs) +
                               "\n"
                               "dump board.json\n"
                               "back\n"
                               "until scene scripts.menu 5000\n"
                               "dump final.json\n"
                               "quit\n",
                           flags, 150);
  ASSERT_EQ(r.exitCode, 0) << tail(r.log);
  json board = readDump("board.json");
  ASSERT_TRUE(board.is_object()) << tail(r.log);
  const json& pages = board["leaderboard"]["pages"];
  // The three lists and the day's board, which keeps no cache.
  ASSERT_EQ(pages.size(), 4u) << board["leaderboard"].dump();
  for (int i = 0; i < 4; ++i) {
    const json& p = pages[i];
    EXPECT_EQ(p["pending"], false) << "page " << i + 1;
    switch (f) {
      case Fault::Status500:
        // finished: page 1 from its cache, the others empty with no message
        EXPECT_TRUE(p["loading"].is_null()) << "page " << i + 1;
        EXPECT_EQ(p["rows"], i == 0 ? 2 : 0) << "page " << i + 1;
        break;
      case Fault::BadBody:
      case Fault::Deep:
      case Fault::Portal:
        // a 200 reply that is not a list: page 1 from its cache, the others as when the
        // connection failed
        if (i == 0) {
          EXPECT_TRUE(p["loading"].is_null());
          EXPECT_EQ(p["rows"], 2);
        } else {
          EXPECT_EQ(p["loading"], kNetworkError) << "page " << i + 1;
          EXPECT_EQ(p["failed"], true) << "page " << i + 1;
          EXPECT_EQ(p["list"], false) << "page " << i + 1;
        }
        break;
      case Fault::LongFields: {
        // every field cut to what its column shows, at a character boundary
        EXPECT_EQ(p["rows"], 120) << "page " << i + 1;
        std::string name, location;
        for (int k = 0; k < 15; ++k) name += "C\xc3\xa1";
        for (int k = 0; k < 48; ++k) location += "\xe1\xbb\x87";
        const json clipped = {name, std::string(12, '9'), std::string(19, '2'), location};
        ASSERT_EQ(p["records"].size(), 120u);
        EXPECT_EQ(p["records"][0], clipped);
        EXPECT_EQ(p["records"][119], clipped);
        // and kept so in the cache (the day's board keeps none)
        const std::string cache = faults::slurp(work_ / "docs" / ("score" + std::to_string(i + 1) + ".sys"));
        if (i == 3) {
          EXPECT_EQ(cache, "");
          break;
        }
        EXPECT_EQ(cache.substr(0, cache.find('~')), name + "#999999999999#2222222222222222222#" + location);
        EXPECT_LT(cache.size(), 30000u);
        break;
      }
      default:
        // a transport failure: the page says so, and can be asked again
        EXPECT_EQ(p["loading"], kNetworkError) << "page " << i + 1;
        EXPECT_EQ(p["failed"], true) << "page " << i + 1;
        EXPECT_EQ(p["list"], false) << "page " << i + 1;
    }
  }
  if (f != Fault::Refuse) {
    EXPECT_EQ(score.requests(), 4);
  }
  // a transport failure writes no cache; an error status leaves the old one alone
  if (f != Fault::LongFields) {
    EXPECT_EQ(faults::slurp(work_ / "docs" / "score1.sys"), "ann#900#2026-01-01#Hanoi~bob#800#2026-01-02#Hue");
    EXPECT_FALSE(fs::exists(work_ / "docs" / "score2.sys"));
  }
}

// Leaving while every request still hangs cancels them: no late reply is waited for.
TEST(ServerFaultsStall, LeavingTheLeaderboardMidRequest) {
  if (!fs::exists(faults::gameBinary())) GTEST_SKIP() << "the game is not built";
  const fs::path work = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" / "faults_leave_mid_request";
  fs::remove_all(work);
  fs::create_directories(work / "docs");
  std::ofstream(work / "docs" / "data.txt") << R"({"isGamepad":false,"levelOpen":1,"levelCurrent":0})";
  FaultServer score(Fault::Stall);
  FaultServer ads(Fault::Refuse);
  auto r = faults::runGame(work / "run", work / "docs",
                           "until scene scripts.menu 30000\n"
                           "wait 1500\n"
                           "tap 630 420\n"
                           "until scene scripts.leaderboard 5000\n"
                           "wait 1000\n"
                           "expect leaderboard.pages.0.pending true\n"
                           "back\n"
                           "until scene scripts.menu 5000\n"
                           "wait 1000\n"
                           "dump final.json\n"
                           "quit\n",
                           {"--ads-server", ads.base(), "--score-server", score.base()}, 90);
  ASSERT_EQ(r.exitCode, 0) << tail(r.log);
  ASSERT_TRUE(r.dump.is_object());
  EXPECT_LT(r.dump["time"].get<double>(), 30000) << "the menu waited for the stalled requests";
}

INSTANTIATE_TEST_SUITE_P(EveryFault, ServerFaults,
                         ::testing::Values(Fault::Refuse, Fault::Stall, Fault::Status500, Fault::NotHttp,
                                           Fault::BadBody, Fault::Endless, Fault::Deep, Fault::Portal,
                                           Fault::LongFields),
                         [](const auto& info) { return std::string(faultName(info.param)); });

}  // namespace
