// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real PostgreSQL server for the tests and benchmarks that need one: initdb into a
// temporary folder, pg_ctl on a Unix socket in that folder (no TCP port), stopped when the
// program ends. As root (CI), the server runs as the "postgres" user, which PostgreSQL
// insists on. Each caller gets a database of its own.
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace reefbite::test {

class TempPostgres {
 public:
  // The one server of this program, started on first use; null (with why()) if it cannot be.
  static TempPostgres* shared(bool durable = false) {
    static std::unique_ptr<TempPostgres> server = [durable] {
      auto s = std::unique_ptr<TempPostgres>(new TempPostgres());
      s->durable_ = durable;
      s->ok_ = s->init() && s->start();
      return s;
    }();
    return server.get();
  }
  static std::string why() { return shared()->error_; }
  bool ok() const { return ok_; }

  ~TempPostgres() {
    if (ok_) stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A new empty database, as a URL for --db.
  std::string createDatabase() {
    static std::atomic<int> next{0};
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(next++);
    PGconn* admin = PQconnectdb(url("postgres").c_str());
    PGresult* r = PQexec(admin, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!made) error_ = PQerrorMessage(admin);
    PQclear(r);
    PQfinish(admin);
    return made ? url(name) : std::string();
  }

  std::string url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_ + "&port=" + std::to_string(port_) + "&user=reefbite";
  }

  // The cluster's processes: the postmaster and every process it started.
  std::vector<pid_t> processes() const {
    std::vector<pid_t> out;
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    pid_t master = 0;
    if (!(pidFile >> master) || master <= 0) return out;
    out.push_back(master);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      if (rest >> state >> parent && parent == master)
        out.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return out;
  }
  bool stop() { return run(bin_ + "/pg_ctl -D " + dir_ + "/data -m fast -w stop"); }
  // A crash stop: every backend killed at once, no checkpoint; the next start recovers.
  bool crashStop() { return run(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop"); }
  bool start() {
    const std::string options = "-k " + dir_ + " -p " + std::to_string(port_) +
                                " -c listen_addresses= -c max_connections=200" +
                                (durable_ ? "" : " -c fsync=off -c synchronous_commit=off");
    return run(bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 30 -o \"" + options + "\" start");
  }

 private:
  TempPostgres() = default;

  bool init() {
    // The newest installed server version.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec_)) {
      const std::string candidate = entry.path().string() + "/bin";
      if (std::filesystem::exists(candidate + "/initdb") && candidate > bin_) bin_ = candidate;
    }
    if (bin_.empty()) {
      error_ = "no PostgreSQL server under /usr/lib/postgresql (scripts/install-deps installs it)";
      return false;
    }
    char pattern[] = "/tmp/rbpg-XXXXXX";  // short: a socket path has a length limit
    if (mkdtemp(pattern) == nullptr) return fail("cannot make a temporary folder");
    dir_ = pattern;
    port_ = 40000 + static_cast<int>(getpid() % 20000);
    if (geteuid() == 0) {
      const passwd* user = getpwnam("postgres");
      if (user == nullptr) user = getpwnam("nobody");
      if (user == nullptr) return fail("no unprivileged user to run PostgreSQL as");
      runAs_ = user->pw_name;
      if (chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) return fail("cannot hand the folder to " + runAs_);
    }
    chmod(dir_.c_str(), 0700);
    return run(bin_ + "/initdb -D " + dir_ + "/data -A trust -U reefbite -E UTF8 --locale=C --no-sync");
  }

  bool run(const std::string& command) {
    const std::string full =
        (runAs_.empty() ? command : "runuser -u " + runAs_ + " -- " + command) + " >>" + dir_ + "/commands.log 2>&1";
    if (std::system(full.c_str()) == 0) return true;
    return fail("failed: " + command + " (see " + dir_ + "/commands.log)");
  }
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }

  std::error_code ec_;
  std::string bin_, dir_, runAs_, error_;
  int port_ = 0;
  bool ok_ = false;
  bool durable_ = false;
};

}  // namespace reefbite::test
