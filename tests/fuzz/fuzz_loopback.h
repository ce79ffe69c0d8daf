// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A loopback HTTP server answering every GET with the reply the current fuzz input asks
// for, so the game's reply handling runs exactly as it does against a real server.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace fuzz {

class Loopback {
 public:
  struct Reply {
    int status = 200;
    std::string body;
  };

  Loopback() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto it = replies_.find(req.path);
      const Reply r = it != replies_.end() ? it->second : Reply{404, ""};
      res.status = r.status;
      res.set_content(r.body, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop() that came before the listening loop started would leave it running forever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Loopback() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void set(const std::string& path, Reply r) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(r);
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
};

}  // namespace fuzz
