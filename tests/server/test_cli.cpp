// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, the config file and the reefbite-server executable itself.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <atomic>
#include <set>

#include "server/lib/config.h"
#include "server/lib/log.h"
#include "raw_socket.h"
#include "server/lib/score_store.h"
#include "temp_postgres.h"

using namespace reefbite::server;
namespace fs = std::filesystem;

TEST(CommandLine, DefaultsAndEveryFlag) {
  std::string error;
  const auto defaults = parseCommandLine({}, &error);
  ASSERT_TRUE(defaults) << error;
  EXPECT_EQ(defaults->bind, "127.0.0.1");
  EXPECT_EQ(defaults->port, 8080);
  EXPECT_EQ(defaults->db, "reefbite-scores.db");
  EXPECT_EQ(defaults->config, "");

  const auto all = parseCommandLine({"--db", "s.db", "--port", "0", "--bind", "0.0.0.0", "--config", "c.json",
                                     "--threads", "16", "--quiet", "--web-root", "web"},
                                    &error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(all->db, "s.db");
  EXPECT_EQ(all->port, 0);
  EXPECT_EQ(all->bind, "0.0.0.0");
  EXPECT_EQ(all->config, "c.json");
  EXPECT_EQ(all->threads, 16);
  EXPECT_TRUE(all->quiet);
  EXPECT_EQ(all->webRoot, "web");
  EXPECT_TRUE(parseCommandLine({"--help"}, &error)->help);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string>> bad = {
      {"--port"},     {"--port", "-1"},   {"--port", "65536"}, {"--port", "80x"},
      {"--port", ""}, {"--db", ""},       {"--threads", "0"},  {"--export", "a.db", "--import", "b.db"},
      {"--web-root"}, {"--web-root", ""}, {"--bind"},          {"--verbose"},
      {"8080"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(parseCommandLine(args, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(ConfigFile, ReadsEverySetting) {
  std::string error;
  const auto config = configFromJson(nlohmann::json::parse(R"({
    "server_key": "K", "ads": {"data": {}, "app": {"start_ads": 3}}, "max_score": 500,
    "max_query_length": 300, "upload_burst": 2, "upload_per_minute": 1, "max_device_name_bytes": 10,
    "max_connections": 100, "max_connections_per_address": 3, "request_deadline_ms": 300, "idle_ms": 200, "stall_ms": 9000,
    "max_headers": 20, "max_head_bytes": 4096, "time_zone": "Asia/Ho_Chi_Minh",
    "trusted_proxies": ["127.0.0.1"], "allowed_origins": ["https://play.example.com", "http://127.0.0.1:8000"]})"),
                                     &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->serverKey, "K");
  EXPECT_EQ(config->ads["app"]["start_ads"], 3);
  EXPECT_EQ(config->maxScore, 500);
  EXPECT_EQ(config->maxQueryLength, 300u);
  EXPECT_EQ(config->uploadBurst, 2);
  EXPECT_EQ(config->uploadPerMinute, 1);
  EXPECT_EQ(config->maxDeviceNameBytes, 10u);
  EXPECT_EQ(config->trustedProxies, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(config->maxConnections, 100);
  EXPECT_EQ(config->maxConnectionsPerAddress, 3);
  EXPECT_EQ(config->requestDeadlineMs, 300);
  EXPECT_EQ(config->idleMs, 200);
  EXPECT_EQ(config->stallMs, 9000);
  EXPECT_EQ(config->maxHeaders, 20u);
  EXPECT_EQ(config->maxHeadBytes, 4096u);
  EXPECT_EQ(config->timeZone, "Asia/Ho_Chi_Minh");
  EXPECT_EQ(config->allowedOrigins, (std::vector<std::string>{"https://play.example.com", "http://127.0.0.1:8000"}));

  ServerConfig fromEnv = *config;
  applyEnvironment(fromEnv, "ENVKEY");
  EXPECT_EQ(fromEnv.serverKey, "ENVKEY");
  applyEnvironment(fromEnv, "");
  EXPECT_EQ(fromEnv.serverKey, "ENVKEY") << "an empty variable leaves the key alone";
}

TEST(ConfigFile, RefusesMistakes) {
  for (const char* text : {R"([])",
                           R"({"server_kye": "K"})",
                           R"({"server_key": 5})",
                           R"({"ads": []})",
                           R"({"ads": {"app": 1}})",
                           R"({"max_score": -1})",
                           R"({"max_score": 1.5})",
                           R"({"max_query_length": 10})",
                           R"({"upload_burst": 0})",
                           R"({"max_score": "9"})",
                           R"({"trusted_proxies": "127.0.0.1"})",
                           R"({"trusted_proxies": [""]})",
                           R"({"allowed_origins": "https://a.example"})",
                           R"({"allowed_origins": ["*"]})",
                           R"({"allowed_origins": ["https://a.example/game"]})",
                           R"({"allowed_origins": ["ftp://a.example"]})",
                           R"({"max_connections": -1})",
                           R"({"request_deadline_ms": 5})",
                           R"({"max_head_bytes": 100})",
                           R"({"time_zone": "Mars/Olympus"})",
                           R"({"time_zone": "../../etc/passwd"})",
                           R"({"time_zone": 7})"}) {
    std::string error;
    EXPECT_FALSE(configFromJson(nlohmann::json::parse(text), &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  std::string error;
  EXPECT_FALSE(loadConfig("/nonexistent/reefbite.json", &error));
  EXPECT_TRUE(loadConfig("", &error)) << "no file: the defaults";
}

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;
};

// fileLimit: the child's open-file limit, soft and hard (0: as inherited).
Child spawnServer(const std::vector<std::string>& args, const std::string& key, const std::string& errFile,
                  rlim_t fileLimit = 0) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    if (FILE* err = std::fopen(errFile.c_str(), "w")) dup2(fileno(err), STDERR_FILENO);
    close(pipeFds[0]);
    setenv("REEFBITE_SERVER_KEY", key.c_str(), 1);
    if (fileLimit > 0) {
      const rlimit files{fileLimit, fileLimit};
      setrlimit(RLIMIT_NOFILE, &files);
    }
    std::vector<char*> argv;
    std::string exe = REEFBITE_SERVER_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

std::string readLine(int fd) {
  std::string line;
  char c;
  while (line.size() < 200 && read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
  return line;
}

}  // namespace

TEST(Executable, ServesWithTheKeyFromTheEnvironmentAndNeverLogsIt) {
  const fs::path dir = fs::temp_directory_path() / ("reefbite-cli-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string key = "ENVSECRET0123456789ENVSECRET0123";
  {
    std::ofstream config(dir / "server.json");
    config << R"({"server_key": "FILEKEY", "ads": {"app": {"dis_show_interstitial": 3}}})";
  }
  const std::string errFile = (dir / "stderr.txt").string();
  Child child = spawnServer(
      {"--db", (dir / "s.db").string(), "--port", "0", "--config", (dir / "server.json").string()}, key, errFile);
  ASSERT_GT(child.pid, 0);
  const std::string line = readLine(child.out);
  ASSERT_EQ(line.rfind("reefbite-server listening on 127.0.0.1 port ", 0), 0u) << line;
  const int port = std::stoi(line.substr(line.rfind(' ') + 1));

  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  client.set_read_timeout(30);
  const auto good = client.Get(("/adsmanager/getdata?secret_key=" + key + "&appid=8").c_str());
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(good->body, R"({"app":{"dis_show_interstitial":3}})");
  const auto fileKey = client.Get("/adsmanager/getdata?secret_key=FILEKEY");
  ASSERT_TRUE(fileKey);
  EXPECT_EQ(fileKey->status, 403) << "the environment overrides the file";
  const auto upload = client.Get("/api/brinovo/sendscore.php?username=Blue+Fish+7&score=5&devicename=x&resolution=1x1");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 200);

  kill(child.pid, SIGTERM);
  // A loaded machine may take a while to stop it; a server still running has not written
  // its last log lines, so the wait must end in its exit.
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 3000 && (ended = waitpid(child.pid, &status, WNOHANG)) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(ended, child.pid) << "the server did not stop on SIGTERM within 30 s";
  ASSERT_TRUE(WIFEXITED(status)) << "the server stops on SIGTERM";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(child.out);

  std::stringstream log;
  log << std::ifstream(errFile).rdbuf();
  EXPECT_EQ(log.str().find("Blue Fish 7"), std::string::npos) << "no line per upload: " << log.str();
  EXPECT_NE(log.str().find("1 upload stored in the last"), std::string::npos) << "their count: " << log.str();
  EXPECT_EQ(log.str().find(key), std::string::npos) << "the key must never reach the log";
  EXPECT_EQ(log.str().find("FILEKEY"), std::string::npos);
  fs::remove_all(dir);
}

TEST(Executable, BadFlagsExitWithUsage) {
  const std::string cmd = std::string(REEFBITE_SERVER_EXE) + " --port nope 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(out.find("usage:"), std::string::npos);
}

namespace {

int runServerCommand(const std::vector<std::string>& args, std::string* out) {
  std::string cmd = REEFBITE_SERVER_EXE;
  for (const auto& a : args) cmd += " '" + a + "'";
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) *out += buf;
  return WEXITSTATUS(pclose(p));
}

std::vector<std::string> namesInOrder(ScoreStore& store) {
  std::vector<std::string> names;
  std::int64_t after = 0;
  for (;;) {
    const auto page = store.page(after, 500);
    if (!page || page->empty()) break;
    for (const auto& [id, row] : *page) names.push_back(row.name);
    after = page->back().first;
  }
  return names;
}

}  // namespace

TEST(Executable, AcknowledgedUploadsOutliveKillDashNine) {
  setLogQuiet(true);
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const fs::path dir = fs::temp_directory_path() / ("reefbite-kill-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "server.json") << R"({"upload_per_minute": 0, "require_verified": false})"; }
  for (const std::string& db : {(dir / "s.db").string(), pg->createDatabase()}) {
    Child child = spawnServer({"--db", db, "--port", "0", "--config", (dir / "server.json").string(), "--quiet"}, "",
                              (dir / "err.txt").string());
    const std::string line = readLine(child.out);
    ASSERT_EQ(line.rfind("reefbite-server listening on", 0), 0u) << line;
    const int port = std::stoi(line.substr(line.rfind(' ') + 1));
    std::vector<std::vector<std::string>> acked(4);
    std::atomic<bool> stop{false};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
      clients.emplace_back([&, t] {
        httplib::Client client("127.0.0.1", port);
        client.set_url_encode(false);
        for (int i = 0; !stop; ++i) {
          const std::string name = "k" + std::to_string(t) + "x" + std::to_string(i);
          const auto res = client.Get("/api/brinovo/sendscore.php?username=" + name + "&score=" + std::to_string(i) +
                                      "&devicename=d&resolution=1x1");
          if (!res) break;  // killed
          if (res->status == 200) acked[static_cast<std::size_t>(t)].push_back(name);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(child.pid, SIGKILL);
    stop = true;
    for (auto& c : clients) c.join();
    waitpid(child.pid, nullptr, 0);
    close(child.out);

    std::string error;
    auto store = ScoreStore::open(db, &error);
    ASSERT_TRUE(store) << error;
    const auto stored = namesInOrder(*store);
    const std::set<std::string> present(stored.begin(), stored.end());
    std::size_t total = 0, missing = 0;
    for (const auto& list : acked) {
      total += list.size();
      for (const auto& name : list) missing += present.count(name) ? 0 : 1;
    }
    EXPECT_GT(total, 50u) << db;
    EXPECT_EQ(missing, 0u) << "acknowledged uploads lost in " << db;
  }
  fs::remove_all(dir);
}

TEST(Executable, ExportAndImportMoveEveryScoreBetweenStores) {
  setLogQuiet(true);
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const fs::path dir = fs::temp_directory_path() / ("reefbite-copy-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string sqlite = (dir / "s.db").string(), back = (dir / "back.db").string();
  std::vector<std::string> expected;
  {
    std::string error;
    auto store = ScoreStore::open(sqlite, &error);
    ASSERT_TRUE(store) << error;
    for (int i = 0; i < 2500; ++i) {  // more than one page; equal scores keep their order
      expected.push_back("p" + std::to_string(i));
      ASSERT_TRUE(store->insert({expected.back(), i % 7, "dev \xC3\xA1", "1x1", 1000 + i}));
    }
  }
  const std::string pgUrl = pg->createDatabase();
  std::string out;
  ASSERT_EQ(runServerCommand({"--db", sqlite, "--export", pgUrl}, &out), 0) << out;
  EXPECT_NE(out.find("copied 2500 scores"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(runServerCommand({"--db", sqlite, "--export", pgUrl}, &out), 1) << "never into a store with scores";
  EXPECT_NE(out.find("already holds 2500"), std::string::npos) << out;
  out.clear();
  ASSERT_EQ(runServerCommand({"--db", back, "--import", pgUrl}, &out), 0) << out;

  std::string error;
  for (const std::string& db : {pgUrl, back}) {
    auto store = ScoreStore::open(db, &error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(namesInOrder(*store), expected) << db;
    const auto best = store->best(0, 3);
    ASSERT_EQ(best->size(), 3u);
    EXPECT_EQ((*best)[0].name, "p6");  // score 6, the first to arrive with it
    EXPECT_EQ((*best)[0].deviceName, "dev \xC3\xA1");
    EXPECT_EQ((*best)[0].createdAt, 1006);
  }
  fs::remove_all(dir);
}

TEST(CommandLine, DatabasePasswordsNeverReachTheLog) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://fish:s3cret@db.example:5432/scores", "postgresql://fish:***@db.example:5432/scores"},
      {"postgres://db.example/scores?user=fish&password=s3cret&sslmode=require",
       "postgres://db.example/scores?user=fish&password=***&sslmode=require"},
      {"postgresql://fish@db.example:5432/scores", "postgresql://fish@db.example:5432/scores"},
      {"scores.db", "scores.db"},
      {"postgresql://fish:p@ss@db.example/scores", "postgresql://fish:***@db.example/scores"},  // an unencoded "@"
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(redactedLocation(raw), shown);
}

// Neither the command line (which ps shows every user) nor libpq's errors (which quote the
// URL) may show a database password, even one with an unencoded "@" in it.
TEST(Executable, ADatabasePasswordLeavesTheCommandLineAndNoErrorShowsIt) {
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const std::string url = pg->createDatabase();  // postgresql:///NAME?host=...
  const std::string withPassword =
      "postgresql://reefbite:Sw0rd@fish42@" + url.substr(std::string("postgresql://").size());
  const fs::path dir = fs::temp_directory_path() / ("reefbite-pw-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string errFile = (dir / "stderr.txt").string();
  Child child = spawnServer({"--db", withPassword, "--port", "0"}, "", errFile);
  const std::string line = readLine(child.out);
  ASSERT_EQ(line.rfind("reefbite-server listening on", 0), 0u) << line;
  std::stringstream cmdline;
  cmdline << std::ifstream("/proc/" + std::to_string(child.pid) + "/cmdline").rdbuf();
  kill(child.pid, SIGTERM);
  waitpid(child.pid, nullptr, 0);
  close(child.out);
  EXPECT_EQ(cmdline.str().find("Sw0rd"), std::string::npos) << "ps shows: " << cmdline.str();
  EXPECT_EQ(cmdline.str().find("fish42"), std::string::npos);
  std::stringstream log;
  log << std::ifstream(errFile).rdbuf();
  EXPECT_NE(log.str().find("db_password_file"), std::string::npos) << "says where it belongs: " << log.str();

  // A database that cannot be reached: libpq's error must not quote any of the password.
  std::string error;
  EXPECT_FALSE(ScoreStore::open("postgresql://fish:Sw0rd@fish42@/nodb?host=/nonexistent&port=1", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(error.find("Sw0rd"), std::string::npos) << error;
  EXPECT_EQ(error.find("fish42"), std::string::npos) << error;

  // The password from a file: the URL carries none.
  { std::ofstream(dir / "pw") << "Sw0rd@fish42\n"; }
  { std::ofstream(dir / "server.json") << R"({"db_password_file": ")" << (dir / "pw").string() << R"("})"; }
  Child fromFile = spawnServer({"--db", url, "--port", "0", "--config", (dir / "server.json").string()}, "", errFile);
  EXPECT_EQ(readLine(fromFile.out).rfind("reefbite-server listening on", 0), 0u);
  kill(fromFile.pid, SIGTERM);
  waitpid(fromFile.pid, nullptr, 0);
  close(fromFile.out);
  fs::remove_all(dir);
}

TEST(Executable, AFloodOfRefusedRequestsCannotFloodTheLog) {
  const fs::path dir = fs::temp_directory_path() / ("reefbite-flood-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string errFile = (dir / "stderr.txt").string();
  Child child = spawnServer({"--db", (dir / "s.db").string(), "--port", "0"}, "RIGHTKEY0123456789RIGHTKEY", errFile);
  const std::string line = readLine(child.out);
  ASSERT_EQ(line.rfind("reefbite-server listening on", 0), 0u) << line;
  httplib::Client client("127.0.0.1", std::stoi(line.substr(line.rfind(' ') + 1)));
  client.set_keep_alive(true);
  client.set_url_encode(false);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(client.Get("/adsmanager/getdata?secret_key=WRONG" + std::to_string(i))->status, 403);
    ASSERT_EQ(client.Get("/api/brinovo/sendscore.php?username=a.b&score=1&devicename=d&resolution=1x1")->status,
              i < 5 ? 400 : 429);
  }
  kill(child.pid, SIGTERM);
  waitpid(child.pid, nullptr, 0);
  close(child.out);
  std::ifstream in(errFile);
  int lines = 0;
  for (std::string l; std::getline(in, l);) ++lines;
  EXPECT_LT(lines, 30) << "600 refusals, a few lines of each kind";
  fs::remove_all(dir);
}

// A machine whose open-file limit is below max_connections: past what the limit allows a new
// connection must be refused at once, as at the cap, not left waiting in the backlog.
TEST(Executable, AnOpenFileLimitBelowTheConnectionCapLowersTheCap) {
  const fs::path dir = fs::temp_directory_path() / ("reefbite-nofile-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string errFile = (dir / "stderr.txt").string();
  Child child = spawnServer({"--db", (dir / "s.db").string(), "--port", "0", "--threads", "2"}, "", errFile, 64);
  const std::string line = readLine(child.out);
  ASSERT_EQ(line.rfind("reefbite-server listening on", 0), 0u) << line;
  const int port = std::stoi(line.substr(line.rfind(' ') + 1));
  {
    // Heads begun and never finished: none of them is idle, so none makes room.
    std::vector<reefbite::test::RawSocket> crowd;
    for (int i = 0; i < 80; ++i) {
      crowd.emplace_back(port, ("127.0.3." + std::to_string(1 + i % 40)).c_str());
      crowd.back().send("GET / HTTP/1.1\r\nHost: x\r\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reefbite::test::RawSocket extra(port, "127.0.4.1");
    extra.send("GET /api/brinovo/getscore.php HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(extra.closedWithin(1000)) << "refused, not left hanging";
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  reefbite::test::RawSocket later(port, "127.0.4.2");
  later.send("GET /api/brinovo/getscore.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(reefbite::test::statusOf(later.readFor(2000)), 200) << "room again once the crowd left";
  kill(child.pid, SIGTERM);
  waitpid(child.pid, nullptr, 0);
  close(child.out);
  std::stringstream log;
  log << std::ifstream(errFile).rdbuf();
  EXPECT_NE(log.str().find("open-file limit"), std::string::npos) << "the lowered cap is logged: " << log.str();
  fs::remove_all(dir);
}

// SIGTERM under keep-alive uploads: what is in flight is answered (and says the connection
// closes), nothing new is taken, so every stored upload was answered 200 and every 200 is
// stored; an idle kept-alive connection is closed at once, and the exit keeps its bound.
TEST(Executable, SigtermAnswersWhatItStoresAndStoresNothingItDoesNotAnswer) {
  setLogQuiet(true);
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const fs::path dir = fs::temp_directory_path() / ("reefbite-term-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "server.json") << R"({"upload_per_minute": 0, "idle_ms": 60000, "require_verified": false})"; }
  for (const std::string& db : {(dir / "s.db").string(), pg->createDatabase()}) {
    Child child = spawnServer({"--db", db, "--port", "0", "--config", (dir / "server.json").string(), "--quiet"}, "",
                              (dir / "err.txt").string());
    const std::string line = readLine(child.out);
    ASSERT_EQ(line.rfind("reefbite-server listening on", 0), 0u) << line;
    const int port = std::stoi(line.substr(line.rfind(' ') + 1));
    reefbite::test::RawSocket idle(port);
    idle.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(reefbite::test::statusOf(idle.readFor(2000, 1)), 200);

    reefbite::test::RawSocket begun(port);  // a request whose head is still coming at the stop
    begun.send("GET /healthz HTTP/1.1\r\nHost: x\r\n");

    std::vector<std::set<std::string>> answered(8);
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
      clients.emplace_back([&, t] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_read_timeout(10);
        for (int i = 0; i < 100000; ++i) {
          const std::string name = "t" + std::to_string(t) + "x" + std::to_string(i);
          const auto res = client.Get("/api/brinovo/sendscore.php?username=" + name + "&score=" + std::to_string(i) +
                                      "&devicename=d&resolution=1x1");
          if (!res) break;  // stopped
          if (res->status == 200) answered[static_cast<std::size_t>(t)].insert(name);
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto term = std::chrono::steady_clock::now();
    kill(child.pid, SIGTERM);
    EXPECT_TRUE(idle.closedWithin(2000)) << "an idle kept-alive connection is closed at the stop";
    begun.send("\r\n");
    const auto reply = reefbite::test::splitReply(begun.readFor(3000));
    EXPECT_EQ(reply.status, 200) << "a request begun before the stop is answered";
    EXPECT_EQ(reply.header("connection"), "close");
    for (auto& c : clients) c.join();
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 3000 && (ended = waitpid(child.pid, &status, WNOHANG)) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - term).count();
    ASSERT_EQ(ended, child.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(seconds, 5.0) << "the documented bound";
    close(child.out);

    std::string error;
    auto store = ScoreStore::open(db, &error);
    ASSERT_TRUE(store) << error;
    const auto stored = namesInOrder(*store);
    std::set<std::string> all;
    for (const auto& set : answered) all.insert(set.begin(), set.end());
    std::size_t unanswered = 0, missing = 0;
    for (const auto& name : stored) unanswered += all.count(name) ? 0 : 1;
    const std::set<std::string> present(stored.begin(), stored.end());
    for (const auto& name : all) missing += present.count(name) ? 0 : 1;
    EXPECT_GT(all.size(), 20u) << db;
    EXPECT_EQ(unanswered, 0u) << "stored but never answered, in " << db;
    EXPECT_EQ(missing, 0u) << "answered 200 but not stored, in " << db;
  }
  fs::remove_all(dir);
}

// --import runs in one transaction: killed half way, it leaves the target empty, so it can
// simply be run again.
TEST(Executable, AKilledImportLeavesTheTargetEmptyAndCanRunAgain) {
  setLogQuiet(true);
  auto* pg = reefbite::test::TempPostgres::shared();
  ASSERT_TRUE(pg->ok()) << reefbite::test::TempPostgres::why();
  const fs::path dir = fs::temp_directory_path() / ("reefbite-import-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const auto makeSource = [&](const std::string& name, int rows) {
    const std::string path = (dir / name).string();
    std::string error;
    EXPECT_TRUE(ScoreStore::open(path, &error)) << error;  // the schema
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const std::string fill = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                             std::to_string(rows) +
                             ") INSERT INTO scores (name, score, device_name, resolution, created_at) "
                             "SELECT 'n' || x, x, 'd', '1x1', 1700000000 FROM c";
    EXPECT_EQ(sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
  };
  const std::string big = makeSource("big.db", 300000), small = makeSource("small.db", 3000);
  const std::string target = pg->createDatabase();

  Child killed = spawnServer({"--db", target, "--import", big, "--quiet"}, "", (dir / "err.txt").string());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  kill(killed.pid, SIGKILL);
  int status = 0;
  waitpid(killed.pid, &status, 0);
  close(killed.out);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the import finished before it could be killed";
  std::string error;
  EXPECT_EQ(ScoreStore::open(target, &error)->count(), 0) << "nothing of a killed import is kept";

  Child again = spawnServer({"--db", target, "--import", small, "--quiet"}, "", (dir / "err.txt").string());
  EXPECT_EQ(readLine(again.out).rfind("copied 3000 scores", 0), 0u);
  waitpid(again.pid, &status, 0);
  close(again.out);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ScoreStore::open(target, &error)->count(), 3000);
  fs::remove_all(dir);
}
