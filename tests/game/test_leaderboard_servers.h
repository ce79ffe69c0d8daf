// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Servers for the online tests, on loopback: the real score server started as the built
// program, and a small HTTP server of the test's own for what the real one never does on
// demand (answer 500, reply late, send a reply of the test's choosing) and to see the exact
// request line the game sent. Plus the game-side loop that waits for replies.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "tests/common/loopback_server.h"

namespace onlinetest {

using namespace std::chrono_literals;

// Ticks the game, letting real time pass, until cond holds or realMs have gone by.
inline bool runUntil(const std::function<bool()>& cond, double realMs = 8000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(realMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    engine::rt().tick();
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Ticks for realMs of real time (with the game's clock going along).
inline void runFor(double realMs) {
  runUntil([] { return false; }, realMs);
}

class RealServer {
 public:
  // config: the server's settings file; key: its ads key (through the environment).
  RealServer(const std::string& dir, nlohmann::json config = nlohmann::json::object(), const std::string& key = "") {
    namespace fs = std::filesystem;
    const std::string binary = std::string(REEFBITE_BINARY_DIR) + "/server/reefbite-server";
    if (!fs::exists(binary)) {
      error = "the score server is not built: " + binary;
      return;
    }
    if (!config.contains("upload_per_minute")) config["upload_per_minute"] = 0;
    // These tests list what the game sends with a score alone.
    if (!config.contains("require_verified")) config["require_verified"] = false;
    const std::string cfg = dir + "/server.json";
    std::ofstream(cfg) << config.dump();
    ::chmod(cfg.c_str(), 0600);
    const std::string db = dir + "/scores.db";
    int out[2];
    if (::pipe(out) != 0) {
      error = "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      if (!key.empty())
        ::setenv("REEFBITE_SERVER_KEY", key.c_str(), 1);
      else
        ::unsetenv("REEFBITE_SERVER_KEY");
      ::execl(binary.c_str(), binary.c_str(), "--db", db.c_str(), "--port", "0", "--config", cfg.c_str(), "--quiet",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    auto end = std::chrono::steady_clock::now() + 10s;
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    auto at = text.find("port ");
    if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 5);
    if (port_ <= 0) error = "the score server did not start: " + text;
  }
  ~RealServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool ok() const { return port_ > 0; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string error;

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

class StubServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    int delayMs = 0;
  };

  // The answer for a path (the target without its query); anything else gets 404.
  void set(const std::string& path, Reply r) {
    std::lock_guard<std::mutex> lock(mu_);
    replies_[path] = std::move(r);
  }
  std::vector<std::string> targets() const {
    std::lock_guard<std::mutex> lock(mu_);
    return targets_;
  }
  std::string base() const { return server_.base(); }

 private:
  void serve(const testsupport::LoopbackServer::Connection& c, const std::string& target) {
    Reply r{404, "", 0};
    {
      std::lock_guard<std::mutex> lock(mu_);
      targets_.push_back(target);
      auto it = replies_.find(target.substr(0, target.find('?')));
      if (it != replies_.end()) r = it->second;
    }
    c.wait(r.delayMs);
    if (!c.stopping) c.send(testsupport::LoopbackServer::reply(r.status, r.body));
  }

  mutable std::mutex mu_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> targets_;
  // Last: it stops (and joins its threads) before the replies it reads go.
  testsupport::LoopbackServer server_{[this](const auto& c, const std::string& t) { serve(c, t); }};
};

}  // namespace onlinetest
