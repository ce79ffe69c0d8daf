// SPDX-License-Identifier: GPL-3.0-or-later
// The day's boards: runs of the day's reef played by the real game, uploaded over a real
// socket, replayed by the real game binary, listed in both stores, and fetched back to be
// watched. The server runs in this process so its clock can cross midnight.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/state/run_record.h"
#include "rules/daily_reef.h"
#include "server/lib/score_server.h"
#include "tests/game/test_faults_run.h"
#include "tests/server/temp_postgres.h"

namespace {

namespace fs = std::filesystem;
namespace rr = game::runRecord;
namespace daily = reefbite::daily;
using namespace std::chrono_literals;
using reefbite::server::ScoreServer;
using reefbite::server::ServerOptions;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kVerifyMemoryMb = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kVerifyMemoryMb = 0;
#else
constexpr int kVerifyMemoryMb = 1024;
#endif
#else
constexpr int kVerifyMemoryMb = 1024;
#endif

// A day whose reef is level 1, which the autopilot finishes soonest.
constexpr const char* kDay = "2026-12-04";
constexpr std::int64_t kDayStart = 1796342400;  // its UTC midnight
static_assert(daily::levelOf(daily::Date{2026, 12, 4}) == 1);
static_assert(daily::dayNumber(daily::Date{2026, 12, 4}) * 86400 == kDayStart);

struct Played {
  std::string record;
  int score = -1;
};

fs::path workRoot() { return fs::path(REEFBITE_BINARY_DIR) / "test-tmp" / "server_daily_board"; }

// What `reefbite --verify` says of a record: its per-run lines and the verdict.
std::vector<nlohmann::json> verify(const fs::path& dir, const std::string& record) {
  fs::create_directories(dir);
  std::ofstream(dir / "record.bin", std::ios::binary) << record;
  const fs::path out = dir / "verify.out";
  const std::string cmd = faults::gameBinary().string() + " --verify " + (dir / "record.bin").string() + " > " +
                          out.string() + " 2>/dev/null";
  if (std::system(cmd.c_str()) < 0) return {};
  std::vector<nlohmann::json> lines;
  std::istringstream in(faults::slurp(out));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return lines;
}

// The day's reef played through by the autopilot; its panel ends the run's record.
Played playDay(const fs::path& dir, const std::string& day) {
  const std::string script =
      "until daily.finished true 600000\n"
      "wait 500\n"
      "dump final.json\n"
      "quit\n";
  auto r = faults::runGame(
      dir, dir / "docs", script,
      {"--daily", day, "--autoplay", "--score-server", "http://127.0.0.1:9/", "--ads-server", "http://127.0.0.1:9/"},
      300);
  Played p;
  if (r.exitCode != 0 || r.dump.is_null()) {
    ADD_FAILURE() << faults::tail(r.log);
    return p;
  }
  p.score = r.dump["daily"]["score"].get<int>();
  p.record = faults::slurp(dir / "docs" / rr::kDailyFileName);
  return p;
}

// The record with a changed start, its end set to what the game's replay makes of it: a
// record every replay agrees with, of a play the day's rule does not allow.
Played reStarted(const fs::path& dir, const std::string& record, const std::function<void(rr::Start&)>& change) {
  auto r = rr::decode(record);
  Played p;
  if (!r || r->runs.size() != 1) return p;
  change(r->runs[0].start);
  const auto lines = verify(dir, rr::encode(*r));
  if (lines.size() != 2 || !lines[0].contains("result")) return p;
  const auto& end = lines[0];
  const std::string result = end["result"];
  r->runs[0].end = {result == "win"        ? rr::Outcome::Win
                    : result == "gameover" ? rr::Outcome::GameOver
                                           : rr::Outcome::Left,
                    end["lives"].get<int>(), end["totalscore"].get<int>(), end["ticks"].get<std::uint32_t>()};
  std::erase_if(r->runs[0].changes, [&](const rr::Change& c) { return c.tick >= r->runs[0].end.ticks; });
  p.record = rr::encode(*r);
  p.score = end["totalscore"].get<int>();
  return p;
}

// The same play cut short at `ticks`: another honest run of the day, with a score of its own.
Played cutShort(const fs::path& dir, const std::string& record, std::uint32_t ticks) {
  auto r = rr::decode(record);
  Played p;
  if (!r || r->runs.size() != 1) return p;
  auto& run = r->runs[0];
  std::erase_if(run.changes, [&](const rr::Change& c) { return c.tick >= ticks; });
  run.end.ticks = ticks;
  run.end.outcome = rr::Outcome::Left;
  return reStarted(dir, rr::encode(*r), [](rr::Start&) {});
}

// The plays every test uploads, made once per test program (ctest runs each test in a
// program of its own, so each has its own folder).
struct Plays {
  Played honest, cut, cutSooner, otherLevel, seed, scale;
};
const Plays& plays(const fs::path& dir) {
  static const Plays p = [dir] {
    Plays out;
    out.honest = playDay(dir / "honest", kDay);
    if (out.honest.score <= 0) return out;
    const auto r = rr::decode(out.honest.record);
    out.cut = cutShort(dir / "cut", out.honest.record, r->runs[0].end.ticks / 2);
    out.cutSooner = cutShort(dir / "sooner", out.honest.record, r->runs[0].end.ticks / 3);
    // Another day's level played on this day's board.
    out.otherLevel = reStarted(dir / "level", out.honest.record, [](rr::Start& s) { s.level = 2; });
    out.seed = reStarted(dir / "seed", out.honest.record, [](rr::Start& s) { s.seed += 1; });
    out.scale = reStarted(dir / "scale", out.honest.record, [](rr::Start& s) { s.dx = 0.5; });
    return out;
  }();
  return p;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t from = 0;
  for (std::size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

// The server on a loopback port, its clock set by the test.
class Daily : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!fs::exists(faults::gameBinary())) GTEST_FAIL() << "the game is not built";
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = workRoot() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const auto& p = plays(dir_ / "plays");
    ASSERT_GT(p.honest.score, 0);
    ASSERT_FALSE(p.cut.record.empty());
    ASSERT_LT(p.cut.score, p.honest.score);
    if (std::string(GetParam()) == "postgres") {
      auto* pg = reefbite::test::TempPostgres::shared();
      if (!pg->ok()) GTEST_SKIP() << "no PostgreSQL here: " << reefbite::test::TempPostgres::why();
      db_ = pg->createDatabase();
      ASSERT_FALSE(db_.empty());
    } else {
      db_ = (dir_ / "scores.db").string();
    }
  }
  void TearDown() override {
    if (server_) server_->stop();
  }

  void start() {
    ServerOptions o;
    o.dbPath = db_;
    o.cacheMs = 0;
    o.nowMs = [this] { return now_.load() * 1000; };
    o.config.verifier = faults::gameBinary().string();
    o.config.runsDir = (dir_ / "runs").string();
    o.config.uploadPerMinute = 0;
    o.config.uploadBurst = 1000;
    o.config.verifyWorkers = 1;  // one replay at a time: the runs are listed in the order sent
    o.config.verifyBudgetBaseMs = 120000;
    o.config.verifyMemoryMb = kVerifyMemoryMb;
    server_ = std::make_unique<ScoreServer>(std::move(o));
    std::string why;
    ASSERT_TRUE(server_->start(&why)) << why;
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_url_encode(false);
    c.set_read_timeout(10, 0);
    return c;
  }
  int upload(const std::string& name, std::int64_t score, const std::string& record, const std::string& day,
             const std::string& device = "ci") {
    auto res = client().Post("/api/runs?username=" + name + "&score=" + std::to_string(score) +
                                 "&devicename=" + device + "&resolution=800x480" + (day.empty() ? "" : "&daily=" + day),
                             record, "application/octet-stream");
    return res ? res->status : -1;
  }
  std::string board(const std::string& day) const {
    auto res = client().Get("/api/daily/board?date=" + day);
    return res && res->status == 200 ? res->body : "?";
  }
  long metric(const std::string& name) const {
    auto res = client().Get("/metrics");
    if (!res) return -1;
    const auto at = res->body.find("\n" + name + " ");
    return at == std::string::npos ? -1L : std::stol(res->body.substr(at + name.size() + 2));
  }
  // Waits until `verdicts` runs have been listed or refused in all.
  void settle(long verdicts) const {
    for (auto end = std::chrono::steady_clock::now() + 300s; std::chrono::steady_clock::now() < end;) {
      if (metric("reefbite_runs_listed_total") + metric("reefbite_runs_refused_total") >= verdicts &&
          metric("reefbite_runs_queued") == 0)
        return;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "the runs were not all verified in time";
  }

  fs::path dir_;
  std::string db_;
  std::atomic<std::int64_t> now_{kDayStart + 12 * 3600};
  std::unique_ptr<ScoreServer> server_;
};

// The day's board lists only runs of the day's reef from the level's start, one row per
// player (their best), each with a run id whose record comes back byte for byte and replays
// to the listed score; anything else is refused, and the other boards never see them.
TEST_P(Daily, TheDaysBoardListsEachPlayersBestVerifiedRunOfTheDaysReef) {
  const auto& p = plays(dir_ / "plays");
  start();
  EXPECT_EQ(board(kDay), "");
  EXPECT_EQ(upload("Ana", p.cut.score, p.cut.record, kDay), 202);
  EXPECT_EQ(upload("Ana", p.honest.score, p.honest.record, kDay), 202);
  EXPECT_EQ(upload("Bo", p.cut.score,
                   reStarted(dir_ / "bo", p.cut.record, [](rr::Start& s) { s.version = "other"; }).record, kDay),
            202);  // the same play as Ana's in other bytes: a duplicate, refused by its digest
  // Each refused after its replay, not listed.
  EXPECT_EQ(upload("Cy", p.otherLevel.score, p.otherLevel.record, kDay), 202);
  EXPECT_EQ(upload("Cy", p.seed.score, p.seed.record, kDay), 202);
  EXPECT_EQ(upload("Cy", p.scale.score, p.scale.record, kDay), 202);
  EXPECT_EQ(upload("Cy", p.honest.score + 10, p.honest.record + "", kDay), 409);  // the same bytes
  settle(6);
  EXPECT_EQ(metric("reefbite_runs_listed_total"), 2);
  EXPECT_EQ(metric("reefbite_runs_refused_total"), 4);

  const auto rows = split(board(kDay), '~');
  ASSERT_EQ(rows.size(), 1u) << board(kDay);  // Ana's two runs: her best counts
  const auto fields = split(rows[0], '#');
  ASSERT_EQ(fields.size(), 5u) << rows[0];
  EXPECT_EQ(fields[0], "Ana");
  EXPECT_EQ(fields[1], std::to_string(p.honest.score));
  EXPECT_EQ(fields[3], "ci");
  // No other board shows a day's run, and the day before and after have none.
  EXPECT_EQ(client().Get("/api/brinovo/getscore.php")->body, "");
  EXPECT_EQ(board("2026-12-03"), "");
  EXPECT_EQ(board("2026-12-05"), "");

  // The run comes back as uploaded, and plays back to its listed score.
  auto res = client().Get("/api/daily/run?id=" + fields[4]);
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_TRUE(res->body == p.honest.record);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
  const auto lines = verify(dir_ / "watch", res->body);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()["consistent"], true);
  EXPECT_EQ(lines.back()["totalscore"], p.honest.score);

  // Only listed runs, by ids that are ids.
  const std::int64_t id = std::stoll(fields[4]);
  for (const std::string bad : {"", "x", "-1", "0", "01", "1e3", "123456789012345678901", "1%00"})
    EXPECT_EQ(client().Get("/api/daily/run?id=" + bad)->status, 400) << bad;
  EXPECT_EQ(client().Get("/api/daily/run")->status, 400);
  EXPECT_EQ(client().Get("/api/daily/run?id=" + std::to_string(id + 100))->status, 404);
  for (const std::string bad : {"2027-02-29", "today", "2026-12-4"})
    EXPECT_EQ(client().Get("/api/daily/board?date=" + bad)->status, 400) << bad;
  // Without a date: today's UTC board.
  EXPECT_EQ(client().Get("/api/daily/board")->body, board(kDay));
}

// A run for a date is taken through that UTC day and the grace after its midnight, and then
// goes to its own date's board; later, or before the day begins, it is refused and listed
// nowhere.
TEST_P(Daily, ARunAfterMidnightIsKeptForItsDateWithinTheGraceAndRefusedAfter) {
  const auto& p = plays(dir_ / "plays");
  start();
  now_ = kDayStart - 60;  // the evening before
  EXPECT_EQ(upload("Early", p.honest.score, p.honest.record, kDay), 400);
  now_ = kDayStart + 86400 + 119 * 60;  // 01:59 the next day: inside the two hours' grace
  EXPECT_EQ(upload("Late", p.cut.score, p.cut.record, kDay), 202);
  now_ = kDayStart + 86400 + 120 * 60;  // 02:00: closed
  EXPECT_EQ(upload("Later", p.honest.score, p.honest.record, kDay), 409);
  EXPECT_EQ(upload("Bad", p.honest.score, p.honest.record, "2026-12-32"), 400);
  settle(1);
  const auto rows = split(board(kDay), '~');
  ASSERT_EQ(rows.size(), 1u) << board(kDay);
  EXPECT_EQ(rows[0].rfind("Late#" + std::to_string(p.cut.score) + "#", 0), 0u) << rows[0];
  EXPECT_EQ(board("2026-12-05"), "");
  // The refused run was never queued: it may be uploaded for today's board... where its
  // reef is not today's, so its replay refuses it.
  EXPECT_EQ(upload("Later", p.honest.score, p.honest.record, "2026-12-05"), 202);
  settle(2);
  EXPECT_EQ(board("2026-12-05"), "");
  EXPECT_EQ(metric("reefbite_runs_refused_total"), 1);
}

// A restarted server serves the board and its records as before.
TEST_P(Daily, ABoardAndItsRecordsOutliveARestart) {
  const auto& p = plays(dir_ / "plays");
  start();
  EXPECT_EQ(upload("Ana", p.honest.score, p.honest.record, kDay), 202);
  settle(1);
  const std::string before = board(kDay);
  ASSERT_EQ(split(before, '~').size(), 1u);
  server_->stop();
  server_.reset();
  start();
  EXPECT_EQ(board(kDay), before);
  const std::string id = split(before, '#').back();
  auto res = client().Get("/api/daily/run?id=" + id);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_TRUE(res->body == p.honest.record);
}

// The server executable's operator commands, on the store and runs folder the server used:
// --remove-daily takes one run off its day's board, and --reverify takes off a day's run that
// no longer passes as the day's, each leaving the other boards' rows of the same id alone.
TEST_P(Daily, TheOperatorsCommandsTakeADaysRunsOffTheirBoardOnly) {
  const auto& p = plays(dir_ / "plays");
  ASSERT_FALSE(p.cutSooner.record.empty());
  start();
  EXPECT_EQ(upload("Camp", p.cutSooner.score, p.cutSooner.record, ""), 202);  // row 1 of the other lists
  settle(1);
  EXPECT_EQ(upload("Ana", p.honest.score, p.honest.record, kDay), 202);  // run 1 of the day
  settle(2);
  EXPECT_EQ(upload("Bo", p.cut.score, p.cut.record, kDay), 202);  // run 2
  settle(3);
  const std::string campaign = client().Get("/api/brinovo/getscore.php")->body;
  ASSERT_EQ(campaign.rfind("Camp#", 0), 0u) << campaign;
  const auto rows = split(board(kDay), '~');
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(split(rows[0], '#').back(), "1");
  ASSERT_EQ(split(rows[1], '#').back(), "2");
  server_->stop();
  server_.reset();

  std::ofstream(dir_ / "server.json") << nlohmann::json{
      {"verifier", faults::gameBinary().string()},
      {"runs_dir", (dir_ / "runs").string()},
      {"verify_budget_base_ms", 120000},
      {"verify_memory_mb", kVerifyMemoryMb}}.dump();
  auto operatorCommand = [&](const std::vector<std::string>& flags) {
    std::string cmd =
        std::string(REEFBITE_SERVER_EXE) + " --quiet --db '" + db_ + "' --config " + (dir_ / "server.json").string();
    for (const auto& f : flags) cmd += " " + f;
    cmd += " > " + (dir_ / "operator.out").string() + " 2>&1";
    return std::system(cmd.c_str());
  };
  EXPECT_EQ(operatorCommand({"--remove-daily", "2"}), 0) << faults::slurp(dir_ / "operator.out");
  // Ana's run told apart from the day's reef: its kept record now names another day.
  bool moved = false;
  for (const auto& e : fs::directory_iterator(dir_ / "runs" / "listed")) {
    if (e.path().extension() != ".run") continue;
    const std::string bytes = faults::slurp(e.path());
    const auto nl = bytes.find('\n');
    auto meta = nlohmann::json::parse(bytes.substr(0, nl));
    if (!meta.contains("daily")) continue;
    meta["daily"] = "2026-12-05";
    std::ofstream(e.path(), std::ios::binary) << meta.dump() << bytes.substr(nl);
    moved = true;
  }
  ASSERT_TRUE(moved);
  EXPECT_EQ(operatorCommand({"--reverify"}), 0) << faults::slurp(dir_ / "operator.out");
  EXPECT_NE(faults::slurp(dir_ / "operator.out").find("1 unlisted"), std::string::npos)
      << faults::slurp(dir_ / "operator.out");

  start();
  EXPECT_EQ(board(kDay), "");
  EXPECT_EQ(client().Get("/api/brinovo/getscore.php")->body, campaign);
  EXPECT_EQ(client().Get("/api/daily/run?id=1")->status, 404);
  EXPECT_EQ(client().Get("/api/daily/run?id=2")->status, 404);
}

// The game watches a listed run from the leaderboard's fourth page, the day's board: by a tap
// on its row, or by the keys (right past the last page puts the cursor on watch). The run
// plays back to its listed score and the leaderboard comes back.
TEST_P(Daily, TheGameWatchesAListedRunFromTheDaysBoard) {
  if (std::string(GetParam()) != "sqlite") GTEST_SKIP() << "the game's side is the same for either store";
  const auto& p = plays(dir_ / "plays");
  start();
  EXPECT_EQ(upload("Ana", p.honest.score, p.honest.record, kDay), 202);
  settle(1);
  ASSERT_EQ(split(board(kDay), '~').size(), 1u);
  const std::string server = "http://127.0.0.1:" + std::to_string(server_->port());
  struct Way {
    const char* name;
    const char* steps;
  };
  for (const Way way : {Way{"tap", "tap 400 142\n"}, Way{"keys", "key press right\nwait 300\nkey press center\n"}}) {
    SCOPED_TRACE(way.name);
    const fs::path work = dir_ / way.name;
    // The day's run first (--daily picks the day whose board the page shows), then home.
    const std::string script = std::string(
                                   "until daily.finished true 600000\n"
                                   "wait 1500\n"
                                   "tap 300 425\n"
                                   "until scene scripts.menu 20000\n"
                                   "wait 1500\n"
                                   "tap 630 420\n"
                                   "until scene scripts.leaderboard 5000\n"
                                   "wait 2000\n"
                                   "key press right\nwait 300\nkey press right\nwait 300\nkey press right\n"
                                   "wait 1500\n"
                                   "dump board.json\n") +
                               way.steps +
                               "until replay.controls true 20000\n"
                               "until replay.ended true 600000\n"
                               "dump ended.json\n"
                               "until scene scripts.leaderboard 30000\n"
                               "dump final.json\n"
                               "quit\n";
    auto r = faults::runGame(
        work, work / "docs", script,
        {"--daily", kDay, "--autoplay", "--score-server", server, "--ads-server", "http://127.0.0.1:9/"}, 300);
    ASSERT_EQ(r.exitCode, 0) << faults::tail(r.log);
    const auto boardDump = nlohmann::json::parse(faults::slurp(work / "board.json"));
    EXPECT_EQ(boardDump["leaderboard"]["pos"], 4);
    EXPECT_EQ(boardDump["leaderboard"]["watch"], true);
    const auto ended = nlohmann::json::parse(faults::slurp(work / "ended.json"));
    EXPECT_EQ(ended["replay"]["endScore"], p.honest.score);
    EXPECT_EQ(r.dump["scene"], "scripts.leaderboard");
  }
}

INSTANTIATE_TEST_SUITE_P(Stores, Daily, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
