// Load on the score server from 50 concurrent clients over loopback: list reads, uploads and
// a mix of both. Each client is a keep-alive connection of its own; every request's latency
// is timed. Reported per benchmark: requests per second, p50 and p99 latency, errors.
//
//   build-*/tests/bench/bench_server_load
//
// The database is a real file (WAL) seeded with 20 000 scores over the past three weeks.
// The upload rate limit is off: every client shares 127.0.0.1.
//
// REEFBITE_BENCH_PORT=N aims the same load at a reefbite-server already running on
// 127.0.0.1 port N instead (give it "upload_per_minute": 0 for the upload runs).

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/log.h"
#include "server/lib/score_server.h"
#include "server/lib/score_store.h"

using namespace reefbite::server;
namespace fs = std::filesystem;

namespace {

constexpr int kClients = 50;
const char* const kLists[] = {"/api/brinovo/getscore2.php", "/api/brinovo/getscore3.php", "/api/brinovo/getscore.php"};

struct Fixture {
  fs::path dir;
  std::unique_ptr<ScoreServer> server;

  Fixture() {
    setLogQuiet(true);
    dir = fs::temp_directory_path() / ("reefbite-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string db = (dir / "scores.db").string();
    const std::int64_t now = systemNowMs() / 1000;
    {
      std::string error;
      auto store = ScoreStore::open(db, &error);
      if (!store) std::abort();
      for (int i = 0; i < 20000; ++i) {
        store->insert({"player " + std::to_string(i), (i * 7919) % 100000, "Pixel 7", "1080x2400",
                       now - (i % (21 * 24)) * 3600});
      }
    }
    ServerOptions options;
    options.dbPath = db;
    options.config.uploadPerMinute = 0;
    options.threads = 64;
    server = std::make_unique<ScoreServer>(std::move(options));
    std::string error;
    if (!server->start(&error)) std::abort();
  }
  ~Fixture() {
    server.reset();
    fs::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

struct Kind {
  std::vector<double> latenciesMs;
  std::atomic<long> errors{0};
};

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  return v[index];
}

// Runs kClients threads; client c sends `perClient` requests, an upload whenever
// isUpload(c, i) says so and a list read otherwise.
int targetPort() {
  if (const char* port = std::getenv("REEFBITE_BENCH_PORT"); port && *port) return std::atoi(port);
  return fixture().server->port();
}

template <typename IsUpload>
void runLoad(benchmark::State& state, int perClient, IsUpload isUpload) {
  const int port = targetPort();
  Kind reads, uploads;  // over every round
  double totalSeconds = 0;
  for (auto _ : state) {
    std::vector<std::vector<double>> readLat(kClients), upLat(kClients);
    std::atomic<bool> go{false};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);  // as libcurl, the game's HTTP client, does by default
        client.set_url_encode(false);
        while (!go) std::this_thread::yield();
        for (int i = 0; i < perClient; ++i) {
          const bool up = isUpload(c, i);
          const std::string target =
              up ? "/api/brinovo/sendscore.php?username=Bench+" + std::to_string(c) + "&score=" + std::to_string(i) +
                       "&devicename=Bench&resolution=800x480"
                 : kLists[(c + i) % 3];
          const auto start = std::chrono::steady_clock::now();
          const auto res = client.Get(target.c_str());
          const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
          if (!res || res->status != 200) ++(up ? uploads : reads).errors;
          (up ? upLat : readLat)[c].push_back(ms);
        }
      });
    }
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& t : clients) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
    for (int c = 0; c < kClients; ++c) {
      reads.latenciesMs.insert(reads.latenciesMs.end(), readLat[c].begin(), readLat[c].end());
      uploads.latenciesMs.insert(uploads.latenciesMs.end(), upLat[c].begin(), upLat[c].end());
    }
  }
  const auto report = [&](const char* name, Kind& kind) {
    if (kind.latenciesMs.empty()) return;
    const std::string n = name;
    state.counters[n + "_per_s"] = static_cast<double>(kind.latenciesMs.size()) / totalSeconds;
    state.counters[n + "_p50_ms"] = percentile(kind.latenciesMs, 0.50);
    state.counters[n + "_p99_ms"] = percentile(kind.latenciesMs, 0.99);
    state.counters[n + "_errors"] = static_cast<double>(kind.errors.load());
  };
  report("reads", reads);
  report("uploads", uploads);
}

void BM_ServerListReads(benchmark::State& state) {
  runLoad(state, 600, [](int, int) { return false; });
}

void BM_ServerUploads(benchmark::State& state) {
  runLoad(state, 100, [](int, int) { return true; });
}

// One request in ten an upload: every upload invalidates the cached lists, so reads here
// also pay for rebuilding them from SQLite.
void BM_ServerMixed(benchmark::State& state) {
  runLoad(state, 400, [](int c, int i) { return (c + i) % 10 == 0; });
}

}  // namespace

BENCHMARK(BM_ServerListReads)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerUploads)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMixed)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
