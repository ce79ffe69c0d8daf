// SPDX-License-Identifier: GPL-3.0-or-later
// The real server on loopback, driven the way the game drives it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/lib/log.h"
#include "server/lib/periods.h"
#include "server/lib/score_server.h"
#include "tests/common/daily_dates.h"

using namespace reefbite::server;

namespace {

// Uploads go out as plain GET requests with all values in the query string. The path numbers do
// not follow the order of the periods: the all-time list has no number, today's is 2 and the
// week's is 3.
const std::string kUpload = "/api/brinovo/sendscore.php";
const std::string kToday = "/api/brinovo/getscore2.php";
const std::string kWeek = "/api/brinovo/getscore3.php";
const std::string kAll = "/api/brinovo/getscore.php";
// Exactly 32 characters. The ads test builds near misses from it: the first 31 characters, one
// character more, and the same letters in lower case.
const std::string kKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
// In seconds, while the server's clock hook returns milliseconds, so every instant built from this
// is multiplied by 1000 before it goes into `now`.
constexpr std::int64_t kMonday = 1797811200;  // 2026-12-21 00:00:00 UTC

// The game's split of a reply: pieces between any of the separators or "|", empties dropped.
std::vector<std::string> splitBySub(const std::string& text, const std::string& separators) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : text) {
    if (c == '|' || separators.find(c) != std::string::npos) {
      // Because empty pieces vanish, an empty body gives no rows at all, and an empty field would
      // shorten its row rather than show up as "". Tests that count fields rely on this.
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  // The last piece has no separator after it, so the loop alone would lose it.
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

using Rows = std::vector<std::vector<std::string>>;

// Splits into records first and then into fields: "Ann#300~Bob#120" becomes
// {{"Ann","300"},{"Bob","120"}}. A "|" splits at both levels, so a stray one inside a record would
// turn it into two rows.
Rows splitReply(const std::string& body) {
  Rows rows;
  for (const auto& record : splitBySub(body, "~")) rows.push_back(splitBySub(record, "#"));
  return rows;
}

// Runs a real server in this process and talks to it over a socket. Each test calls startServer()
// before any request, and moves time by assigning `now`, which the server reads through its clock
// hook; real time plays no part in which day a score falls on.
class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setLogQuiet(true); }

  void SetUp() override { now = (kMonday + 2 * 86400 + 12 * 3600) * 1000; }  // Wednesday noon
  // The server's clock hook points into this fixture, so the server is destroyed while the fixture
  // is still whole.
  void TearDown() override { server.reset(); }

  // The default database lives in memory, so each test starts with empty lists. A test that checks
  // what survives a restart passes a file path instead. Calling this again replaces both the
  // server and the client.
  void startServer(ServerConfig config = {}, std::string db = ":memory:") {
    ServerOptions options;
    options.dbPath = std::move(db);
    options.config = std::move(config);
    options.threads = 8;
    options.nowMs = [this] { return now.load(); };
    // The assignment builds the new server before it destroys the old one. Tests that reopen the
    // same database file therefore reset `server` first, so that two servers never hold the file
    // at once.
    server = std::make_unique<ScoreServer>(std::move(options));
    std::string error;
    // A failed ASSERT here returns from this helper only, not from the test that called it.
    ASSERT_TRUE(server->start(&error)) << error;
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_connection_timeout(5);
    client->set_read_timeout(5);
    client->set_url_encode(false);  // targets go out byte for byte, as the game builds them
  }

  static ServerConfig unlimited() {
    ServerConfig config;
    // Zero turns the upload limit off. Several tests need that, since they send dozens of uploads
    // without moving the clock.
    config.uploadPerMinute = 0;
    config.serverKey = kKey;
    config.requireVerified = false;  // these tests list score-only uploads
    return config;
  }

  // The value arguments are sent as they stand: callers pass them encoded as the game does.
  int upload(const std::string& name, const std::string& score, const std::string& device = "Pixel+7",
             const std::string& resolution = "1080x2400") {
    return status(kUpload + "?username=" + name + "&score=" + score + "&devicename=" + device +
                  "&resolution=" + resolution);
  }

  int status(const std::string& target) {
    const auto res = client->Get(target.c_str());
    // A request that got no answer gives -1, which can never equal an HTTP status a test expects.
    return res ? res->status : -1;
  }

  std::string body(const std::string& target) {
    const auto res = client->Get(target.c_str());
    // The failure is recorded before the empty string is returned, so a lost connection cannot
    // pass for an empty list.
    EXPECT_TRUE(res) << target;
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << target;
    return res->body;
  }

  Rows list(const std::string& path) { return splitReply(body(path)); }

  // Atomic because the server's threads read it while the test writes it. It is declared before
  // `server`, so it is also destroyed after it.
  std::atomic<std::int64_t> now{0};
  std::unique_ptr<ScoreServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ServerTest, UploadsShowInAllThreeListsBestFirst) {
  startServer(unlimited());
  for (const auto& path : {kToday, kWeek, kAll}) EXPECT_EQ(body(path), "") << "no scores yet";

  ASSERT_EQ(upload("Bob", "120"), 200);
  ASSERT_EQ(upload("Ann", "300", "SM%2DG960F", "720x1280"), 200);
  ASSERT_EQ(upload("Cid", "120"), 200);  // ties keep arrival order
  ASSERT_EQ(upload("Dee", "5"), 200);

  const Rows expected = {{"Ann", "300", "2026-12-23", "SM-G960F"},
                         {"Bob", "120", "2026-12-23", "Pixel 7"},
                         {"Cid", "120", "2026-12-23", "Pixel 7"},
                         {"Dee", "5", "2026-12-23", "Pixel 7"}};
  for (const auto& path : {kToday, kWeek, kAll}) EXPECT_EQ(list(path), expected) << path;
  // Checked as raw text too, because splitReply() drops empty pieces and would hide a stray "~" at
  // the end or a doubled separator.
  EXPECT_EQ(body(kAll),
            "Ann#300#2026-12-23#SM-G960F~Bob#120#2026-12-23#Pixel 7~"
            "Cid#120#2026-12-23#Pixel 7~Dee#5#2026-12-23#Pixel 7");
}

TEST_F(ServerTest, ListsHoldTheBestFiftyOnly) {
  startServer(unlimited());
  // Scores run from 10 to 600 in rising order, so each upload goes in at the top. The best fifty
  // are p60 (600) down to p11 (110); p10 to p1 fall off the end.
  for (int i = 1; i <= 60; ++i) ASSERT_EQ(upload("p" + std::to_string(i), std::to_string(i * 10)), 200);
  for (const auto& path : {kToday, kWeek, kAll}) {
    const auto rows = list(path);
    ASSERT_EQ(rows.size(), 50u) << path;
    EXPECT_EQ(rows.front()[0], "p60");
    EXPECT_EQ(rows.back()[0], "p11");
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GT(std::stoi(rows[i - 1][1]), std::stoi(rows[i][1]));
  }
}

TEST_F(ServerTest, ListsKeptUpToDateAcrossUploadsMatchAFreshRead) {
  // Lists read while uploads arrive are kept current in memory; a server started afresh
  // on the same file builds them from SQLite alone. Both must agree row for row.
  const auto dir = std::filesystem::temp_directory_path() / ("reefbite-server-merge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "scores.db").string();
  startServer(unlimited(), db);
  now = (kMonday + 3600) * 1000;
  std::vector<std::string> seen[3];
  unsigned seed = 12345;
  for (int i = 0; i < 150; ++i) {
    // A fixed seed and unsigned wraparound give the same scores on every run, so a mismatch can be
    // reproduced.
    seed = seed * 1103515245u + 12345u;
    // Gives one of 40 values, 0 to 975 in steps of 25. With 150 uploads some must tie, which tests
    // that the order among equals also matches after the restart.
    const int score = static_cast<int>((seed >> 16) % 40) * 25;  // many ties
    ASSERT_EQ(upload("n" + std::to_string(i), std::to_string(score)), 200);
    if (i % 10 == 9) now += 6 * 3600 * 1000;  // spread over four days of one week
    int k = 0;
    // Reading all three lists after every upload is what makes the running server carry them
    // forward from one upload to the next. Reading only at the end would not exercise that.
    for (const auto& path : {kToday, kWeek, kAll}) seen[k++].push_back(body(path));
  }
  // The clock has moved 15 times by 6 hours, from Monday 01:00 to Thursday 19:00. Uploads 120 to
  // 149 fall on Thursday, so today's list holds 30 rows while the other two are full at 50.
  EXPECT_FALSE(seen[0].back().empty());
  EXPECT_EQ(splitReply(seen[1].back()).size(), 50u);
  EXPECT_EQ(splitReply(seen[2].back()).size(), 50u);
  EXPECT_NE(seen[0].back(), seen[1].back()) << "the day rolled over during the run";
  // The clock stays where it is, so the restarted server works out the same day and week as the
  // last reading in `seen`.
  server.reset();
  startServer(unlimited(), db);
  int k = 0;
  for (const auto& path : {kToday, kWeek, kAll}) {
    EXPECT_EQ(body(path), seen[k].back()) << path;
    ++k;
  }
  server.reset();
  std::filesystem::remove_all(dir);
}

TEST_F(ServerTest, NamesArriveAsTheGameTypedThem) {
  startServer(unlimited());
  const struct {
    std::string sent;
    std::string stored;
  } cases[] = {
      {"Blue+Fish+7", "Blue Fish 7"},
      {"C%C3%A1", "C\xC3\xA1"},                                       // "Cá"
      {"%E1%BA%BF+%C4%91%C3%A2y", "\xE1\xBA\xBF \xC4\x91\xC3\xA2y"},  // "ế đây"
      {"+Padded+", "Padded"},  // spaces at the ends are trimmed, as the game does
      {"Blue%20Fish", "Blue Fish"},
  };
  // Each case scores one point less than the one before, so the best-first list comes back in the
  // order of `cases` and row i can be compared with case i.
  std::int64_t score = 1000;
  for (const auto& c : cases) {
    ASSERT_EQ(upload(c.sent, std::to_string(score--)), 200) << c.sent;
  }
  const auto rows = list(kAll);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], cases[i].stored);
}

TEST_F(ServerTest, RefusedUploadsStoreNothing) {
  ServerConfig config = unlimited();
  config.maxScore = 1000000;
  startServer(config);
  // The valid rest of a query. It keeps each case wrong in one respect only, so a 400 can be put
  // down to that.
  const std::string ok = "&devicename=x&resolution=1x1";
  const std::string thirtyOne(31, 'a');
  // Each escape group is one letter of three bytes, so eleven letters make 33 bytes. The name
  // limit of 30 counts decoded bytes, not letters.
  const std::string elevenLetters = [] {
    std::string s;
    for (int i = 0; i < 11; ++i) s += "%E1%BA%BF";
    return s;
  }();
  // Names are decoded once and then checked: "%2541" becomes "%41", whose percent sign is refused,
  // rather than going on to become "A".
  const struct {
    const char* why;
    std::string query;
  } cases[] = {
      {"empty name", "username=&score=1" + ok},
      {"spaces only", "username=+++&score=1" + ok},
      {"31 bytes", "username=" + thirtyOne + "&score=1" + ok},
      {"eleven 3-byte letters", "username=" + elevenLetters + "&score=1" + ok},
      {"dot", "username=A%2EB&score=1" + ok},
      {"tilde", "username=a%7Eb&score=1" + ok},
      {"hash", "username=a%23b&score=1" + ok},
      {"bar", "username=a%7Cb&score=1" + ok},
      {"raw bar", "username=a|b&score=1" + ok},
      {"double encoded", "username=%2541&score=1" + ok},
      {"line feed", "username=a%0D%0Ab&score=1" + ok},
      {"NUL", "username=a%00b&score=1" + ok},
      {"bad UTF-8", "username=a%C3&score=1" + ok},
      {"broken escape", "username=a%ZZ&score=1" + ok},
      {"negative score", "username=a&score=-1" + ok},
      {"score not a number", "username=a&score=abc" + ok},
      {"empty score", "username=a&score=" + ok},
      {"fractional score", "username=a&score=1.5" + ok},
      {"score over the cap", "username=a&score=1000001" + ok},
      {"huge score", "username=a&score=99999999999999999999999" + ok},
      {"bad resolution", "username=a&score=1&devicename=x&resolution=big"},
      {"missing devicename", "username=a&score=1&resolution=1x1"},
      {"missing name", "score=1" + ok},
      {"name twice", "username=a&username=b&score=1" + ok},
  };
  for (const auto& c : cases) EXPECT_EQ(status(kUpload + "?" + c.query), 400) << c.why;
  // One check after all the cases is enough, as any row stored by any of them would show here.
  EXPECT_EQ(body(kAll), "");

  // The edges that pass.
  EXPECT_EQ(upload(std::string(30, 'a'), "0"), 200);
  // Each letter is 9 characters when escaped, so 9 * 10 keeps ten whole letters, which decode to
  // exactly 30 bytes. The score is exactly the cap; both limits are inclusive.
  EXPECT_EQ(upload(std::string(elevenLetters, 0, 9 * 10), "1000000"), 200);
  EXPECT_EQ(list(kAll).size(), 2u);
}

TEST_F(ServerTest, SeparatorsInDeviceNamesCannotBreakTheReply) {
  startServer(unlimited());
  // The game removes "~" and "#" from device names but sends "|" as %7C; older or other
  // clients may send anything, so the reply itself must stay splittable.
  const struct {
    std::string sent;
    std::string location;
  } cases[] = {
      {"a%7Cb", "a b"}, {"a%7Eb", "a b"}, {"a%23b", "a b"}, {"%7E%23%7C", "-"},
      {"", "-"},        {"a%0Ab", "ab"},  {"~|", "-"},      {"Pixel+7", "Pixel 7"},
  };
  int score = 100;
  for (const auto& c : cases) ASSERT_EQ(upload("Fish", std::to_string(score--), c.sent), 200) << c.sent;
  const auto rows = list(kAll);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A separator left in the device name would add fields or rows, and an empty name would leave
    // only three fields. That is why a name with nothing left in it is listed as "-".
    ASSERT_EQ(rows[i].size(), 4u) << "record " << i;
    EXPECT_EQ(rows[i][0], "Fish");
    EXPECT_EQ(rows[i][1], std::to_string(100 - static_cast<int>(i)));
    // Separators turn into spaces, which are then trimmed at the ends, while a line feed is
    // removed outright: "a%7Cb" gives "a b" but "a%0Ab" gives "ab".
    EXPECT_EQ(rows[i][3], cases[i].location) << cases[i].sent;
  }
}

TEST_F(ServerTest, SqlLookingTextIsStoredLiterally) {
  startServer(unlimited());
  ASSERT_EQ(upload("Robert+DROP+TABLE+scores", "50", "x%27%29%3B+DROP+TABLE+scores%3B%2D%2D"), 200);
  // The quote and equals signs are refused in a player name, whereas the device name above may
  // hold such characters and must come back unchanged.
  EXPECT_EQ(status(kUpload + "?username=x%27+OR+%271%27%3D%271&score=1&devicename=x&resolution=1x1"), 400);
  // A further upload shows that the table is still there and can be written to.
  ASSERT_EQ(upload("After", "10"), 200);
  EXPECT_EQ(list(kAll), (Rows{{"Robert DROP TABLE scores", "50", "2026-12-23", "x'); DROP TABLE scores;--"},
                              {"After", "10", "2026-12-23", "Pixel 7"}}));
}

TEST_F(ServerTest, DaysAndWeeksTurnOverAtUtcMidnight) {
  startServer(unlimited());
  now = (kMonday - 1) * 1000;  // Sunday 23:59:59 UTC
  ASSERT_EQ(upload("Sunday", "900"), 200);
  EXPECT_EQ(list(kToday).size(), 1u);
  EXPECT_EQ(list(kWeek).size(), 1u);

  now = kMonday * 1000;  // a new day and a new week
  EXPECT_EQ(body(kToday), "");
  EXPECT_EQ(body(kWeek), "");
  EXPECT_EQ(list(kAll), (Rows{{"Sunday", "900", "2026-12-20", "Pixel 7"}}));

  ASSERT_EQ(upload("Monday", "100"), 200);
  now = (kMonday + 86400 + 60) * 1000;  // Tuesday
  ASSERT_EQ(upload("Tuesday", "50"), 200);
  EXPECT_EQ(list(kToday), (Rows{{"Tuesday", "50", "2026-12-22", "Pixel 7"}}));
  // Sunday's 900 would lead this list if the week had not turned over. Monday comes before Tuesday
  // for its higher score, not its earlier date.
  EXPECT_EQ(list(kWeek),
            (Rows{{"Monday", "100", "2026-12-21", "Pixel 7"}, {"Tuesday", "50", "2026-12-22", "Pixel 7"}}));
  EXPECT_EQ(list(kAll).size(), 3u);
}

TEST_F(ServerTest, DaysAndWeeksCanTurnOverAtMidnightInAnotherZone) {
  ServerConfig config = unlimited();
  config.timeZone = "Asia/Ho_Chi_Minh";  // UTC+7, where most players are
  startServer(config);
  now = (kMonday - 8 * 3600) * 1000;  // Sunday 16:00 UTC: Sunday 23:00 there
  ASSERT_EQ(upload("Sunday", "900"), 200);
  now = (kMonday - 6 * 3600) * 1000;  // Sunday 18:00 UTC: Monday 01:00 there, a new day and week
  ASSERT_EQ(upload("Monday", "100"), 200);
  // Both uploads fall on Sunday the 20th in UTC, so a server that still counted in UTC would list
  // the two together here.
  EXPECT_EQ(list(kToday), (Rows{{"Monday", "100", "2026-12-21", "Pixel 7"}}));
  EXPECT_EQ(list(kWeek), (Rows{{"Monday", "100", "2026-12-21", "Pixel 7"}}));
  EXPECT_EQ(list(kAll), (Rows{{"Sunday", "900", "2026-12-20", "Pixel 7"}, {"Monday", "100", "2026-12-21", "Pixel 7"}}))
      << "dates in the zone too";
  server.reset();
  std::string error;
  // The zone is set through a free function rather than kept in the server object, so it is put
  // back to UTC for tests that run later in the same program.
  ASSERT_TRUE(setBoardTimeZone("UTC", &error));
}

TEST_F(ServerTest, UploadsAreRateLimitedPerAddress) {
  ServerConfig config;
  config.uploadBurst = 3;
  // Six a minute gives back one turn every 10 seconds. The first three requests use up the burst,
  // so "c" gets 429; after 10 seconds it passes, and "d" finds the turn spent again.
  config.uploadPerMinute = 6;
  startServer(config);
  EXPECT_EQ(upload("a", "1"), 200);
  EXPECT_EQ(upload("A.B", "1"), 400);  // a refused upload still uses up a turn
  EXPECT_EQ(upload("b", "2"), 200);
  EXPECT_EQ(upload("c", "3"), 429);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(status(kAll), 200) << "list reads are not limited";
  now += 10'000;
  EXPECT_EQ(upload("c", "3"), 200);
  EXPECT_EQ(upload("d", "4"), 429);
  // The rows are "a", "b" and the second try of "c". Neither the 400 nor the 429 answers left
  // anything behind.
  EXPECT_EQ(list(kAll).size(), 3u);
}

TEST_F(ServerTest, ForwardedAddressesCountOnlyFromTrustedProxies) {
  const auto uploadVia = [&](const std::string& forwarded) {
    const httplib::Headers headers = {{"X-Forwarded-For", forwarded}};
    const auto res = client->Get((kUpload + "?username=a&score=1&devicename=x&resolution=1x1").c_str(), headers);
    return res ? res->status : -1;
  };
  ServerConfig config;
  // With a burst of one and a clock that stands still, each address gets a single upload. Below,
  // 200 therefore means an address not yet counted, and 429 means one already seen.
  config.uploadBurst = 1;
  config.uploadPerMinute = 6;
  startServer(config);
  EXPECT_EQ(uploadVia("1.1.1.1"), 200);
  EXPECT_EQ(uploadVia("2.2.2.2"), 429) << "without a trusted proxy the header is anyone's to forge";

  config.trustedProxies = {"127.0.0.1", "10.0.0.9"};
  startServer(config);
  EXPECT_EQ(uploadVia("1.1.1.1"), 200);
  EXPECT_EQ(uploadVia("1.1.1.1"), 429);
  EXPECT_EQ(uploadVia("2.2.2.2"), 200);
  EXPECT_EQ(uploadVia("9.9.9.9, 3.3.3.3, 10.0.0.9"), 200);
  EXPECT_EQ(uploadVia("8.8.8.8, 3.3.3.3"), 429) << "what the player put on the left does not matter";
  EXPECT_EQ(uploadVia("not an address"), 200) << "falls back to the proxy's own address";
  // Different text, but it falls back to the same proxy address, whose one turn the line above
  // used.
  EXPECT_EQ(uploadVia("also garbage"), 429);

  // One IPv6 machine holds a whole /64 and can send from any address in it: the limit is the
  // prefix's, however the address is written.
  EXPECT_EQ(uploadVia("2001:db8:1:2::1"), 200);
  EXPECT_EQ(uploadVia("2001:db8:1:2::2"), 429);
  // Upper case and another host part, yet the first four groups are still 2001:db8:1:2, so this
  // shares the count of the two lines above.
  EXPECT_EQ(uploadVia("2001:DB8:1:2:ffff:ffff:ffff:fffe"), 429);
  EXPECT_EQ(uploadVia("2001:db8:1:3::1"), 200) << "the next /64 is someone else";

  // A port after the address (it changes with every connection) is not part of it.
  EXPECT_EQ(uploadVia("4.4.4.4:50001"), 200);
  EXPECT_EQ(uploadVia("4.4.4.4:50002"), 429) << "the same player on a new connection";
  EXPECT_EQ(uploadVia("[2001:db8:9:9::1]:443"), 200);
  EXPECT_EQ(uploadVia("[2001:db8:9:9::2]:444"), 429) << "bracketed IPv6 with a port: its own /64, not the proxy's";
  EXPECT_EQ(uploadVia("[2001:db8:9:a::1]"), 200);
  EXPECT_EQ(uploadVia("5.5.5.5, 10.0.0.9:8080"), 200) << "a trusted proxy written with its port is still skipped";
  EXPECT_EQ(uploadVia("5.5.5.5:1"), 429);
}

TEST_F(ServerTest, OverlongRequestsAreRefusedBeforeReading) {
  ServerConfig config = unlimited();
  config.maxQueryLength = 200;
  startServer(config);
  const std::string head = kUpload + "?username=a&score=1&devicename=";
  const std::string tail = "&resolution=1x1";
  // The cap covers the whole target, path included, so the device name is padded by whatever the
  // fixed parts leave of 200. One more character below brings 414.
  const std::string atCap = head + std::string(200 - head.size() - tail.size(), 'x') + tail;
  ASSERT_EQ(atCap.size(), 200u);
  EXPECT_EQ(status(atCap), 200);
  EXPECT_EQ(status(head + std::string(200 - head.size() - tail.size() + 1, 'x') + tail), 414);
  EXPECT_EQ(status(kAll + "?" + std::string(300, 'q')), 414);
  EXPECT_EQ(list(kAll).size(), 1u);
}

TEST_F(ServerTest, AdsConfigurationOnlyForTheRightKey) {
  ServerConfig config;
  config.serverKey = kKey;
  config.ads =
      nlohmann::json::parse(R"({"data":{"admob":{"adStatus":1}},"app":{"dis_show_interstitial":3,"start_ads":3}})");
  startServer(config);
  // The bare "%" after Galaxy100 is a broken escape. An upload would be refused for one, but here
  // it must not stop the configuration from being served.
  const std::string query = "&appid=8&platform=android&deviceid=abc&devicename=Galaxy100%&resolution=1080x2400";

  const auto good = client->Get(("/adsmanager/getdata?secret_key=" + kKey + query).c_str());
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  // Compared as parsed JSON, so key order and spacing in the reply do not matter.
  EXPECT_EQ(nlohmann::json::parse(good->body), config.ads);
  EXPECT_EQ(good->get_header_value("Content-Type"), "application/json");

  // The key must match in full and in case: a prefix, a longer key and an empty one are all
  // refused.
  for (const std::string& key : {std::string("WRONG"), kKey.substr(0, 31), kKey + "6", std::string(""),
                                 std::string("abcdefghijklmnopqrstuvwxyz012345")}) {
    EXPECT_EQ(status("/adsmanager/getdata?secret_key=" + key + query), 403) << key;
  }
  EXPECT_EQ(status("/adsmanager/getdata?appid=8"), 403);
  EXPECT_EQ(status("/adsmanager/getdata"), 403);
}

TEST_F(ServerTest, WithoutAKeyNoAdsConfigurationIsServed) {
  startServer(ServerConfig{});
  // A blank secret_key must not pass as a match for a key that was never configured.
  EXPECT_EQ(status("/adsmanager/getdata?secret_key="), 403);
  EXPECT_EQ(status("/adsmanager/getdata?secret_key=ANYTHING"), 403);
}

TEST_F(ServerTest, ScoresOutliveARestart) {
  const auto dir = std::filesystem::temp_directory_path() / ("reefbite-server-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string db = (dir / "scores.db").string();
  startServer(unlimited(), db);
  ASSERT_EQ(upload("Keeper", "77"), 200);
  // Closes the database before the second server opens the same file.
  server.reset();
  startServer(unlimited(), db);
  EXPECT_EQ(list(kAll), (Rows{{"Keeper", "77", "2026-12-23", "Pixel 7"}}));
  server.reset();
  std::filesystem::remove_all(dir);
}

TEST_F(ServerTest, UnknownPathsAndMethodsAreNotServed) {
  startServer(unlimited());
  EXPECT_EQ(status("/api/brinovo/getscore4.php"), 404);
  EXPECT_EQ(status("/"), 404);
  // The query is one that a GET would accept, so only the method can be the reason for refusal.
  // The exact status is left open, but nothing may be stored.
  const auto post =
      client->Post((kUpload + "?username=a&score=1&devicename=x&resolution=1x1").c_str(), "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_NE(post->status, 200);
  EXPECT_EQ(body(kAll), "");
}

}  // namespace

TEST_F(ServerTest, DailyReefOfEachDateIsTheSharedRule) {
  startServer(unlimited());
  for (const auto& row : daily_dates::kRows) {
    // Ends with the comma after the seed, so a longer seed that merely begins with the same digits
    // cannot match. What follows the seed is not compared.
    const std::string want = std::string("{\"date\":\"") + row.date + "\",\"level\":" + std::to_string(row.level) +
                             ",\"seed\":" + std::to_string(row.seed) + ",";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(body(std::string("/api/daily?date=") + row.date).rfind(want, 0), 0u) << row.date;
  }
  for (const char* bad : daily_dates::kNotDates) EXPECT_EQ(status(std::string("/api/daily?date=") + bad), 400) << bad;
  EXPECT_EQ(status("/api/daily?date=%32027-01-01"), 400);  // the date is read as sent, never decoded
}

TEST_F(ServerTest, DailyReefWithoutADateIsTodaysUtcDayAndItsTimeLeft) {
  startServer(unlimited());
  now = (kMonday + 2 * 86400 + 12 * 3600) * 1000;  // Wednesday 2026-12-23, noon
  // Noon leaves 12 hours, or 43200 seconds. The whole reply is compared here, including its
  // closing line feed.
  EXPECT_EQ(body("/api/daily"), "{\"date\":\"2026-12-23\",\"level\":16,\"seed\":1376920866,\"secondsLeft\":43200}\n");
  now = (kMonday + 3 * 86400) * 1000 - 1;  // the last millisecond of that day
  EXPECT_NE(body("/api/daily").find("\"date\":\"2026-12-23\""), std::string::npos);
  // One millisecond is left and is reported as 1, so the count rounds up and does not reach 0
  // while the day is still running.
  EXPECT_NE(body("/api/daily").find("\"secondsLeft\":1}"), std::string::npos);
  now = (kMonday + 3 * 86400) * 1000;  // midnight: the next day's reef
  EXPECT_NE(body("/api/daily").find("\"date\":\"2026-12-24\""), std::string::npos);
  // Exactly at midnight the new day has all its 86400 seconds left; the instant belongs to the new
  // date, not the old one.
  EXPECT_NE(body("/api/daily").find("\"secondsLeft\":86400}"), std::string::npos);
}
