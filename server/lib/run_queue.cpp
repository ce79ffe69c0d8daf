// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/run_queue.h"

#include <fcntl.h>
#include <grp.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>

#include <nlohmann/json.hpp>

#include "rules/daily_reef.h"
#include "server/lib/log.h"

namespace reefbite::server {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Caps how much of the replay's output verifyRecord keeps in memory; it goes on reading past this
// but drops the bytes.
constexpr std::size_t kMaxVerdictBytes = std::size_t{256} << 10;
constexpr uid_t kNobody = 65534;

// Gives 64 lowercase hex digits, the form isDigest accepts. RunQueue::accept uses it on the raw
// record bytes to spot the same upload sent twice.
std::string sha256Hex(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out, &n, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < n; ++i) {
    // The high half of the byte goes first, so 0xAF becomes "af".
    hex.push_back(kHex[out[i] >> 4]);
    hex.push_back(kHex[out[i] & 15]);
  }
  return hex;
}

// Uppercase hex fails too. Callers build file names out of strings that pass, so this check also
// keeps slashes and dots out of those paths.
bool isDigest(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Written whole or not at all: a temporary file, flushed to the disk, renamed into place,
// and the folder flushed so the name is there too.
bool writeDurable(const fs::path& path, const std::string& bytes) {
  // The temporary file sits in the same folder as the target, so the rename stays within one
  // filesystem and replaces the name in one step.
  const fs::path tmp = path.string() + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  // write() may take only part of the bytes, so the loop carries on from what is done. An
  // interrupted call is tried again; any other error, or a write of nothing, ends the loop short
  // and fails the check below.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // The contents have to reach the disk before the rename, or a crash could leave the final name
  // on a file that is empty or cut short.
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// Checks the size before allocating, so an oversized file costs no memory. A missing file, one
// over max bytes and a short read all give nullopt.
std::optional<std::string> readFile(const fs::path& path, std::size_t max) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size > max) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
  return bytes;
}

// Builds the JSON line that heads a run file, with the keys readRunFile insists on. "daily" is
// written only for a run of the day's reef, and its absence is how dayOf tells the two kinds
// apart.
json metaOf(const ScoreEntry& e, const std::string& address, const std::string& sha, const std::string& day = {}) {
  json meta = {{"name", e.name},
               {"score", e.score},
               {"device_name", e.deviceName},
               {"resolution", e.resolution},
               {"created_at", e.createdAt},
               {"address", address},
               {"sha", sha}};
  if (!day.empty()) meta["daily"] = day;
  return meta;
}

// The date a run file's run of the day's reef is for; "" for any other run.
std::string dayOf(const json& meta) {
  const auto it = meta.find("daily");
  return it != meta.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A run file: its JSON line and the record after it.
struct RunFile {
  json meta;
  std::string record;
};

// Reads a run file back and checks the type of each field, so that callers can use get<>() on them
// without an exception. Anything malformed gives nullopt.
std::optional<RunFile> readRunFile(const fs::path& path, std::size_t maxRecord) {
  // The extra 4096 bytes leave room for the JSON line in front of a record of the full permitted
  // size.
  auto bytes = readFile(path, maxRecord + 4096);
  if (!bytes) return std::nullopt;
  // dump() escapes newlines inside strings, so the first raw newline ends the JSON line. The
  // record after it is binary and may hold newlines of its own.
  const auto nl = bytes->find('\n');
  if (nl == std::string::npos) return std::nullopt;
  RunFile f;
  // With exceptions turned off, bad JSON gives a discarded value, which fails the is_object() test
  // below.
  f.meta = json::parse(bytes->substr(0, nl), nullptr, false);
  // On a non-const object, operator[] adds a null for a missing key, and null fails the type test,
  // so a missing field and one of the wrong type are turned down alike.
  if (!f.meta.is_object() || !f.meta["name"].is_string() || !f.meta["score"].is_number_integer() ||
      !f.meta["device_name"].is_string() || !f.meta["resolution"].is_string() ||
      !f.meta["created_at"].is_number_integer() || !f.meta["address"].is_string() || !f.meta["sha"].is_string())
    return std::nullopt;
  // A date that does not parse is turned down here, so a non-empty dayOf() on a file that was read
  // is a valid date.
  if (f.meta.contains("daily") &&
      (!f.meta["daily"].is_string() || !::reefbite::daily::parseDate(f.meta["daily"].get<std::string>())))
    return std::nullopt;
  f.record = bytes->substr(nl + 1);
  return f;
}

// Expects meta that readRunFile has checked: on a const object, operator[] with a missing key is
// undefined behaviour.
ScoreEntry entryOf(const json& meta) {
  ScoreEntry e;
  e.name = meta["name"].get<std::string>();
  e.score = meta["score"].get<std::int64_t>();
  e.deviceName = meta["device_name"].get<std::string>();
  e.resolution = meta["resolution"].get<std::string>();
  e.createdAt = meta["created_at"].get<std::int64_t>();
  return e;
}

// Uses the steady clock, so a change of the system time neither stretches nor cuts a replay's
// deadline.
std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Wall time a replay may take, growing with the length of play at 30 ticks a second. 3600 ticks
// are 2 minutes, so the budget is the base plus twice the per-minute share, capped at budgetMaxMs.
// The minimum is taken as a double, before the cast, so a huge tick count cannot overflow the int.
int budgetMs(const RunSettings& s, std::uint32_t ticks) {
  const double minutes = ticks / (30.0 * 60.0);
  const double ms = s.budgetBaseMs + minutes * s.budgetMsPerMinute;
  return static_cast<int>(std::min<double>(ms, s.budgetMaxMs));
}

}  // namespace

// Works out where runs are kept and which program replays them. nullopt means no folder was
// configured and none can be derived from the database.
std::optional<RunSettings> runSettingsFor(const ServerConfig& config, const std::string& db) {
  RunSettings s;
  s.dir = config.runsDir;
  if (s.dir.empty()) {
    // A database in memory or on a Postgres server has no file to put a folder beside. For a file,
    // "scores.db" gives "scores.db.runs".
    if (db == ":memory:" || ScoreStore::isPostgresUrl(db)) return std::nullopt;
    s.dir = db + ".runs";
  }
  s.verifier = config.verifier;
  // With no verifier configured, the first executable "reefbite" on PATH is taken. If none is
  // found the setting stays empty and the caller still gets its settings.
  if (s.verifier.empty()) {
    std::vector<std::string> places;
    if (const char* path = std::getenv("PATH")) {
      std::string_view rest = path;
      while (!rest.empty()) {
        const auto colon = rest.find(':');
        places.emplace_back(rest.substr(0, colon));
        // After the last entry there is no colon, so rest becomes empty and the loop ends.
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
      }
    }
    // Added last, so a match on PATH wins over this folder.
    places.emplace_back("/usr/games");
    for (const auto& p : places) {
      const std::string candidate = (fs::path(p) / "reefbite").string();
      // An empty PATH entry, as in "/usr/bin::/bin", would make a path relative to the current
      // folder, so it is skipped.
      if (!p.empty() && ::access(candidate.c_str(), X_OK) == 0) {
        s.verifier = candidate;
        break;
      }
    }
  }
  s.workers = config.verifyWorkers;
  s.maxQueued = config.maxQueuedRuns;
  s.maxRecordBytes = config.maxRecordBytes;
  s.budgetBaseMs = config.verifyBudgetBaseMs;
  s.budgetMsPerMinute = config.verifyBudgetMsPerMinute;
  s.budgetMaxMs = config.verifyBudgetMaxMs;
  s.memoryMb = config.verifyMemoryMb;
  return s;
}

// Reads the tick count from the record's header: five fixed bytes, then four bytes with the lowest
// first. Bytes 2C 01 00 00 give 300 ticks, or ten seconds of play. Fewer than 9 bytes or another
// start gives nullopt. The count is the uploader's own claim and is used for the time budget and
// for scheduling.
std::optional<std::uint32_t> recordTicks(std::string_view record) {
  if (record.size() < 9 || record.substr(0, 5) != std::string_view("RBRC\x02", 5)) return std::nullopt;
  std::uint32_t ticks = 0;
  for (int i = 0; i < 4; ++i) ticks |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[5 + i])) << (8 * i);
  return ticks;
}

// Replays a record in a sandboxed child process and reads the verdict from its standard output. ok
// is set only at the very end, after the replay called the run consistent, exited with 0, gave a
// digest and reached the claimed score. retry marks failures to run the replay at all, for which
// RunQueue::finish keeps the run queued. The call blocks its thread until the child has ended.
RunVerdict verifyRecord(const RunSettings& settings, const std::string& record, std::int64_t claimedScore,
                        const std::atomic<bool>* cancel) {
  RunVerdict v;
  const auto ticks = recordTicks(record);
  if (!ticks) {
    v.reason = "not a run record";
    return v;
  }
  // The budget comes from the record's own tick count, so a short run cannot hold a worker for as
  // long as a whole game may.
  const int budget = budgetMs(settings, *ticks);
  std::error_code ec;
  fs::create_directories(fs::path(settings.dir) / "scratch", ec);
  // mkdtemp replaces the six X's in place, so tmpl holds the real folder name afterwards. Each
  // replay gets a folder of its own, so workers do not meet in one.
  std::string tmpl = (fs::path(settings.dir) / "scratch" / "v-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    v.reason = "no scratch folder";
    v.retry = true;
    return v;
  }
  const fs::path scratch = tmpl;
  const fs::path recordPath = scratch / "record.bin";
  if (!writeDurable(recordPath, record)) {
    fs::remove_all(scratch, ec);
    v.reason = "cannot write the record";
    return v;
  }
  const bool root = ::geteuid() == 0;
  if (root) {
    // The replay runs as nobody: it may read its record and write its folder, nothing of ours.
    if (::chown(scratch.c_str(), kNobody, kNobody) != 0 || ::chown(recordPath.c_str(), kNobody, kNobody) != 0) {
      fs::remove_all(scratch, ec);
      v.reason = "cannot hand the scratch folder over";
      return v;
    }
  }

  // Everything the child needs is made before the fork: after it, only system calls.
  std::vector<std::string> args = {settings.verifier, "--verify", recordPath.string()};
  // The whole environment of the child: nothing of the server's own is passed on. The home and
  // config folders point into the scratch folder, and SDL's dummy drivers let the program run
  // without a screen or sound device.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "HOME=" + scratch.string(),
                                  "TMPDIR=" + scratch.string(),
                                  "XDG_CONFIG_HOME=" + scratch.string(),
                                  "XDG_DATA_HOME=" + scratch.string(),
                                  "SDL_VIDEODRIVER=dummy",
                                  "SDL_AUDIODRIVER=dummy"};
  // These are pointers into the strings of args and env, so neither vector may change between here
  // and the execve.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Rounded up to whole seconds: a budget of 2500 ms gives 3. The CPU limit backs up the
  // wall-clock deadline the parent keeps.
  const rlim_t cpuSeconds = static_cast<rlim_t>(budget / 1000 + 1);
  // Megabytes to bytes: 512 becomes 536870912. Zero means that no memory limit is set.
  const rlim_t memory = static_cast<rlim_t>(settings.memoryMb) << 20;

  // The child writes to out[1] as its standard output. The parent has to close its own copy of
  // that end after the fork, or read() would never see the end of the output.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    fs::remove_all(scratch, ec);
    v.reason = "no pipe";
    v.retry = true;
    return v;
  }
  // Only the forking thread exists in the child, and a lock held by another thread at that moment
  // stays locked there. An allocation or a log line before the execve could therefore hang.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(out[1], 1);
    ::dup2(devnull, 2);
    // Runs after the dup2 calls, so the copies on 0, 1 and 2 stay while the server's sockets and
    // files in this range are closed.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // No network: a namespace of its own with nothing in it but a loopback that is down.
    if (root) {
      // The network namespace is made while the process is still root, since it needs a privilege
      // that setuid gives up.
      if (::unshare(CLONE_NEWNET) != 0) ::_exit(125);
      // Groups go first and the user last: after setuid the process could no longer change its
      // groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    } else if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      ::_exit(124);  // not allowed here: refused rather than replayed with the network
    }
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // Passing the soft CPU limit raises SIGXCPU, and the hard one a second later brings SIGKILL;
    // the parent reads either signal as out of CPU time.
    const struct rlimit cpu = {cpuSeconds, cpuSeconds + 1}, as = {memory, memory}, files = {64, 64},
                        fsize = {64 << 20, 64 << 20}, core = {0, 0};
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (memory > 0) ::setrlimit(RLIMIT_AS, &as);
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::setrlimit(RLIMIT_FSIZE, &fsize);
    ::setrlimit(RLIMIT_CORE, &core);
    // The exit codes 124, 125 and 127 tell the parent that the replay never began, and the parent
    // turns them into a retry.
    if (::chdir(scratch.c_str()) != 0) ::_exit(125);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // Checked after the parent has closed its write end, so only the read end and the scratch folder
  // are left to clear up.
  if (pid < 0) {
    ::close(out[0]);
    fs::remove_all(scratch, ec);
    v.reason = "cannot start the replay";
    v.retry = true;
    return v;
  }
  std::string text;
  bool overBudget = false, cancelled = false;
  // The deadline covers the whole replay. Output that keeps coming does not extend it, because
  // each round works out the time left afresh.
  const std::int64_t deadline = steadyMs() + budget;
  for (;;) {
    const std::int64_t left = deadline - steadyMs();
    if (left <= 0) {
      overBudget = true;
      break;
    }
    if (cancel != nullptr && cancel->load()) {
      cancelled = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // Waits at most 100 ms at a time, so a cancel is noticed soon even when the replay prints
    // nothing.
    const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 100)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that no process holds the write end any more, which is the normal way out of the
    // loop.
    if (n <= 0) break;
    // Past the cap the bytes are still read but dropped; if reading stopped, the child would block
    // on a full pipe until its deadline.
    if (text.size() < kMaxVerdictBytes)
      text.append(buf, static_cast<std::size_t>(std::min<ssize_t>(n, kMaxVerdictBytes - text.size())));
  }
  ::close(out[0]);
  // The minus sign addresses the process group the child made for itself with setpgid, so
  // processes it started go with it.
  if (overBudget || cancelled) ::kill(-pid, SIGKILL);
  int status = 0;
  // The child has to be reaped whichever way the loop ended, or it would stay behind as a zombie.
  // A signal to this thread only restarts the wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Comes after waitpid so that status shows how the replay ended by itself. Killing first could
  // turn a normal exit into a SIGKILL, which is read below as out of CPU time.
  if (!overBudget && !cancelled) ::kill(-pid, SIGKILL);  // anything it left behind
  fs::remove_all(scratch, ec);
  // Tested before the exit status, since the SIGKILL sent above would otherwise pass for a replay
  // out of CPU time. A stopping server says nothing about the run, hence the retry.
  if (cancelled) {
    v.reason = "the server is stopping";
    v.retry = true;
    return v;
  }
  if (overBudget) {
    v.reason = "the replay ran past its budget of " + std::to_string(budget) + " ms";
    v.overBudget = true;
    return v;
  }
  if (WIFSIGNALED(status)) {
    v.reason = WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL
                   ? "the replay ran out of CPU time"
                   : "the replay died of signal " + std::to_string(WTERMSIG(status));
    return v;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 124 || code == 125 || code == 127) {
    v.reason = code == 127 ? "the verifier cannot be run" : "the replay's sandbox could not be set up";
    v.retry = true;
    return v;
  }
  // The verdict is the last line; the lines before it, one per run, say where each began.
  std::string last;
  // Holds back one line at a time: a line goes into starts only once another non-empty line
  // follows it. Three lines give two starts and a verdict; a single line gives a verdict and no
  // starts.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (!last.empty()) {
      const json run = json::parse(last, nullptr, false);
      RunStart start;
      if (run.is_object() && run.contains("start") && run["start"].is_object() && run.contains("level") &&
          run["level"].is_number_integer()) {
        const json& st = run["start"];
        start.level = run["level"].get<int>();
        // Fields that are missing or of the wrong type leave the RunStart value as it was made,
        // and dailyFault then compares that value with the day's.
        if (st.contains("seed") && st["seed"].is_number_unsigned()) start.seed = st["seed"].get<std::uint64_t>();
        if (st.contains("lives") && st["lives"].is_number_integer()) start.lives = st["lives"].get<std::int64_t>();
        if (st.contains("totalscore") && st["totalscore"].is_number_integer())
          start.totalscore = st["totalscore"].get<std::int64_t>();
        if (st.contains("dx") && st["dx"].is_number()) start.dx = st["dx"].get<double>();
        if (st.contains("dy") && st["dy"].is_number()) start.dy = st["dy"].get<double>();
      }
      v.starts.push_back(start);  // a line it cannot read counts as a run from nowhere
    }
    last = line;
  }
  // Empty output or a line cut off at the cap does not parse, and ends here as no verdict.
  const json verdict = json::parse(last, nullptr, false);
  if (!verdict.is_object() || !verdict.contains("consistent") || !verdict["consistent"].is_boolean()) {
    v.reason = "the replay gave no verdict";
    return v;
  }
  if (verdict.contains("digest") && verdict["digest"].is_string() && isDigest(verdict["digest"].get<std::string>()))
    v.digest = verdict["digest"].get<std::string>();
  if (verdict.contains("totalscore") && verdict["totalscore"].is_number_integer())
    v.score = verdict["totalscore"].get<std::int64_t>();
  // Looked at before the exit code, so a run found inconsistent is refused with the replay's own
  // reason and not with the vaguer "ended badly". That reason is cut to 200 bytes.
  if (!verdict["consistent"].get<bool>()) {
    v.reason = verdict.contains("reason") && verdict["reason"].is_string()
                   ? verdict["reason"].get<std::string>().substr(0, 200)
                   : "inconsistent";
    return v;
  }
  // The digest is what RunQueue::finish tells plays apart by and names the kept file after, so a
  // run without one cannot pass.
  if (code != 0 || v.digest.empty()) {
    v.reason = "the replay ended badly";
    return v;
  }
  if (v.score != claimedScore) {
    v.reason = "the replay gives " + std::to_string(v.score) + ", not " + std::to_string(claimedScore);
    return v;
  }
  v.ok = true;
  return v;
}

// Returns "" when each run in the record starts exactly as the day's reef does, else the first
// difference found. The replay shows that the play is consistent; this shows that it was played on
// the right reef. Runs are numbered from 1 in the message.
std::string dailyFault(const RunVerdict& verdict, const std::string& day) {
  namespace daily = ::reefbite::daily;
  const auto date = daily::parseDate(day);
  if (!date) return "no date";
  const auto reef = daily::reefOf(*date);
  if (verdict.starts.empty()) return "no run of the day's reef";
  for (std::size_t i = 0; i < verdict.starts.size(); ++i) {
    const RunStart& s = verdict.starts[i];
    const std::string run = "run " + std::to_string(i + 1);
    if (s.level != reef.level || s.seed != reef.seed) return run + " is not the reef of " + day;
    if (s.lives != daily::kStartLives || s.totalscore != daily::kStartScore)
      return run + " does not start from the level's start";
    // An exact comparison of floating-point numbers: the slightest difference in a scale factor
    // refuses the run.
    if (s.dx != daily::kScaleX || s.dy != daily::kScaleY) return run + " does not play at the day's scale factors";
  }
  return "";
}

RunQueue::RunQueue(RunSettings settings, Lister lister, Ranker ranker, Metrics* metrics, DailyLister dailyLister)
    : settings_(std::move(settings)),
      lister_(std::move(lister)),
      ranker_(std::move(ranker)),
      metrics_(metrics),
      dailyLister_(std::move(dailyLister)) {}

RunQueue::~RunQueue() { stop(); }

// Rebuilds the queue and the sets of known plays from the folders, so runs accepted before a
// restart are still verified. It changes the shared maps without taking mutex_, so it has to
// finish before workers start or uploads arrive.
bool RunQueue::open(std::string* error) {
  const fs::path dir = settings_.dir;
  std::error_code ec;
  for (const char* sub : {"queue", "listed", "scratch"}) fs::create_directories(dir / sub, ec);
  if (ec || !fs::is_directory(dir / "queue")) {
    if (error) *error = "cannot make the runs folder " + dir.string();
    return false;
  }
  // Replays a crash cut short leave their folders behind.
  for (const auto& e : fs::directory_iterator(dir / "scratch", ec)) fs::remove_all(e.path(), ec);
  for (const auto& e : fs::directory_iterator(dir / "listed", ec)) {
    const std::string stem = e.path().stem().string();
    // Passes over files with another ending, such as a ".tmp" that an interrupted write left
    // behind.
    if (e.path().extension() != ".run" || !isDigest(stem)) continue;
    // The file name alone gives the digest, so the play counts as listed even when the file's
    // contents cannot be read.
    digests_.insert(stem);
    if (auto f = readRunFile(e.path(), settings_.maxRecordBytes)) shas_.insert(f->meta["sha"].get<std::string>());
  }
  for (const auto& e : fs::directory_iterator(dir / "queue", ec)) {
    if (e.path().extension() != ".run") continue;
    const std::string stem = e.path().stem().string();
    // At most 19 digits: the largest such number, 9999999999999999999, still fits 64 bits, so
    // stoull below cannot throw.
    if (stem.empty() || stem.size() > 19 || stem.find_first_not_of("0123456789") != std::string::npos) continue;
    auto f = readRunFile(e.path(), settings_.maxRecordBytes);
    if (!f) {
      logLine(LogLevel::warning, "runs: " + e.path().string() + " cannot be read; left as it is");
      continue;
    }
    Item item{std::stoull(stem),
              f->meta["address"].get<std::string>(),
              f->meta["score"].get<std::int64_t>(),
              f->meta["sha"].get<std::string>(),
              !dayOf(f->meta).empty(),
              recordTicks(f->record).value_or(0)};
    // Numbering goes on above the highest waiting run, so a new upload cannot overwrite a queued
    // file. After 7 and 12 the next is 13.
    nextSeq_ = std::max(nextSeq_, item.seq + 1);
    shas_.insert(item.sha);
    items_[item.seq] = item;
  }
  if (!items_.empty()) logLine(LogLevel::info, "runs: " + std::to_string(items_.size()) + " waiting to be verified");
  if (metrics_) metrics_->runsQueued = static_cast<long>(items_.size());
  return true;
}

// Starts at least one worker, even when the setting is zero or negative.
void RunQueue::start() {
  for (int i = 0; i < std::max(1, settings_.workers); ++i) workers_.emplace_back([this] { work(); });
}

// Ends the workers and waits for them. Runs not finished keep their files in the queue folder,
// where open() finds them at the next start. The thread list is emptied, so the call from the
// destructor after an earlier stop() has nothing left to join.
void RunQueue::stop() {
  {
    // Set under the lock so that a worker between testing its condition and going to sleep cannot
    // miss the wake-up below.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Read by the loop in verifyRecord, which kills a replay in progress; without it the joins below
  // could wait out a whole budget.
  cancel_ = true;
  wake_.notify_all();
  for (auto& t : workers_) t.join();
  workers_.clear();
}

std::size_t RunQueue::queued() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

// Stores an upload and queues it in three steps: reserve the number and hash under the lock, write
// the file without it, then publish the item under it again. Flushing to disk is slow and would
// otherwise hold up workers and other uploads. The run is on disk before the caller is told it is
// queued.
RunQueue::Accepted RunQueue::accept(const ScoreEntry& entry, const std::string& address, const std::string& record,
                                    const std::string& day) {
  const std::string sha = sha256Hex(record);
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mutex_);
    if (shas_.count(sha)) return Accepted::duplicate;
    // With a cap of 100, uploads 101 to 200 are taken only from newcomers, and at 200 waiting runs
    // nobody gets in.
    if (items_.size() >= settings_.maxQueued) {
      // Full, most likely of a flood: an address with nothing waiting and nothing refused
      // still gets its run in (up to twice the cap in all), so a player is not locked out
      // by runs that others keep queued.
      const bool newcomer =
          items_.size() < 2 * settings_.maxQueued && !refusedFrom_.count(address) &&
          std::none_of(items_.begin(), items_.end(), [&](const auto& kv) { return kv.second.address == address; });
      if (!newcomer) return Accepted::full;
    }
    seq = nextSeq_++;
    // Reserved before the write, so a second upload of the same bytes arriving meanwhile is a
    // duplicate.
    shas_.insert(sha);
  }
  const fs::path path = fs::path(settings_.dir) / "queue" / (std::to_string(seq) + ".run");
  if (!writeDurable(path, metaOf(entry, address, sha, day).dump() + "\n" + record)) {
    std::lock_guard lock(mutex_);
    // Gives the hash back, or a later attempt to upload this run would be called a duplicate
    // though nothing was kept.
    shas_.erase(sha);
    logLimited(LogLevel::error, "run queue writes failing", "runs: cannot write " + path.string());
    return Accepted::failed;
  }
  {
    std::lock_guard lock(mutex_);
    // Only now can pick() see the run, when its file is complete. A record whose header cannot be
    // read counts as 0 ticks, hence short; verifyRecord turns it down without starting a replay.
    items_[seq] = Item{seq, address, entry.score, sha, !day.empty(), recordTicks(record).value_or(0)};
    if (metrics_) metrics_->runsQueued = static_cast<long>(items_.size());
  }
  wake_.notify_one();
  return Accepted::queued;
}

// Appends a score that comes without a record as one JSON line, with an empty hash. True means
// that the whole line was written and flushed. The lock keeps threads of this server from writing
// at the same time.
bool RunQueue::keepUnverified(const ScoreEntry& entry, const std::string& address) {
  std::lock_guard lock(mutex_);
  const fs::path path = fs::path(settings_.dir) / "unverified.log";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string line = metaOf(entry, address, "").dump() + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fdatasync(fd) == 0;
  ::close(fd);
  return ok;
}

// Chooses the next run and marks it as taken. Returns false when nothing is waiting or the
// long-run rule holds back what is.
bool RunQueue::pick(Item& out) {
  // Under mutex_. Runs that would enter a board first, then the address served longest
  // ago, then the oldest. Long runs (a whole game, or a forgery made as long as a record
  // may be) never take the last worker: it stays for short ones, so a flood of records
  // that each run to their budget cannot hold back a level's run for that long.
  const int workers = std::max(1, settings_.workers);
  int longBusy = 0;
  for (const auto seq : busy_) {
    const auto it = items_.find(seq);
    if (it != items_.end() && it->second.ticks > kLongRunTicks) ++longBusy;
  }
  // With 3 workers, a long run may start while fewer than 2 others are busy with long ones. A
  // single worker has to take everything.
  const bool longAllowed = workers == 1 || longBusy < workers - 1;
  // Among those, an address none of whose runs was refused before one that sent a
  // forgery, and one with fewer runs waiting before one with more: a crowd of addresses
  // that each queued several runs is not a queue every newcomer waits behind.
  std::map<std::string, std::size_t> waiting;
  // Runs being replayed count as well, since they stay in items_ until they are finished.
  for (const auto& [seq, item] : items_) ++waiting[item.address];
  const Item* best = nullptr;
  using Key = std::tuple<int, int, std::size_t, std::uint64_t, std::uint64_t>;
  Key bestKey{};
  for (const auto& [seq, item] : items_) {
    if (busy_.count(seq)) continue;
    if (item.ticks > kLongRunTicks && !longAllowed) continue;
    const auto served = servedAt_.find(item.address);
    // A day's board is short-lived: its runs go first too.
    const bool enters = item.daily || (ranker_ && ranker_(item.score));
    // Tuples compare from left to right and the smallest wins, so a later field matters only when
    // the earlier ones are equal. (0, 0, 1, 7, 42) beats (0, 0, 3, 0, 5): one run waiting comes
    // before three, whatever the turns and ages. An address with no recorded turn has 0 there.
    const Key key{enters ? 0 : 1, refusedFrom_.count(item.address) ? 1 : 0, waiting[item.address],
                  served == servedAt_.end() ? 0 : served->second, seq};
    if (!best || key < bestKey) {
      best = &item;
      bestKey = key;
    }
  }
  if (!best) return false;
  out = *best;
  // Marked under the same lock that chose it, so no other worker can take this run.
  busy_.insert(out.seq);
  servedAt_[out.address] = ++turn_;
  if (servedAt_.size() > 100000) servedAt_.clear();  // a bound on what a flood of addresses leaves
  return true;
}

void RunQueue::noteRefused(const std::string& address) {
  std::lock_guard lock(mutex_);
  // Clearing forgets who was refused, so those addresses count as clean again in pick() and
  // accept().
  if (refusedFrom_.size() >= 100000) refusedFrom_.clear();  // bounded, whatever a flood of addresses sends
  ++refusedFrom_[address];
}

void RunQueue::work() {
  for (;;) {
    Item item;
    {
      std::unique_lock lock(mutex_);
      // The condition does the choosing: when pick() returns true, item is filled in and already
      // marked busy. A worker with no eligible run sleeps here until it is notified.
      wake_.wait(lock, [&] { return stopping_ || pick(item); });
      if (stopping_) {
        busy_.erase(item.seq);
        return;
      }
    }
    finish(item);
  }
}

// Takes a picked run to its end: listed, refused, dropped, or left queued for another try. Each
// way out has to clear the run from busy_, since pick() passes over anything still in there.
void RunQueue::finish(const Item& item) {
  const fs::path path = fs::path(settings_.dir) / "queue" / (std::to_string(item.seq) + ".run");
  auto file = readRunFile(path, settings_.maxRecordBytes);
  // Takes the run out of the queue, file first. keepSha says whether the same bytes stay known as
  // a duplicate. It locks mutex_ itself, so it must not be called with the lock held.
  auto done = [&](bool keepSha) {
    std::error_code ec;
    fs::remove(path, ec);
    std::lock_guard lock(mutex_);
    items_.erase(item.seq);
    busy_.erase(item.seq);
    if (!keepSha) shas_.erase(item.sha);
    if (metrics_) metrics_->runsQueued = static_cast<long>(items_.size());
  };
  // With nothing verified there is nothing to hold against these bytes, so their hash is released
  // and the player may upload them again.
  if (!file) {
    logLine(LogLevel::warning, "runs: run " + std::to_string(item.seq) + " cannot be read; dropped");
    return done(false);
  }
  ScoreEntry entry = entryOf(file->meta);
  const RunVerdict verdict = verifyRecord(settings_, file->record, entry.score, &cancel_);
  const std::string who = "run " + std::to_string(item.seq) + " (" + std::to_string(entry.score) + " for \"" +
                          entry.name + "\" from " + item.address + ")";
  if (verdict.retry) {
    std::unique_lock lock(mutex_);
    if (!stopping_) {
      // Our fault, not the run's: it waits, and the operator hears of it.
      logLimited(LogLevel::error, "replays that cannot run", who + " waits: " + verdict.reason);
      // Slows the retries down while the cause lasts. The wait releases the lock, and the run
      // stays in busy_ meanwhile so that no other worker takes it; stop() cuts the wait short.
      wake_.wait_for(lock, std::chrono::seconds(5), [&] { return stopping_; });
    }
    busy_.erase(item.seq);
    wake_.notify_one();
    return;
  }
  if (!verdict.ok) {
    noteRefused(item.address);
    logLimited(LogLevel::info, "runs refused", who + " refused: " + verdict.reason);
    if (metrics_) {
      ++metrics_->runsRefused;
      if (verdict.overBudget || verdict.reason == "the replay ran out of CPU time") ++metrics_->runsOverBudget;
    }
    return done(true);  // the same bytes stay refused
  }
  {
    // The digest is taken before the run is listed, so two workers replaying the same play
    // in other bytes at once cannot both list it.
    std::lock_guard lock(mutex_);
    // insert() reports false in second when the digest was there already. shas_ compares uploaded
    // bytes and digests_ the play itself, so this catches a play wrapped in different bytes.
    if (!digests_.insert(verdict.digest).second) {
      logLimited(LogLevel::info, "runs refused", who + " refused: the same play is listed already");
      if (metrics_) {
        ++metrics_->runsRefused;
        // One less, because this run is taken out of items_ just below.
        metrics_->runsQueued = static_cast<long>(items_.size() - 1);
      }
      items_.erase(item.seq);
      busy_.erase(item.seq);
      std::error_code ec;
      fs::remove(path, ec);
      return;
    }
  }
  // Gives the digest back when the run is not listed after all. After a store failure this is
  // essential: the next try would otherwise meet its own digest and be refused as a duplicate. It
  // locks mutex_ itself.
  const auto releaseDigest = [&] {
    std::lock_guard lock(mutex_);
    digests_.erase(verdict.digest);
  };
  const std::string day = dayOf(file->meta);
  if (!day.empty()) {
    if (const std::string fault = dailyFault(verdict, day); !fault.empty()) {
      noteRefused(item.address);
      logLimited(LogLevel::info, "runs refused", who + " refused: " + fault);
      if (metrics_) ++metrics_->runsRefused;
      releaseDigest();
      return done(true);
    }
  }
  bool fresh = true;
  // False from the lister means that the store failed, while fresh tells a new row from a play the
  // store already had. A day's run goes to dailyLister_ and the others to lister_.
  if (day.empty() ? !lister_(entry, verdict.digest, fresh)
                  : !(dailyLister_ && dailyLister_(day, entry, verdict.digest, fresh))) {
    releaseDigest();
    // The store is away: the run waits for the next turn.
    logLimited(LogLevel::warning, "runs waiting for the store", who + " verified, but the store failed; kept");
    // The run is still in busy_ during this pause, so it is not tried again at once.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::lock_guard lock(mutex_);
    busy_.erase(item.seq);
    wake_.notify_one();
    return;
  }
  // The row id and digest join the original line, so removeListed, listedDailyRecord and
  // reverifyListed can match the kept record to its row.
  json meta = file->meta;
  meta["id"] = entry.id;
  meta["digest"] = verdict.digest;
  // Named after the digest, which is how open() learns the listed plays again after a restart.
  const fs::path listed = fs::path(settings_.dir) / "listed" / (verdict.digest + ".run");
  std::error_code ec;
  if (!fresh) {
    // The store knows this play: listed through another process, or through this one by a
    // run that a crash stopped before its record was kept here. No second row; the record
    // is kept if it is not, so --reverify and --remove find it.
    logLimited(LogLevel::info, "runs refused",
               who + " refused: the same play is listed already, as row " + std::to_string(entry.id));
    if (metrics_) ++metrics_->runsRefused;
    // Looks for the ".removed" name too, so a record set aside with its row is not put back among
    // the listed ones.
    if (!fs::exists(listed, ec) && !fs::exists(listed.string() + ".removed", ec))
      writeDurable(listed, meta.dump() + "\n" + file->record);
    return done(true);
  }
  if (!writeDurable(listed, meta.dump() + "\n" + file->record))
    logLine(LogLevel::error, "runs: " + who + " listed but its record could not be kept for --reverify");
  logLimited(LogLevel::info, "runs listed", who + " verified and listed as row " + std::to_string(entry.id));
  if (metrics_) ++metrics_->runsListed;
  // The queue file goes last. A crash before this point leaves it to be replayed at the next
  // start, where the store then reports the play as known.
  done(true);
}

// Takes a row off the board, then sets its record aside. Returns how many files were renamed,
// which may be 0 for a row without a kept record; nullopt means that the store did not remove the
// row and no file was touched.
std::optional<int> RunQueue::removeListed(const RunSettings& settings, ScoreStore& store, std::int64_t id,
                                          std::string* error) {
  if (!store.remove(id)) {
    if (error) *error = "row " + std::to_string(id) + " could not be removed";
    return std::nullopt;
  }
  std::error_code ec;
  int removed = 0;
  for (const auto& e : fs::directory_iterator(fs::path(settings.dir) / "listed", ec)) {
    auto f = readRunFile(e.path(), settings.maxRecordBytes);
    // A day's runs are removed through a store call of their own, so an equal id on one of them is
    // not taken for this row.
    if (f && dayOf(f->meta).empty() && f->meta.contains("id") && f->meta["id"] == id) {
      // Kept aside, so the same play cannot come back by a new upload.
      fs::rename(e.path(), e.path().string() + ".removed", ec);
      ++removed;
    }
  }
  return removed;
}

std::optional<int> RunQueue::removeListedDaily(const RunSettings& settings, ScoreStore& store, std::int64_t id,
                                               std::string* error) {
  // The digest is fetched before the row goes, since it is what leads to the file.
  const auto digest = store.dailyDigest(id);
  if (!digest || !store.removeDaily(id)) {
    if (error) *error = "daily run " + std::to_string(id) + " could not be removed";
    return std::nullopt;
  }
  // Without a well-formed digest there is no file name to look for; the row itself is gone
  // already, so this is a success with 0 files.
  if (!isDigest(*digest)) return 0;
  // Kept aside, so the same play cannot come back by a new upload.
  const fs::path path = fs::path(settings.dir) / "listed" / (*digest + ".run");
  std::error_code ec;
  if (!fs::exists(path, ec)) return 0;
  fs::rename(path, path.string() + ".removed", ec);
  return ec ? 0 : 1;
}

// Hands out the record of a listed daily run. The digest must be well formed before it becomes
// part of a path, and the file must belong to a day and carry the same id, else the answer is
// nullopt.
std::optional<std::string> RunQueue::listedDailyRecord(const std::string& digest, std::int64_t id) const {
  if (!isDigest(digest)) return std::nullopt;
  auto f = readRunFile(fs::path(settings_.dir) / "listed" / (digest + ".run"), settings_.maxRecordBytes);
  if (!f || dayOf(f->meta).empty() || !f->meta.contains("id") || f->meta["id"] != id) return std::nullopt;
  return std::move(f->record);
}

// Replays the kept records with the present verifier and returns how many rows it took down.
// nullopt means that the folder could not be read or the store did not remove a row; rows taken
// down before that stay down.
std::optional<int> RunQueue::reverifyListed(const RunSettings& settings, ScoreStore& store, std::string* error) {
  std::error_code ec;
  // The paths are collected first because the loop below renames files, and changing a folder
  // while iterating over it may skip or repeat entries.
  std::vector<fs::path> listed;
  for (const auto& e : fs::directory_iterator(fs::path(settings.dir) / "listed", ec))
    if (e.path().extension() == ".run") listed.push_back(e.path());
  if (ec) {
    if (error) *error = "cannot read " + (fs::path(settings.dir) / "listed").string();
    return std::nullopt;
  }
  std::sort(listed.begin(), listed.end());
  int unlisted = 0;
  for (const auto& path : listed) {
    auto f = readRunFile(path, settings.maxRecordBytes);
    if (!f || !f->meta.contains("id") || !f->meta["id"].is_number_integer()) continue;
    const std::int64_t id = f->meta["id"].get<std::int64_t>();
    // Checked against the score in the file's own JSON line, and with no cancel flag: each replay
    // runs to its end or its budget.
    const RunVerdict v = verifyRecord(settings, f->record, f->meta["score"].get<std::int64_t>());
    const std::string day = dayOf(f->meta);
    const std::string fault = !v.ok ? v.reason : day.empty() ? "" : dailyFault(v, day);
    if (fault.empty()) continue;
    if (!(day.empty() ? store.remove(id) : store.removeDaily(id))) {
      if (error) *error = "row " + std::to_string(id) + " could not be removed";
      return std::nullopt;
    }
    // Renamed only after the store has dropped the row, so a failure there leaves the record under
    // its listed name for the next pass.
    fs::rename(path, path.string() + ".removed", ec);
    logLine(LogLevel::info, (day.empty() ? "row " : "daily run ") + std::to_string(id) + " unlisted: " + fault);
    ++unlisted;
  }
  return unlisted;
}

}  // namespace reefbite::server
