// SPDX-License-Identifier: GPL-3.0-or-later
// Uploads with proof: the real server executable, its real SQLite store, and the real game
// binary as its verifier. Records come from the game itself, played headless by the
// autopilot; the forgeries are made from them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "game/state/run_record.h"
#include "raw_socket.h"
#include "temp_postgres.h"

namespace fs = std::filesystem;
namespace rr = game::runRecord;
using namespace std::chrono_literals;

namespace {

const fs::path kGame = fs::path(REEFBITE_BINARY_DIR) / "game" / "reefbite";

// A game built with AddressSanitizer reserves terabytes of address space, which no memory
// limit lets through.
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

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits for a child, killing it after limit.
int waitFor(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
}

// Level 1 won by the autopilot with this seed; the record it leaves and its score.
struct Played {
  std::string record;
  int score = -1;
};
Played playLevel1(const fs::path& dir, int seed) {
  fs::create_directories(dir / "docs");
  std::ofstream(dir / "play.script") << "until scene scripts.level 30000\n"
                                        "until global.isPlaygame true 20000\n"
                                        "until hud.popup complete 400000\n"
                                        "dump final.json\n"
                                        "quit\n";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const std::string s = std::to_string(seed), docs = (dir / "docs").string();
    ::execl(kGame.c_str(), kGame.c_str(), "--headless", "--script", "play.script", "--level", "1", "--autoplay",
            "--seed", s.c_str(), "--docs", docs.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Played p;
  if (waitFor(pid, 120s) != 0) return p;
  const auto dump = nlohmann::json::parse(slurp(dir / "final.json"), nullptr, false);
  if (dump.is_discarded()) return p;
  p.score = dump["global"]["totalscore"].get<int>();
  p.record = slurp(dir / "docs" / rr::kFileName);
  return p;
}

// How long the game takes to replay a record here, in ms (the sanitizer build is far slower).
int replayMs(const fs::path& dir, const std::string& record) {
  std::ofstream(dir / "timed.bin", std::ios::binary) << record;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    const std::string path = (dir / "timed.bin").string();
    ::execl(kGame.c_str(), kGame.c_str(), "--verify", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (waitFor(pid, 300s) != 0) return -1;
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The server executable on a port of its own, over a folder that outlives it.
class Server {
 public:
  // db: the store's --db value (a SQLite file in dir when empty).
  Server(const fs::path& dir, const nlohmann::json& config, const std::string& store = {}) : dir_(dir) {
    std::ofstream(dir / "server.json") << config.dump();
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const int err = ::open((dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(err, 2);
      ::close(out[0]);
      ::close(out[1]);
      const std::string db = store.empty() ? (dir / "scores.db").string() : store, cfg = (dir / "server.json").string();
      ::execl(REEFBITE_SERVER_EXE, REEFBITE_SERVER_EXE, "--db", db.c_str(), "--port", "0", "--config", cfg.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const auto at = text.find("port ");
    if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 5);
  }
  ~Server() { stop(SIGTERM); }
  void stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    waitFor(pid_, 30s);
    pid_ = -1;
  }
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_url_encode(false);
    c.set_read_timeout(10, 0);
    return c;
  }
  int post(const std::string& name, std::int64_t score, const std::string& record) const {
    auto res = client().Post(
        "/api/runs?username=" + name + "&score=" + std::to_string(score) + "&devicename=ci&resolution=800x480", record,
        "application/octet-stream");
    return res ? res->status : -1;
  }
  std::string allTime() const {
    auto res = client().Get("/api/brinovo/getscore.php");
    return res && res->status == 200 ? res->body : "?";
  }
  // Waits until the all-time list holds `rows` records (or 300 s pass: replays are slow in a
  // sanitizer build on a loaded machine).
  std::string waitForRows(std::size_t rows) const {
    std::string list;
    for (auto end = std::chrono::steady_clock::now() + 300s; std::chrono::steady_clock::now() < end;) {
      list = allTime();
      const std::size_t n = list.empty() ? 0 : static_cast<std::size_t>(std::count(list.begin(), list.end(), '~')) + 1;
      if (list != "?" && n >= rows) break;
      std::this_thread::sleep_for(100ms);
    }
    return list;
  }
  std::string log() const { return slurp(dir_ / "server.log"); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int port_ = -1;
};

class Runs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kGame)) GTEST_FAIL() << "the game is not built: " << kGame;
    dir_ = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" /
           ("server_runs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  nlohmann::json config(nlohmann::json more = nlohmann::json::object()) const {
    nlohmann::json c = {{"verifier", kGame.string()},
                        {"upload_per_minute", 0},
                        {"verify_workers", 2},
                        {"verify_budget_base_ms", 60000},
                        {"verify_budget_ms_per_minute", 10},
                        {"verify_memory_mb", kVerifyMemoryMb}};
    for (auto& [k, v] : more.items()) c[k] = v;
    return c;
  }
  fs::path dir_;
};

std::size_t rowsOf(const std::string& list) {
  return list.empty() ? 0 : static_cast<std::size_t>(std::count(list.begin(), list.end(), '~')) + 1;
}

}  // namespace

// An honest run is listed once its replay gives its score. Every forgery is refused, none
// is listed, and the server stays up: a raised claim, a record whose claim was raised to
// match, one whose steering was changed, a cut one, junk, one that never ends (stopped by
// its budget), runs that do not chain, and the same play again in other bytes. A score
// without a run is kept but not listed.
TEST_F(Runs, OnlyARunWhoseReplayGivesItsScoreIsListed) {
  const Played honest = playLevel1(dir_ / "play", 5);
  ASSERT_GT(honest.score, 0);
  auto record = rr::decode(honest.record);
  ASSERT_TRUE(record);

  // A budget the honest replay meets many times over, and the endless one below cannot.
  const int ms = replayMs(dir_, honest.record);
  ASSERT_GT(ms, 0);
  Server server(dir_, config({{"verify_budget_base_ms", std::max(2000, 6 * ms)}}));
  ASSERT_TRUE(server.ok()) << server.log();
  EXPECT_EQ(server.post("Honest", honest.score, honest.record), 202);
  const std::string listed = server.waitForRows(1);
  EXPECT_EQ(listed.rfind("Honest#" + std::to_string(honest.score) + "#", 0), 0u) << listed << server.log();

  auto forged = [&](const std::function<void(rr::Record&)>& change) {
    rr::Record r = *record;
    change(r);
    return rr::encode(r);
  };
  const std::int64_t raised = honest.score + 500;
  struct Upload {
    const char* what;
    std::int64_t claim;
    std::string body;
    int status;  // what the upload is answered: 202 means refused later, by its replay
  };
  // The level replayed again and again (60 times and more): each run is consistent, the
  // whole outlasts the budget.
  rr::Record endless;
  endless.runs.assign(std::min<std::size_t>(100, ((std::size_t{1} << 20) - 64) / honest.record.size()),
                      record->runs[0]);
  const std::vector<Upload> uploads = {
      {"the claim raised", raised, forged([](rr::Record& r) { r.runs[0].start.version = "x"; }), 202},
      {"the record's end raised to match", raised, forged([&](rr::Record& r) { r.runs[0].end.totalscore = raised; }),
       202},
      {"the stick mirrored", honest.score, forged([](rr::Record& r) {
         for (auto& c : r.runs[0].changes) {
           if (c.steer.joyX) c.steer.joyX = 0.0 - *c.steer.joyX;
           if (c.steer.joyY) c.steer.joyY = 0.0 - *c.steer.joyY;
         }
       }),
       202},
      {"cut short", honest.score, honest.record.substr(0, honest.record.size() / 2), 202},
      {"1 MiB of junk", honest.score, std::string(std::size_t{1} << 20, 'j'), 400},
      {"a record that never ends", honest.score, rr::encode(endless), 202},
      {"runs that do not chain", honest.score + 7, forged([&](rr::Record& r) {
         r.runs.push_back(r.runs[0]);
         r.runs[1].start.totalscore = 7;
         r.runs[1].end.totalscore = honest.score + 7;
       }),
       202},
      {"the same play in other bytes", honest.score,
       forged([](rr::Record& r) { r.runs[0].start.version = "1.0.0-copy"; }), 202},
      {"the same bytes again", honest.score, honest.record, 409},
  };
  for (const auto& u : uploads) EXPECT_EQ(server.post("Forger", u.claim, u.body), u.status) << u.what;

  // Wait for every replay's verdict (the endless one ends at its budget).
  auto metric = [&](const std::string& name) {
    auto res = server.client().Get("/metrics");
    if (!res) return -1L;
    const auto at = res->body.find("\n" + name + " ");
    return at == std::string::npos ? -1L : std::stol(res->body.substr(at + name.size() + 2));
  };
  const auto wait = std::chrono::seconds(std::max(90, 18 * ms / 1000));
  for (auto end = std::chrono::steady_clock::now() + wait;
       metric("reefbite_runs_refused_total") < 7 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(200ms);
  EXPECT_EQ(metric("reefbite_runs_refused_total"), 7);
  EXPECT_EQ(metric("reefbite_runs_listed_total"), 1);
  EXPECT_EQ(metric("reefbite_runs_queued"), 0);
  EXPECT_EQ(metric("reefbite_runs_over_budget_total"), 1);
  EXPECT_EQ(server.allTime(), listed) << server.log();
  EXPECT_EQ(server.client().Get("/healthz")->status, 200);

  // A score-only upload is taken and kept, but not listed.
  auto res = server.client().Get("/api/brinovo/sendscore.php?username=Old&score=999&devicename=ci&resolution=1x1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(server.allTime(), listed);
  EXPECT_NE(slurp(dir_ / "scores.db.runs" / "unverified.log").find("\"Old\""), std::string::npos);

  // The operator takes the listed row off again; the running server follows within a second.
  server.stop(SIGTERM);
  Server again(dir_, config({{"verify_budget_base_ms", std::max(2000, 6 * ms)}}));
  ASSERT_TRUE(again.ok());
  std::string out;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    const std::string db = (dir_ / "scores.db").string(), cfg = (dir_ / "server.json").string();
    ::execl(REEFBITE_SERVER_EXE, REEFBITE_SERVER_EXE, "--db", db.c_str(), "--config", cfg.c_str(), "--remove", "1",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_EQ(waitFor(pid, 30s), 0);
  std::this_thread::sleep_for(1200ms);
  EXPECT_EQ(again.allTime(), "");
  // Removed for good: the same play cannot come back.
  EXPECT_EQ(again.post("Honest", honest.score, honest.record), 409);
}

// kill -9 with runs waiting: after the restart every accepted run is verified and listed,
// once each.
TEST_F(Runs, AcceptedRunsOutliveKillDashNine) {
  std::vector<Played> plays;
  for (int seed : {5, 9, 11}) {
    plays.push_back(playLevel1(dir_ / ("play" + std::to_string(seed)), seed));
    ASSERT_GT(plays.back().score, 0);
  }
  {
    Server server(dir_, config({{"verify_workers", 1}}));
    ASSERT_TRUE(server.ok()) << server.log();
    for (std::size_t i = 0; i < plays.size(); ++i)
      EXPECT_EQ(server.post("P" + std::to_string(i), plays[i].score, plays[i].record), 202);
    server.stop(SIGKILL);
  }
  Server server(dir_, config());
  ASSERT_TRUE(server.ok()) << server.log();
  const std::string list = server.waitForRows(3);
  EXPECT_EQ(rowsOf(list), 3u) << list << server.log();
  for (std::size_t i = 0; i < plays.size(); ++i)
    EXPECT_NE(list.find("P" + std::to_string(i) + "#" + std::to_string(plays[i].score) + "#"), std::string::npos)
        << list;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(rowsOf(server.allTime()), 3u);

  // After a change that one record no longer replays to (here: its steering altered on
  // disk), --reverify takes that row off and leaves the others.
  fs::path victim;
  for (const auto& e : fs::directory_iterator(dir_ / "scores.db.runs" / "listed")) {
    const std::string bytes = slurp(e.path());
    if (bytes.find("\"P1\"") != std::string::npos) victim = e.path();
  }
  ASSERT_FALSE(victim.empty());
  std::string bytes = slurp(victim);
  const auto nl = bytes.find('\n');
  auto altered = rr::decode(std::string_view(bytes).substr(nl + 1));
  ASSERT_TRUE(altered);
  for (auto& c : altered->runs[0].changes)
    if (c.steer.joyX) c.steer.joyX = 0.0 - *c.steer.joyX;
  std::ofstream(victim, std::ios::binary | std::ios::trunc) << bytes.substr(0, nl + 1) + rr::encode(*altered);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    const std::string db = (dir_ / "scores.db").string(), cfg = (dir_ / "server.json").string();
    ::execl(REEFBITE_SERVER_EXE, REEFBITE_SERVER_EXE, "--db", db.c_str(), "--config", cfg.c_str(), "--reverify",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_EQ(waitFor(pid, 300s), 0);
  // The running server reads the lists again once they are a second old: on a loaded
  // machine that can take longer.
  std::string after = server.allTime();
  for (auto end = std::chrono::steady_clock::now() + 60s;
       rowsOf(after) != 2 && std::chrono::steady_clock::now() < end;) {
    std::this_thread::sleep_for(200ms);
    after = server.allTime();
  }
  EXPECT_EQ(rowsOf(after), 2u) << after;
  EXPECT_EQ(after.find("P1#"), std::string::npos) << after;
}

// A run is listed once whatever stops the server between the store's row and the record
// kept beside the queue. The state a kill -9 leaves there (the row stored, the run still
// queued, no listed record) is made on disk, and the restarted server replays the run again
// without listing it twice. A second server process on the same store, with a queue of its
// own, refuses the same play in other bytes: the store keeps the digests. Both stores.
TEST_F(Runs, ARunIsListedOnceAcrossCrashesAndProcesses) {
  const Played play = playLevel1(dir_ / "play", 9);
  ASSERT_GT(play.score, 0);
  auto record = rr::decode(play.record);
  ASSERT_TRUE(record);
  record->runs[0].start.version = "1.0.0-copy";
  const std::string otherBytes = rr::encode(*record);

  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const std::pair<const char*, std::string> stores[] = {{"sqlite", (dir_ / "shared.db").string()},
                                                        {"postgresql", pg->createDatabase()}};
  for (const auto& [kind, db] : stores) {
    SCOPED_TRACE(kind);
    ASSERT_FALSE(db.empty());
    const fs::path a = dir_ / (std::string(kind) + "-a"), b = dir_ / (std::string(kind) + "-b");
    fs::create_directories(a);
    fs::create_directories(b);
    auto metric = [](const Server& s, const std::string& name) {
      auto res = s.client().Get("/metrics");
      if (!res) return -1L;
      const auto at = res->body.find("\n" + name + " ");
      return at == std::string::npos ? -1L : std::stol(res->body.substr(at + name.size() + 2));
    };
    {
      Server server(a, config({{"runs_dir", (a / "runs").string()}}), db);
      ASSERT_TRUE(server.ok()) << server.log();
      EXPECT_EQ(server.post("Once", play.score, play.record), 202);
      EXPECT_EQ(rowsOf(server.waitForRows(1)), 1u) << server.log();
      // The run's record is kept and it leaves the queue just after its row is listed.
      for (auto end = std::chrono::steady_clock::now() + 60s;
           !fs::is_empty(a / "runs" / "queue") && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(50ms);
      server.stop(SIGKILL);
    }
    fs::path listed;
    for (const auto& e : fs::directory_iterator(a / "runs" / "listed")) listed = e.path();
    ASSERT_FALSE(listed.empty());
    const std::string kept = slurp(listed);
    std::ofstream(a / "runs" / "queue" / "77.run", std::ios::binary) << kept;
    fs::remove(listed);

    Server again(a, config({{"runs_dir", (a / "runs").string()}}), db);
    ASSERT_TRUE(again.ok()) << again.log();
    for (auto end = std::chrono::steady_clock::now() + 300s;
         !fs::is_empty(a / "runs" / "queue") && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fs::exists(listed)) << again.log();
    EXPECT_TRUE(slurp(listed) == kept) << "kept again as it was listed, with its row";
    for (auto end = std::chrono::steady_clock::now() + 10s;
         metric(again, "reefbite_runs_queued") != 0 && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(50ms);
    EXPECT_EQ(metric(again, "reefbite_runs_queued"), 0);
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(rowsOf(again.allTime()), 1u) << again.allTime() << again.log();

    Server other(b, config({{"runs_dir", (b / "runs").string()}}), db);
    ASSERT_TRUE(other.ok()) << other.log();
    EXPECT_EQ(other.post("Twice", play.score, otherBytes), 202);
    for (auto end = std::chrono::steady_clock::now() + 300s;
         metric(other, "reefbite_runs_refused_total") < 1 && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(100ms);
    EXPECT_EQ(metric(other, "reefbite_runs_refused_total"), 1) << other.log();
    EXPECT_EQ(metric(other, "reefbite_runs_listed_total"), 0);
    const std::string list = other.allTime();
    EXPECT_EQ(rowsOf(list), 1u) << list;
    EXPECT_EQ(list.find("Twice#"), std::string::npos) << list;
  }
}

// Records as long as a record may be, each replayed to its budget, cannot hold every worker:
// the last one stays for short runs, so a level's run sent after two of them is listed
// while both are still replaying.
TEST_F(Runs, LongRunsLeaveAWorkerForShortOnes) {
  const Played honest = playLevel1(dir_ / "play", 11);
  ASSERT_GT(honest.score, 0);
  auto record = rr::decode(honest.record);
  ASSERT_TRUE(record);
  Server server(dir_, config({{"verify_workers", 2},
                              {"verify_budget_base_ms", 100000},
                              {"verify_budget_max_ms", 100000},
                              {"max_record_bytes", 1 << 20}}));
  ASSERT_TRUE(server.ok()) << server.log();
  for (const char* version : {"long-a", "long-b"}) {
    rr::Record endless;
    endless.runs.assign(std::min<std::size_t>(1000, ((std::size_t{1} << 20) - 64) / honest.record.size()),
                        record->runs[0]);
    for (auto& run : endless.runs) run.start.version = version;
    EXPECT_EQ(server.post("Long", 1'000'000, rr::encode(endless)), 202);
  }
  std::this_thread::sleep_for(300ms);  // both taken, if the workers may take them
  EXPECT_EQ(server.post("Short", honest.score, honest.record), 202);
  const std::string list = server.waitForRows(1);
  EXPECT_EQ(list.rfind("Short#", 0), 0u) << list << server.log();
  auto res = server.client().Get("/metrics");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("\nreefbite_runs_refused_total 0\n"), std::string::npos) << "a long replay ended first:\n"
                                                                                    << res->body;
  server.stop(SIGKILL);  // the long replays would run on to their budget
}

// SIGTERM ends the replays under way rather than waiting for their budgets, within the stop's
// bound, and their runs stay queued for the next start.
TEST_F(Runs, AStopEndsTheReplaysUnderWayAndKeepsTheirRuns) {
  const Played honest = playLevel1(dir_ / "play", 11);
  ASSERT_GT(honest.score, 0);
  auto record = rr::decode(honest.record);
  ASSERT_TRUE(record);
  rr::Record endless;
  endless.runs.assign(std::min<std::size_t>(1000, ((std::size_t{1} << 20) - 64) / honest.record.size()),
                      record->runs[0]);
  Server server(dir_, config({{"verify_workers", 1},
                              {"verify_budget_base_ms", 100000},
                              {"verify_budget_max_ms", 100000},
                              {"max_record_bytes", 1 << 20}}));
  ASSERT_TRUE(server.ok()) << server.log();
  EXPECT_EQ(server.post("Long", 1'000'000, rr::encode(endless)), 202);
  std::this_thread::sleep_for(1500ms);  // the replay is under way
  const auto begin = std::chrono::steady_clock::now();
  server.stop(SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s) << server.log();
  std::size_t queued = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "scores.db.runs" / "queue"))
    if (e.path().extension() == ".run") ++queued;
  EXPECT_EQ(queued, 1u) << server.log();
}

// A queue that others keep full still takes the run of an address with none waiting, up to
// twice its cap in all; an address with a run waiting is told to come back. (No verifier
// can run here, so every run stays queued.)
TEST_F(Runs, AFullQueueStillTakesANewcomersRun) {
  Server server(dir_, config({{"verifier", (dir_ / "no-such-game").string()}, {"max_queued_runs", 2}}));
  ASSERT_TRUE(server.ok()) << server.log();
  rr::Record r;
  r.runs.resize(1);
  r.runs[0].start.lives = 3;
  r.runs[0].start.moveSpeed = 9;
  r.runs[0].end.ticks = 30;
  int n = 0;
  auto post = [&](const char* from) {
    r.runs[0].start.version = "v" + std::to_string(++n);
    const std::string body = rr::encode(r);
    reefbite::test::RawSocket s(server.port(), from);
    s.send(
        "POST /api/runs?username=P&score=1&devicename=ci&resolution=800x480 HTTP/1.1\r\nHost: x\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    return reefbite::test::statusOf(s.readFor(10000));
  };
  EXPECT_EQ(post("127.0.0.21"), 202);
  EXPECT_EQ(post("127.0.0.21"), 202);
  EXPECT_EQ(post("127.0.0.21"), 503) << "full, and this address has runs waiting";
  EXPECT_EQ(post("127.0.0.22"), 202) << "a newcomer";
  EXPECT_EQ(post("127.0.0.22"), 503);
  EXPECT_EQ(post("127.0.0.23"), 202);
  EXPECT_EQ(post("127.0.0.24"), 503) << "twice the cap";
}
