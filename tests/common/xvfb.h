// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A virtual X screen of the test's own (Xvfb on a free display number, local socket only),
// and the X tools run against it, each bounded in time. The screen keeps what is set on it
// between clients (-noreset), so a work area set with xprop is still there when the game
// starts.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// Runs a program (looked up in PATH) to its end, or kills it after limitMs; its output goes
// to out. Returns its exit code, or -1 when it could not run or was killed.
inline int runTool(const std::vector<std::string>& args, std::string* out = nullptr, int limitMs = 10000) {
  int pipeFd[2];
  if (::pipe(pipeFd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
  posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 2);
  posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipeFd[1]);
  if (rc != 0) {
    ::close(pipeFd[0]);
    return -1;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  std::string text;
  char buf[4096];
  for (;;) {
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{pipeFd[0], POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) break;
    const ssize_t n = ::read(pipeFd[0], buf, sizeof buf);
    if (n <= 0) break;
    if (text.size() < (1u << 20)) text.append(buf, static_cast<size_t>(n));
  }
  ::close(pipeFd[0]);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      if (out) *out = text;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Xvfb {
 public:
  // A screen of w x h pixels; ok() is false (and error() says why) when none could start.
  Xvfb(int w, int h) {
    int fds[2];
    if (::pipe(fds) != 0) {
      error_ = "no pipe";
      return;
    }
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      pid_ = 0;
      error_ = "Xvfb could not be started (scripts/install-deps installs it)";
      return;
    }
    // The display number, once the server is ready for clients.
    std::string number;
    char c = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
      error_ = "Xvfb gave no display number";
      return;
    }
    display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 200 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
      }
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& display() const { return display_; }

  // The free area a desktop's panels leave, as a window manager announces it (_NET_WORKAREA).
  bool setWorkArea(int x, int y, int w, int h) const {
    const std::string v =
        std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h);
    return runTool(
               {"xprop", "-display", display_, "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", v}) == 0;
  }

 private:
  pid_t pid_ = 0;
  std::string display_, error_;
};

}  // namespace testsupport
