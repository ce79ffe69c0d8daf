// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's own replay of a run record (`reefbite --verify`), run as the server runs it,
// with its JSON lines read back.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_faults_run.h"

namespace faults {

// Runs the game binary in a child process and hands back how it ended and what it printed.
// verifyRecord fills a Verdict: raw stdout in out, one parsed entry per line in lines. exitCode
// stays -1 if the run is killed at the deadline.
struct Verdict {
  int exitCode = -1;
  std::string out;
  std::vector<nlohmann::json> lines;
  nlohmann::json last() const { return lines.empty() ? nlohmann::json() : lines.back(); }
};

inline Verdict verifyRecord(const faults::fs::path& record, const faults::fs::path& work) {
  Verdict v;
  const auto outFile = work / "verify.out";
  pid_t pid = ::fork();
  if (pid == 0) {
    // Output goes to a file, not a pipe, so the child cannot block on a full pipe while the parent
    // only polls.
    int fd = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int devnull = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) ::dup2(fd, 1);
    if (devnull >= 0) ::dup2(devnull, 2);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    std::string bin = faults::gameBinary().string(), path = record.string(), flag = "--verify";
    char* argv[] = {bin.data(), flag.data(), path.data(), nullptr};
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      // Death by signal becomes 128 plus its number, so SIGSEGV (11) gives 139; 127 also covers a
      // failed execv.
      v.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    ::usleep(10000);
  }
  v.out = faults::slurp(outFile);
  std::istringstream in(v.out);
  // With exceptions off, a line that is not JSON is kept as a discarded value.
  for (std::string line; std::getline(in, line);) v.lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return v;
}

}  // namespace faults
