// SPDX-License-Identifier: GPL-3.0-or-later
// Load on the score server over loopback. Reported per benchmark: requests per second, p50
// and p99 latency, errors (and what else the case is about).
//
//   build-*/tests/bench/bench_server_load [--benchmark_filter=...]
//
//   Reads/Uploads/Mixed        50 keep-alive clients on SQLite (a real WAL file seeded with
//                              20 000 scores over three weeks)
//   *Postgres                  the same on a PostgreSQL server the benchmark starts (fsync on)
//   ListReadsVsCeiling         list reads against the same front end answering a fixed small
//                              body, one after the other in one run: the ratio is the goal
//   ReadsUnderCrowd            a normal client's reads while 200 slow-drip connections from one
//                              address and 500 idle ones from others are held open
//   NewConnectionPerRequest    200 clients, a new connection for each request
//   EndlessHeaders             8 connections sending header lines for 15 s: resident growth
//   Processes/N                N reefbite-server processes on one PostgreSQL, clients spread
//                              over them: reads and uploads a second
//
// The upload rate limit is off: every client shares 127.0.0.1.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../server/raw_socket.h"
#include "../server/temp_postgres.h"
#include "server/lib/http_front.h"
#include "server/lib/log.h"
#include "server/lib/score_server.h"
#include "server/lib/score_store.h"

using namespace reefbite::server;
using reefbite::test::RawSocket;
namespace fs = std::filesystem;

namespace {

// The number of client threads in benchLoad and in both halves of the ceiling case; the other
// cases pass runLoad a count of their own.
constexpr int kClients = 50;
// Callers index this with (c + i) % 3, so that divisor has to change together with the number of
// entries.
const char* const kLists[] = {"/api/brinovo/getscore2.php", "/api/brinovo/getscore3.php", "/api/brinovo/getscore.php"};

// Fills the store with scattered scores and times. 7919 shares no factor with 100000, so scores
// repeat only after 100 000 rows: row 1 gets 7919, row 13 gets 102947 % 100000 = 2947. Times step
// back an hour a row and wrap after 21 * 24 = 504, so row 505 is one hour old and the oldest rows
// are 503 hours old. The product is an int and stays in range up to about 271 000 rows.
void seed(ScoreStore& store, int rows) {
  const std::int64_t now = systemNowMs() / 1000;
  for (int i = 0; i < rows; ++i) {
    store.insert(
        {"player " + std::to_string(i), (i * 7919) % 100000, "Pixel 7", "1080x2400", now - (i % (21 * 24)) * 3600});
  }
}

std::unique_ptr<ScoreServer> startServer(const std::string& db, int threads = 16) {
  ServerOptions options;
  options.dbPath = db;
  options.config.uploadPerMinute = 0;
  options.threads = threads;
  auto server = std::make_unique<ScoreServer>(std::move(options));
  std::string error;
  // The fixtures that call this have no benchmark state to report through, so a server that can't
  // start ends the whole program.
  if (!server->start(&error)) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    std::abort();
  }
  return server;
}

// A seeded database file and a server on it, in a directory named after the process id so that two
// runs at the same time don't share files.
struct SqliteFixture {
  fs::path dir;
  std::unique_ptr<ScoreServer> server;
  SqliteFixture() {
    setLogQuiet(true);
    dir = fs::temp_directory_path() / ("reefbite-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string db = (dir / "scores.db").string();
    {
      // The inner scope lets go of the seeding store before the server opens the same file.
      std::string error;
      auto store = ScoreStore::open(db, &error);
      if (!store) std::abort();
      seed(*store, 20000);
    }
    server = startServer(db);
  }
  ~SqliteFixture() {
    // Members are destroyed only after this body has run, so without the reset the directory would
    // be deleted under a server that still has its database open.
    server.reset();
    fs::remove_all(dir);
  }
};

// Built on the first call, so a filtered run that needs no SQLite pays nothing for the seeding.
// The cases share the one server, and what an upload case writes is still there for the cases
// after it.
SqliteFixture& sqlite() {
  static SqliteFixture f;
  return f;
}

reefbite::test::TempPostgres& postgres() {
  auto* pg = reefbite::test::TempPostgres::shared(/*durable=*/true);
  // Without a PostgreSQL server the run stops here with the reason, so no Postgres case can report
  // figures.
  if (!pg->ok()) {
    std::fprintf(stderr, "bench: %s\n", reefbite::test::TempPostgres::why().c_str());
    std::abort();
  }
  return *pg;
}

// The PostgreSQL counterpart of SqliteFixture. The url is kept because BM_Processes points its own
// server processes at the same seeded database.
struct PostgresFixture {
  std::string url;
  std::unique_ptr<ScoreServer> server;
  PostgresFixture() {
    setLogQuiet(true);
    url = postgres().createDatabase();
    std::string error;
    auto store = ScoreStore::open(url, &error);
    if (!store) std::abort();
    seed(*store, 20000);
    // Let go by hand: the variable would otherwise live to the end of the constructor, next to the
    // server started on the following line.
    store.reset();
    server = startServer(url);
  }
};

PostgresFixture& pgFixture() {
  static PostgresFixture f;
  return f;
}

// Sorts the caller's samples in place and picks one of them, rounding the rank down without
// interpolating: for 100 samples and p = 0.99 the rank is 0.99 * 99 = 98.01, so v[98], the second
// largest. No samples give 0.
double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The outcome of one load or of several added together. Latencies are in milliseconds and seconds
// is the wall time of the load, so samples divided by seconds is the request rate. In runLoad a
// failed request leaves both a latency and an error.
struct Tally {
  std::vector<double> readMs, uploadMs;
  long readErrors = 0, uploadErrors = 0;
  double seconds = 0;
};

void report(benchmark::State& state, Tally& t, const std::string& prefix = "") {
  const auto one = [&](const std::string& name, std::vector<double>& ms, long errors) {
    // A kind without samples writes no counters at all, not even its errors. This keeps upload
    // counters out of read-only cases and lets BM_Processes report two tallies without one
    // overwriting the other.
    if (ms.empty()) return;
    state.counters[prefix + name + "_per_s"] = static_cast<double>(ms.size()) / t.seconds;
    state.counters[prefix + name + "_p50_ms"] = percentile(ms, 0.50);
    state.counters[prefix + name + "_p99_ms"] = percentile(ms, 0.99);
    state.counters[prefix + name + "_errors"] = static_cast<double>(errors);
  };
  one("reads", t.readMs, t.readErrors);
  one("uploads", t.uploadMs, t.uploadErrors);
}

// clients threads, each a keep-alive connection to ports[c % size] sending perClient
// requests; an upload where isUpload(c, i), a list read otherwise.
template <typename IsUpload>
Tally runLoad(const std::vector<int>& ports, int clients, int perClient, IsUpload isUpload,
              const char* readPath = nullptr, bool newConnectionEach = false) {
  // One vector per client, sized before the threads start: each thread appends only to its own, so
  // no lock is needed, and they are merged after the join.
  std::vector<std::vector<double>> readLat(static_cast<std::size_t>(clients)), upLat(static_cast<std::size_t>(clients));
  std::atomic<long> readErrors{0}, uploadErrors{0};
  // Threads spin on this until all have been created, which keeps their creation out of the
  // measured time.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    // c is captured by value because the loop goes on changing it; the rest can be references,
    // since the threads are joined before this function returns.
    threads.emplace_back([&, c] {
      const int port = ports[static_cast<std::size_t>(c) % ports.size()];
      auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
      const auto setUp = [](httplib::Client& cl) {
        cl.set_keep_alive(true);
        cl.set_tcp_nodelay(true);  // as libcurl, the game's HTTP client, does by default
        // The targets are already in encoded form, with a plus for the space in "Bench+3", and
        // have to go out as written.
        cl.set_url_encode(false);
        cl.set_connection_timeout(5);
      };
      setUp(*client);
      while (!go) std::this_thread::yield();
      for (int i = 0; i < perClient; ++i) {
        // isUpload is called from all client threads at once, so it must not change shared state
        // without synchronisation.
        const bool up = isUpload(c, i);
        const std::string target = up ? "/api/brinovo/sendscore.php?username=Bench+" + std::to_string(c) +
                                            "&score=" + std::to_string(i) + "&devicename=Bench&resolution=800x480"
                                      : (readPath ? readPath : kLists[(c + i) % 3]);
        if (newConnectionEach) {
          client = std::make_unique<httplib::Client>("127.0.0.1", port);
          setUp(*client);
          client->set_keep_alive(false);
        }
        // The connection is opened by the first request, so that one sample per client includes
        // the connect.
        const auto start = std::chrono::steady_clock::now();
        const auto res = client->Get(target);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // res is empty when no reply came, so it is tested before its status. The sample is kept
        // either way, so slow failures show in the percentiles.
        if (!res || res->status != 200) ++(up ? uploadErrors : readErrors);
        (up ? upLat : readLat)[static_cast<std::size_t>(c)].push_back(ms);
      }
    });
  }
  const auto start = std::chrono::steady_clock::now();
  go = true;
  for (auto& t : threads) t.join();
  Tally tally;
  // Taken after the last join, so the slowest client decides the length of the run and with it the
  // rate.
  tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int c = 0; c < clients; ++c) {
    tally.readMs.insert(tally.readMs.end(), readLat[static_cast<std::size_t>(c)].begin(),
                        readLat[static_cast<std::size_t>(c)].end());
    tally.uploadMs.insert(tally.uploadMs.end(), upLat[static_cast<std::size_t>(c)].begin(),
                          upLat[static_cast<std::size_t>(c)].end());
  }
  tally.readErrors = readErrors;
  tally.uploadErrors = uploadErrors;
  return tally;
}

// Runs the whole load once per iteration and pools the samples, so the percentiles cover all
// iterations together instead of averaging one figure from each. With 600 requests, 50 clients and
// 3 iterations that is 90 000 samples.
template <typename IsUpload>
void benchLoad(benchmark::State& state, int port, int perClient, IsUpload isUpload) {
  Tally all;
  for (auto _ : state) {
    Tally t = runLoad({port}, kClients, perClient, isUpload);
    state.SetIterationTime(t.seconds);
    all.seconds += t.seconds;
    all.readMs.insert(all.readMs.end(), t.readMs.begin(), t.readMs.end());
    all.uploadMs.insert(all.uploadMs.end(), t.uploadMs.begin(), t.uploadMs.end());
    all.readErrors += t.readErrors;
    all.uploadErrors += t.uploadErrors;
  }
  report(state, all);
}

void BM_ServerListReads(benchmark::State& state) {
  benchLoad(state, sqlite().server->port(), 600, [](int, int) { return false; });
}
void BM_ServerUploads(benchmark::State& state) {
  benchLoad(state, sqlite().server->port(), 100, [](int, int) { return true; });
}
// One request in ten an upload: each is merged into the kept lists.
void BM_ServerMixed(benchmark::State& state) {
  // The sum staggers the uploads: client 3 uploads at i = 7, 17, 27 and so on. At any given i, 5
  // of the 50 clients upload, and over 400 requests each client sends 40.
  benchLoad(state, sqlite().server->port(), 400, [](int c, int i) { return (c + i) % 10 == 0; });
}
void BM_ServerListReadsPostgres(benchmark::State& state) {
  benchLoad(state, pgFixture().server->port(), 600, [](int, int) { return false; });
}
void BM_ServerUploadsPostgres(benchmark::State& state) {
  benchLoad(state, pgFixture().server->port(), 100, [](int, int) { return true; });
}

// The front end's ceiling: the same HTTP layer, a fixed body of the size of a list reply,
// no handler work. Then the real list reads, in the same run.
void BM_ListReadsVsCeiling(benchmark::State& state) {
  // The handler holds this pointer and every reply refers to the same string, so it builds no body
  // per request.
  const auto body = std::make_shared<const std::string>(std::string(2600, 'x'));
  HttpLimits limits;
  HttpFront fixed(limits, [body](const HttpRequest&, HttpResponse& res) {
    res.status = 200;
    res.shared = body;
  });
  std::string error;
  // Port 0 lets the system choose a free one, which is why fixed.port() is read only after the
  // start.
  if (!fixed.start("127.0.0.1", 0, &error)) std::abort();
  Tally ceiling, reads;
  for (auto _ : state) {
    // Both loads run back to back in each iteration, so a change in the machine's pace tends to
    // touch both sides of the ratio. The handler ignores the path, so "/fixed" is only a label.
    Tally c = runLoad(
        {fixed.port()}, kClients, 600, [](int, int) { return false; }, "/fixed");
    Tally r = runLoad({sqlite().server->port()}, kClients, 600, [](int, int) { return false; });
    state.SetIterationTime(c.seconds + r.seconds);
    ceiling.seconds += c.seconds;
    reads.seconds += r.seconds;
    ceiling.readMs.insert(ceiling.readMs.end(), c.readMs.begin(), c.readMs.end());
    reads.readMs.insert(reads.readMs.end(), r.readMs.begin(), r.readMs.end());
    ceiling.readErrors += c.readErrors;
    reads.readErrors += r.readErrors;
  }
  // List reads per second over fixed replies per second: 90 000 reads in 3 s against 90 000 in 2 s
  // would be 30 000 / 45 000, about 0.67.
  const double ratio = (static_cast<double>(reads.readMs.size()) / reads.seconds) /
                       (static_cast<double>(ceiling.readMs.size()) / ceiling.seconds);
  // The prefixes keep the two sets apart; both tallies hold reads and would otherwise write the
  // same counter names.
  report(state, ceiling, "ceiling_");
  report(state, reads, "lists_");
  state.counters["ratio"] = ratio;
  fixed.stop(0);
}

void BM_ReadsUnderCrowd(benchmark::State& state) {
  const int port = sqlite().server->port();
  std::vector<RawSocket> crowd;
  for (int i = 0; i < 200; ++i) {  // slow drip, one address
    crowd.emplace_back(port, "127.0.0.2");
    // The first letter of a request line that never ends: the drip thread only ever adds more
    // letters.
    crowd.back().send("G");
  }
  // 25 source addresses with 20 connections each; i = 26 gives 127.0.1.2. These send nothing.
  for (int i = 0; i < 500; ++i) crowd.emplace_back(port, ("127.0.1." + std::to_string(1 + i % 25)).c_str());
  std::atomic<bool> dripping{true};
  // Uses the first 200 sockets without a lock, so crowd must be complete before this thread starts
  // and must stay unchanged until it is joined.
  std::thread drip([&] {
    while (dripping) {
      for (int i = 0; i < 200; ++i) crowd[static_cast<std::size_t>(i)].send("E");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  Tally all;
  for (auto _ : state) {
    Tally t = runLoad({port}, 1, 2000, [](int, int) { return false; });
    state.SetIterationTime(t.seconds);
    all.seconds += t.seconds;
    all.readMs.insert(all.readMs.end(), t.readMs.begin(), t.readMs.end());
    all.readErrors += t.readErrors;
  }
  dripping = false;
  // Has to come before the function returns: the thread uses crowd, and destroying a thread that
  // was not joined ends the program. The wait can last the rest of a half-second pause.
  drip.join();
  report(state, all);
}

// 200 players, each from an address of its own (127.0.x.y), a new connection per request.
void BM_NewConnectionPerRequest(benchmark::State& state) {
  const int port = sqlite().server->port();
  Tally all;
  for (auto _ : state) {
    std::vector<std::vector<double>> lat(200);
    std::atomic<long> errors{0}, connectFailures{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < 200; ++c) {
      threads.emplace_back([&, c] {
        const std::string from = "127.0." + std::to_string(10 + c / 200) + "." + std::to_string(1 + c % 200);
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 50; ++i) {
          // Started before the socket is made, so the connect counts towards the latency.
          const auto start = std::chrono::steady_clock::now();
          RawSocket s(port, from.c_str());
          // A failed connect adds no latency sample; it is counted apart and joins the errors
          // after the run.
          if (!s.connected()) {
            ++connectFailures;
            continue;
          }
          s.send(std::string("GET ") + kLists[(c + i) % 3] + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
          const std::string reply = s.readFor(5000);
          lat[static_cast<std::size_t>(c)].push_back(
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
          if (reefbite::test::statusOf(reply) != 200) ++errors;
        }
      });
    }
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    all.seconds += seconds;
    for (auto& l : lat) all.readMs.insert(all.readMs.end(), l.begin(), l.end());
    all.readErrors += errors + connectFailures;
    state.counters["connect_failures"] = static_cast<double>(connectFailures.load());
  }
  report(state, all);
}

// Resident memory of this process in kB, or -1 when the line can't be found. The benchmark's
// server runs in this same process, so its memory is included. stol skips the blanks after
// "VmRSS:" and stops at the unit.
long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void BM_EndlessHeaders(benchmark::State& state) {
  const int port = sqlite().server->port();
  long grownKb = 0, reconnects = 0;
  for (auto _ : state) {
    const long before = residentKb();
    std::atomic<long> opened{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::vector<std::thread> senders;
    // 8009 bytes with the name and line end. No blank line is ever sent, so the request head never
    // finishes.
    const std::string pad = "X-Pad: " + std::string(8000, 'p') + "\r\n";
    for (int c = 0; c < 8; ++c) {
      senders.emplace_back([&] {
        // When a send fails, the connection is given up and a new one opened until the time is
        // over, so a count above 8 means that connections were cut.
        while (std::chrono::steady_clock::now() < until) {
          RawSocket s(port, "127.0.0.9");
          ++opened;
          s.send("GET /api/brinovo/getscore.php HTTP/1.1\r\nHost: x\r\n");
          while (std::chrono::steady_clock::now() < until && s.send(pad)) {
          }
        }
      });
    }
    for (auto& t : senders) t.join();
    state.SetIterationTime(15);
    // Read after the senders have finished and closed their sockets, so this is what the process
    // still holds, not its peak.
    grownKb = residentKb() - before;
    reconnects = opened;
  }
  state.counters["rss_growth_mb"] = static_cast<double>(grownKb) / 1024.0;
  state.counters["connections"] = static_cast<double>(reconnects);
}

// N real reefbite-server processes on one PostgreSQL database.
struct Process {
  pid_t pid = -1;
  int port = -1;
};

// Starts a server on a port the system picks and learns the port through a pipe on the child's
// standard output. The read blocks until the first line is complete, so the port is known on
// return. The text after the last space is the port; no output at all leaves -1.
Process spawnServer(const std::string& db, const fs::path& config) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl(REEFBITE_SERVER_EXE, REEFBITE_SERVER_EXE, "--db", db.c_str(), "--port", "0", "--quiet", "--config",
          config.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl failed. _exit skips the exit handlers and static destructors copied
    // from the parent, which could otherwise delete the SQLite fixture's directory while the
    // parent uses it.
    _exit(127);
  }
  // The parent's copy of the write end must go before the read, or a child that dies silently
  // would never produce an end of file.
  close(out[1]);
  std::string line;
  char ch;
  while (read(out[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
  close(out[0]);
  Process p;
  p.pid = pid;
  p.port = line.empty() ? -1 : std::atoi(line.substr(line.rfind(' ') + 1).c_str());
  return p;
}

void BM_Processes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  static const std::string db = pgFixture().url;
  const fs::path config = fs::temp_directory_path() / ("reefbite-bench-" + std::to_string(getpid()) + ".json");
  // Every client shares 127.0.0.1, as players behind the load balancer share its address.
  std::ofstream(config) << R"({"upload_per_minute": 0, "max_connections_per_address": 100000})";
  std::vector<Process> processes;
  std::vector<int> ports;
  for (int i = 0; i < n; ++i) {
    processes.push_back(spawnServer(db, config));
    ports.push_back(processes.back().port);
  }
  Tally reads, uploads;
  for (auto _ : state) {
    // Clients are dealt out by c % n, so 4 processes get 25 clients each. Reads and uploads run
    // one after the other, each with its own time, so neither rate is diluted by the other.
    Tally r = runLoad(ports, 100, 400, [](int, int) { return false; });
    Tally u = runLoad(ports, 100, 60, [](int, int) { return true; });
    state.SetIterationTime(r.seconds + u.seconds);
    reads.seconds += r.seconds;
    uploads.seconds += u.seconds;
    reads.readMs.insert(reads.readMs.end(), r.readMs.begin(), r.readMs.end());
    uploads.uploadMs.insert(uploads.uploadMs.end(), u.uploadMs.begin(), u.uploadMs.end());
    reads.readErrors += r.readErrors;
    uploads.uploadErrors += u.uploadErrors;
  }
  report(state, reads);
  report(state, uploads);
  // All are signalled before any is waited for, so they shut down side by side; waitpid then
  // collects them, and the config file is removed only after that.
  for (const auto& p : processes) kill(p.pid, SIGTERM);
  for (const auto& p : processes) waitpid(p.pid, nullptr, 0);
  fs::remove(config);
}

}  // namespace

// Manual time makes the reported time the one given to SetIterationTime, leaving out thread
// creation and merging. The iteration count is fixed because one iteration is already a complete
// load.
BENCHMARK(BM_ServerListReads)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerUploads)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerMixed)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReadsVsCeiling)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadsUnderCrowd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewConnectionPerRequest)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerListReadsPostgres)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerUploadsPostgres)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Processes)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndlessHeaders)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
