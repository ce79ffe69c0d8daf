// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the fault tests: the built game run headless on a script, with its log kept,
// and a small tmpfs of the test's own (root only) for a full disk or a read-only folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace faults {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline fs::path gameBinary() { return fs::path(REEFBITE_BINARY_DIR) / "game" / "reefbite"; }

struct RunResult {
  int exitCode = -1;    // -1: killed by the watchdog
  std::string log;      // stderr and stdout together
  nlohmann::json dump;  // the script's "dump final.json", null when it wrote none
};

// How a run meets the desktop: headless on SDL's dummy drivers unless a window is asked
// for; vars are set in the game's environment last (none as the value unsets one).
struct RunEnv {
  bool window = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> vars;
};

// Runs the game headless on `script` in `work` (the documents folder given by `docs`),
// killing it after limitSec of real time, or as soon as the file killWhen appears in work
// (a dump the script writes). Every script should end with "dump final.json".
inline RunResult runGame(const fs::path& work, const fs::path& docs, const std::string& script,
                         const std::vector<std::string>& flags, int limitSec = 120, const std::string& killWhen = "",
                         const RunEnv& env = {}) {
  RunResult res;
  fs::create_directories(work);
  fs::remove(work / "final.json");
  if (!killWhen.empty()) fs::remove(work / killWhen);
  std::ofstream(work / "run.script") << script;
  const fs::path logFile = work / "run.log";
  std::vector<std::string> args = {
      gameBinary().string(),         "--headless", "--seed", "1", "--docs", docs.string(), "--script",
      (work / "run.script").string()};
  if (env.window) args.erase(args.begin() + 1);
  args.insert(args.end(), flags.begin(), flags.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) ::_exit(126);
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    for (const auto& [name, value] : env.vars) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSec);
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      res.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > end || (!killWhen.empty() && fs::exists(work / killWhen))) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(20000);
  }
  res.log = slurp(logFile);
  if (fs::exists(work / "final.json")) {
    try {
      res.dump = nlohmann::json::parse(slurp(work / "final.json"));
    } catch (...) {
    }
  }
  return res;
}

// How many times needle occurs in hay.
inline int count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// The last 3000 characters of a run's log, for a failure message.
inline std::string tail(const std::string& log) { return log.substr(log.size() > 3000 ? log.size() - 3000 : 0); }

// A test that runs the built game (skipped when it is not built) in its own folder under
// test-tmp, named by the prefix and the test, emptied first, with an empty documents folder.
template <class Base = ::testing::Test>
class GameRunTest : public Base {
 protected:
  explicit GameRunTest(std::string prefix = "faults_") : prefix_(std::move(prefix)) {}
  void SetUp() override {
    if (!fs::exists(gameBinary())) GTEST_SKIP() << "the game is not built";
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (auto& ch : name)
      if (ch == '/') ch = '_';
    work_ = fs::path(REEFBITE_BINARY_DIR) / "test-tmp" / (prefix_ + name);
    fs::remove_all(work_);
    fs::create_directories(docs());
  }
  fs::path docs() const { return work_ / "docs"; }
  // A dump the run's script wrote, or null when it wrote none that parses.
  nlohmann::json readDump(const std::string& name) const {
    nlohmann::json j = nlohmann::json::parse(slurp(work_ / "run" / name), nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
  }

  std::string prefix_;
  fs::path work_;
};

// A tmpfs mounted for the test and unmounted when it ends. Mounting needs root; ok() is
// false otherwise and reason() says why.
class SmallDisk {
 public:
  SmallDisk(const fs::path& at, std::size_t bytes) : at_(at) {
    if (::geteuid() != 0) {
      reason_ = "mounting a tmpfs needs root";
      return;
    }
    fs::create_directories(at);
    const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
      reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool ok() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  bool setReadOnly(bool ro) {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | (ro ? MS_RDONLY : 0), nullptr) == 0;
  }
  // Fills the disk with one file until it is full; returns the filler's path.
  fs::path fill() {
    fs::path f = at_ / "filler";
    int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    // the last partial block
    while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
    }
    if (fd >= 0) ::close(fd);
    return f;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string reason_;
};

}  // namespace faults
