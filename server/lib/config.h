// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's settings: the --config JSON file, the environment and the command line.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace reefbite::server {

// Environment variable that overrides "server_key" of the config file.
inline constexpr const char* kServerKeyEnv = "REEFBITE_SERVER_KEY";

struct ServerConfig {
  // The key the game sends as secret_key to /adsmanager/getdata. Empty: every ads request
  // is refused. Never logged.
  std::string serverKey;
  // The reply of /adsmanager/getdata: an object with the optional members "data" and "app".
  nlohmann::json ads = nlohmann::json::object();
  // Highest score an upload may carry.
  std::int64_t maxScore = 1000000;
  // Longest request target (path and query) the server reads.
  std::size_t maxQueryLength = 1024;
  // Uploads per address: this many at once, then upload_per_minute a minute.
  double uploadBurst = 5;
  double uploadPerMinute = 6;
  // Device names are cut to this many bytes before they are stored.
  std::size_t maxDeviceNameBytes = 48;
  // Reverse proxies whose X-Forwarded-For is believed. Empty: the TCP peer is the player, and
  // the header (which anyone can send) is ignored.
  std::vector<std::string> trustedProxies;
  // Origins ("https://play.example.com") whose pages may call the API from another origin:
  // their requests get CORS headers, preflights included. Empty: none.
  std::vector<std::string> allowedOrigins;
  // The front end's limits (see HttpLimits): open connections in all and per address, the
  // time a whole request head may take, how long a kept-alive connection may sit idle, and
  // the size and header count of a head.
  // The zone whose midnight turns the daily and weekly lists over, and in which their dates
  // are written: "UTC" or an IANA name ("Asia/Ho_Chi_Minh").
  std::string timeZone = "UTC";
  // A file whose first line is the PostgreSQL password, so it needs no place in --db (where
  // every local user can read it through ps). Empty: none.
  std::string dbPasswordFile;
  int maxConnections = 0;  // 0: from the machine's memory
  int maxConnectionsPerAddress = 64;
  int requestDeadlineMs = 5000;
  int idleMs = 2000;
  int stallMs = 30000;
  std::size_t maxHeaders = 64;
  std::size_t maxHeadBytes = 16384;

  // Uploads with proof (POST /api/runs): a score is listed once the game's replay of its
  // record gives it. With require_verified, score-only uploads (sendscore.php) are kept but
  // not listed.
  bool requireVerified = true;
  std::string verifier;  // the game's binary; empty: "reefbite" on the PATH or in /usr/games
  std::string runsDir;   // the queue and the listed records; empty: beside a SQLite file
  int verifyWorkers = 2;
  std::size_t maxQueuedRuns = 1000;
  std::size_t maxRecordBytes = std::size_t{1} << 20;
  int verifyBudgetBaseMs = 5000;
  int verifyBudgetMsPerMinute = 1200;
  int verifyBudgetMaxMs = 120000;
  int verifyMemoryMb = 1024;
  // Today's Reef: a run for a date's board is taken until this long after that date's UTC
  // midnight (a run begun before midnight may end and upload after it); later ones are refused.
  int dailyGraceMinutes = 120;
};

// Reads a config file; an empty path gives the defaults. Unknown members are refused so a
// misspelt setting does not go unnoticed.
std::optional<ServerConfig> loadConfig(const std::string& path, std::string* error);
std::optional<ServerConfig> configFromJson(const nlohmann::json& json, std::string* error);

// A non-empty key from the environment replaces the file's.
void applyEnvironment(ServerConfig& config, const char* serverKeyFromEnv);

struct CommandLine {
  std::string db = "reefbite-scores.db";
  int port = 8080;
  std::string bind = "127.0.0.1";
  std::string config;
  std::string webRoot;     // empty: no static files
  std::string exportTo;    // copy --db into this store and exit
  std::string importFrom;  // copy this store into --db and exit
  int threads = 16;
  std::optional<std::int64_t> remove;       // --remove ID: take a row off the lists, then exit
  std::optional<std::int64_t> removeDaily;  // --remove-daily ID: take a run off its day's board, then exit
  bool reverify = false;                    // replay every listed run again, unlist those that fail, exit
  bool quiet = false;
  bool help = false;
};

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* error);
const char* usageText();

// A --db value fit for the log: a password in it replaced by "***".
std::string redactedLocation(const std::string& location);

}  // namespace reefbite::server
