// SPDX-License-Identifier: GPL-3.0-or-later
// reefbite-server: the score lists, score uploads and ads configuration the game talks to.

#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/lib/config.h"
#include "server/lib/log.h"
#include "server/lib/run_queue.h"
#include "server/lib/score_server.h"
#include "server/lib/score_store.h"

using namespace reefbite::server;

int main(int argc, char** argv) {
  std::string error;
  const auto line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    std::fprintf(stderr, "reefbite-server: %s\n%s", error.c_str(), usageText());
    return 2;
  }
  if (line->help) {
    std::fputs(usageText(), stdout);
    return 0;
  }
  setLogQuiet(line->quiet);
  auto config = loadConfig(line->config, &error);
  if (!config) {
    std::fprintf(stderr, "reefbite-server: %s\n", error.c_str());
    return 2;
  }
  applyEnvironment(*config, std::getenv(kServerKeyEnv));

  // A password in --db is on the command line, which every local user can read: blank it
  // there at once and say where it belongs.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "--db") continue;
    const std::string shown = redactedLocation(argv[i + 1]);
    if (shown == argv[i + 1]) break;
    logLine(LogLevel::warning,
            "a password in --db can be read by every user of this machine (ps): put it in the file "
            "db_password_file names, or in PGPASSFILE");
    for (char* c = argv[i + 1]; *c != '\0'; ++c) *c = ' ';
    std::memcpy(argv[i + 1], shown.data(), std::min(shown.size(), std::strlen(argv[i + 1])));
    break;
  }
  std::string password;
  if (!config->dbPasswordFile.empty()) {
    std::ifstream in(config->dbPasswordFile);
    if (!in || !std::getline(in, password) || password.empty()) {
      std::fprintf(stderr, "reefbite-server: cannot read a password from %s\n", config->dbPasswordFile.c_str());
      return 2;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }

  if (!line->exportTo.empty() || !line->importFrom.empty()) {
    const std::string& fromPath = line->exportTo.empty() ? line->importFrom : line->db;
    const std::string& toPath = line->exportTo.empty() ? line->db : line->exportTo;
    // The password file is for --db.
    auto from = ScoreStore::open(fromPath, &error, fromPath == line->db ? password : std::string());
    auto to = from ? ScoreStore::open(toPath, &error, toPath == line->db ? password : std::string()) : nullptr;
    const auto copied = to ? copyScores(*from, *to, &error) : std::nullopt;
    if (!copied) {
      std::fprintf(stderr, "reefbite-server: %s\n", error.c_str());
      return 1;
    }
    std::printf("copied %lld scores from %s to %s\n", static_cast<long long>(*copied),
                redactedLocation(fromPath).c_str(), redactedLocation(toPath).c_str());
    return 0;
  }

  if (line->removeDaily) {
    // A day's run: off its board, and its record set aside so the same play cannot return.
    auto store = ScoreStore::open(line->db, &error, password);
    const auto settings = store ? runSettingsFor(*config, line->db) : std::nullopt;
    std::optional<int> unlisted;
    if (store)
      unlisted = settings ? RunQueue::removeListedDaily(*settings, *store, *line->removeDaily, &error)
                          : (store->removeDaily(*line->removeDaily) ? std::optional<int>(0) : std::nullopt);
    if (!unlisted) {
      std::fprintf(stderr, "reefbite-server: %s\n",
                   error.empty() ? ("daily run " + std::to_string(*line->removeDaily) + " could not be removed").c_str()
                                 : error.c_str());
      return 1;
    }
    std::printf("removed daily run %lld\n", static_cast<long long>(*line->removeDaily));
    return 0;
  }

  if (line->remove || line->reverify) {
    // The operator's moderation: the row (or every listed run that no longer replays) comes
    // off the store; running servers read their lists again within a second.
    auto store = ScoreStore::open(line->db, &error, password);
    const auto settings = store ? runSettingsFor(*config, line->db) : std::nullopt;
    std::optional<int> unlisted;
    if (store && line->remove) {
      // Without a runs folder there are no records to set aside, only the row.
      unlisted = settings ? RunQueue::removeListed(*settings, *store, *line->remove, &error)
                          : (store->remove(*line->remove) ? std::optional<int>(0) : std::nullopt);
      if (!unlisted && error.empty()) error = "row " + std::to_string(*line->remove) + " could not be removed";
    } else if (store && !settings) {
      error = "no runs folder for " + redactedLocation(line->db) + " (set runs_dir)";
    } else if (store && settings->verifier.empty()) {
      error = "no verifier (the game's binary) found; set \"verifier\"";
    } else if (store) {
      unlisted = RunQueue::reverifyListed(*settings, *store, &error);
    }
    if (!unlisted) {
      std::fprintf(stderr, "reefbite-server: %s\n", error.c_str());
      return 1;
    }
    if (line->remove)
      std::printf("removed row %lld\n", static_cast<long long>(*line->remove));
    else
      std::printf("replayed the listed runs; %d unlisted\n", *unlisted);
    return 0;
  }

  // Signals are taken by sigwait below; blocking them first keeps them off the worker threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ServerOptions options;
  options.bind = line->bind;
  options.port = line->port;
  options.dbPath = line->db;
  options.dbPassword = password;
  options.config = std::move(*config);
  options.threads = line->threads;
  options.webRoot = line->webRoot;
  ScoreServer server(std::move(options));
  if (!server.start(&error)) {
    std::fprintf(stderr, "reefbite-server: %s\n", error.c_str());
    return 1;
  }
  // Scripts and tests read the port from this line when they passed --port 0.
  std::printf("reefbite-server listening on %s port %d\n", line->bind.c_str(), server.port());
  std::fflush(stdout);
  logLine(LogLevel::info, "scores in " + redactedLocation(line->db));

  int signal = 0;
  sigwait(&stopSignals, &signal);
  // Stop accepting, let the requests in flight finish, then close the store.
  logLine(LogLevel::info, "stopping");
  server.stop();
  return 0;
}
