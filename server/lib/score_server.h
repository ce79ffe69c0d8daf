// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The score and ads-configuration server over HTTP:
//   GET /api/brinovo/sendscore.php?username=&score=&devicename=&resolution=   store an upload
//   GET /api/brinovo/getscore2.php   today's best 50      (UTC day)
//   GET /api/brinovo/getscore3.php   this week's best 50  (UTC week from Monday)
//   GET /api/brinovo/getscore.php    the best 50 of all time
//   GET /adsmanager/getdata?secret_key=...   the ads configuration, for the right key only
// A list reply is "name#score#date#location" records joined by "~", best first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/lib/config.h"

namespace reefbite::server {

inline constexpr int kListRows = 50;

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 0;                     // 0: any free port, see ScoreServer::port()
  std::string dbPath = ":memory:";  // a SQLite path or a postgresql:// URL
  std::string dbPassword;           // for PostgreSQL, in place of one in the URL
  ServerConfig config;
  // Event threads of the front end (each serves many connections; a store call holds its
  // thread, so this also bounds the store calls at once).
  int threads = 16;
  // How old a kept list may get before it is read from the store again, which is how soon
  // uploads through other processes on the same store show.
  int cacheMs = 1000;
  // How long stop() waits for requests in flight.
  int graceMs = 5000;
  // A folder of built files to serve beside the API (see StaticFiles); empty: none.
  std::string webRoot;
  // Wall clock in unix milliseconds; tests move it to cross day and week boundaries.
  std::function<std::int64_t()> nowMs;
};

class ScoreServer {
 public:
  explicit ScoreServer(ServerOptions options);
  ~ScoreServer();
  ScoreServer(const ScoreServer&) = delete;
  ScoreServer& operator=(const ScoreServer&) = delete;

  // Opens the database, binds and starts answering on a thread of its own. Once per object.
  bool start(std::string* error);
  // The bound port once started.
  int port() const;
  // Stops accepting, lets requests in flight finish, closes every connection. Safe twice.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Unix milliseconds from the system clock.
std::int64_t systemNowMs();

}  // namespace reefbite::server
