// reefbite-server: the score lists, score uploads and ads configuration the game talks to.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/lib/config.h"
#include "server/lib/log.h"
#include "server/lib/score_server.h"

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
  logLine(LogLevel::info, "scores in " + line->db);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  logLine(LogLevel::info, "stopping");
  server.stop();
  return 0;
}
