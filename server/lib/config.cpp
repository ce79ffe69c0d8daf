// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/config.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>

#include "server/lib/cors.h"
#include "server/lib/log.h"
#include "server/lib/periods.h"

namespace reefbite::server {

namespace {

bool readNumber(const nlohmann::json& json, const char* key, double min, double max, double& out, std::string* error) {
  if (!json.contains(key)) return true;
  const auto& value = json.at(key);
  if (!value.is_number() || value.get<double>() < min || value.get<double>() > max) {
    if (error)
      *error = std::string("\"") + key + "\" must be a number from " + std::to_string(static_cast<long long>(min)) +
               " to " + std::to_string(static_cast<long long>(max));
    return false;
  }
  out = value.get<double>();
  return true;
}

bool readCount(const nlohmann::json& json, const char* key, double min, double max, auto& out, std::string* error) {
  double value = static_cast<double>(out);
  if (!readNumber(json, key, min, max, value, error)) return false;
  if (json.contains(key) && !json.at(key).is_number_integer() && !json.at(key).is_number_unsigned()) {
    if (error) *error = std::string("\"") + key + "\" must be a whole number";
    return false;
  }
  out = static_cast<std::remove_reference_t<decltype(out)>>(value);
  return true;
}

std::optional<int> parseInt(const std::string& text, int min, int max) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ServerConfig> configFromJson(const nlohmann::json& json, std::string* error) {
  if (!json.is_object()) {
    if (error) *error = "the config must be a JSON object";
    return std::nullopt;
  }
  static const char* const known[] = {"server_key",
                                      "ads",
                                      "max_score",
                                      "max_query_length",
                                      "upload_burst",
                                      "upload_per_minute",
                                      "max_device_name_bytes",
                                      "trusted_proxies",
                                      "allowed_origins",
                                      "max_connections",
                                      "max_connections_per_address",
                                      "request_deadline_ms",
                                      "idle_ms",
                                      "stall_ms",
                                      "max_headers",
                                      "max_head_bytes",
                                      "time_zone",
                                      "db_password_file",
                                      "require_verified",
                                      "verifier",
                                      "runs_dir",
                                      "verify_workers",
                                      "max_queued_runs",
                                      "max_record_bytes",
                                      "verify_budget_base_ms",
                                      "verify_budget_ms_per_minute",
                                      "verify_budget_max_ms",
                                      "verify_memory_mb",
                                      "daily_grace_minutes"};
  for (const auto& item : json.items()) {
    bool found = false;
    for (const char* k : known) found = found || item.key() == k;
    if (!found) {
      if (error) *error = "unknown setting \"" + item.key() + "\"";
      return std::nullopt;
    }
  }
  ServerConfig config;
  if (json.contains("server_key")) {
    if (!json["server_key"].is_string()) {
      if (error) *error = "\"server_key\" must be a string";
      return std::nullopt;
    }
    config.serverKey = json["server_key"].get<std::string>();
  }
  if (json.contains("ads")) {
    const auto& ads = json["ads"];
    if (!ads.is_object() || (ads.contains("data") && !ads["data"].is_object()) ||
        (ads.contains("app") && !ads["app"].is_object())) {
      if (error) *error = "\"ads\" must be an object whose \"data\" and \"app\" are objects";
      return std::nullopt;
    }
    config.ads = ads;
  }
  if (json.contains("trusted_proxies")) {
    const auto& proxies = json["trusted_proxies"];
    bool ok = proxies.is_array();
    for (const auto& p : ok ? proxies : nlohmann::json::array())
      ok = ok && p.is_string() && !p.get<std::string>().empty();
    if (!ok) {
      if (error) *error = "\"trusted_proxies\" must be a list of addresses";
      return std::nullopt;
    }
    config.trustedProxies = proxies.get<std::vector<std::string>>();
  }
  if (json.contains("require_verified")) {
    if (!json["require_verified"].is_boolean()) {
      if (error) *error = "\"require_verified\" must be true or false";
      return std::nullopt;
    }
    config.requireVerified = json["require_verified"].get<bool>();
  }
  for (const char* key : {"verifier", "runs_dir"}) {
    if (!json.contains(key)) continue;
    if (!json[key].is_string() || json[key].get<std::string>().empty()) {
      if (error) *error = std::string("\"") + key + "\" must be a path";
      return std::nullopt;
    }
    (std::string(key) == "verifier" ? config.verifier : config.runsDir) = json[key].get<std::string>();
  }
  if (json.contains("time_zone")) {
    if (!json["time_zone"].is_string() || !isKnownTimeZone(json["time_zone"].get<std::string>())) {
      if (error) *error = "\"time_zone\" must be \"UTC\" or a time zone installed here, such as \"Asia/Ho_Chi_Minh\"";
      return std::nullopt;
    }
    config.timeZone = json["time_zone"].get<std::string>();
  }
  if (json.contains("db_password_file")) {
    if (!json["db_password_file"].is_string() || json["db_password_file"].get<std::string>().empty()) {
      if (error) *error = "\"db_password_file\" must be the path of a file";
      return std::nullopt;
    }
    config.dbPasswordFile = json["db_password_file"].get<std::string>();
  }
  if (json.contains("allowed_origins")) {
    const auto& origins = json["allowed_origins"];
    bool ok = origins.is_array();
    for (const auto& o : ok ? origins : nlohmann::json::array())
      ok = ok && o.is_string() && isValidOrigin(o.get<std::string>());
    if (!ok) {
      if (error) *error = "\"allowed_origins\" must be a list of origins such as \"https://play.example.com\"";
      return std::nullopt;
    }
    config.allowedOrigins = origins.get<std::vector<std::string>>();
  }
  if (!readCount(json, "max_score", 0, 9e15, config.maxScore, error) ||
      !readCount(json, "max_query_length", 64, 8000, config.maxQueryLength, error) ||
      !readNumber(json, "upload_burst", 1, 1e6, config.uploadBurst, error) ||
      !readNumber(json, "upload_per_minute", 0, 1e9, config.uploadPerMinute, error) ||
      !readCount(json, "max_device_name_bytes", 0, 1000, config.maxDeviceNameBytes, error) ||
      !readCount(json, "max_connections", 0, 1000000, config.maxConnections, error) ||
      !readCount(json, "max_connections_per_address", 1, 1000000, config.maxConnectionsPerAddress, error) ||
      !readCount(json, "request_deadline_ms", 50, 600000, config.requestDeadlineMs, error) ||
      !readCount(json, "idle_ms", 50, 600000, config.idleMs, error) ||
      !readCount(json, "stall_ms", 100, 3600000, config.stallMs, error) ||
      !readCount(json, "max_headers", 8, 1000, config.maxHeaders, error) ||
      !readCount(json, "max_head_bytes", 2048, 1048576, config.maxHeadBytes, error) ||
      !readCount(json, "verify_workers", 1, 256, config.verifyWorkers, error) ||
      !readCount(json, "max_queued_runs", 1, 1000000, config.maxQueuedRuns, error) ||
      !readCount(json, "max_record_bytes", 64, 1048576, config.maxRecordBytes, error) ||
      !readCount(json, "verify_budget_base_ms", 100, 3600000, config.verifyBudgetBaseMs, error) ||
      !readCount(json, "verify_budget_ms_per_minute", 0, 600000, config.verifyBudgetMsPerMinute, error) ||
      !readCount(json, "verify_budget_max_ms", 100, 3600000, config.verifyBudgetMaxMs, error) ||
      !readCount(json, "verify_memory_mb", 0, 65536, config.verifyMemoryMb, error) ||
      !readCount(json, "daily_grace_minutes", 0, 1440, config.dailyGraceMinutes, error)) {
    return std::nullopt;
  }
  return config;
}

std::optional<ServerConfig> loadConfig(const std::string& path, std::string* error) {
  if (path.empty()) return ServerConfig{};
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read config file " + path;
    return std::nullopt;
  }
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) {
    if (error) *error = "config file " + path + " is not valid JSON";
    return std::nullopt;
  }
  std::string why;
  auto config = configFromJson(json, &why);
  if (!config) {
    if (error) *error = "config file " + path + ": " + why;
    return std::nullopt;
  }
  struct stat info {};
  if (!config->serverKey.empty() && ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    logLine(LogLevel::warning, "config file " + path +
                                   " holds the server key and others can read it (chmod 600 it, or use " +
                                   kServerKeyEnv + ")");
  }
  return config;
}

void applyEnvironment(ServerConfig& config, const char* serverKeyFromEnv) {
  if (serverKeyFromEnv != nullptr && *serverKeyFromEnv != '\0') config.serverKey = serverKeyFromEnv;
}

const char* usageText() {
  return "usage: reefbite-server [--db FILE] [--port N] [--bind ADDR] [--config FILE] [--threads N] [--web-root DIR]\n"
         "                       [--export TO | --import FROM | --remove ID | --remove-daily ID | --reverify] "
         "[--quiet]\n"
         "  --db FILE|URL   the scores: a SQLite file (default reefbite-scores.db; created when missing)\n"
         "                  or a PostgreSQL database, postgresql://user@host/dbname\n"
         "  --port N        TCP port (default 8080; 0 picks a free one)\n"
         "  --bind ADDR     address to listen on (default 127.0.0.1)\n"
         "  --config FILE   JSON settings: the ads configuration, the server key, the limits\n"
         "  --threads N     event threads of the HTTP front end (default 16)\n"
         "  --web-root DIR  also serve the files of DIR (the browser build of the game) on the same port\n"
         "  --export TO     copy every score of --db into the new store TO (a path or URL), then exit\n"
         "  --import FROM   copy every score of the store FROM into --db, which must be empty, then exit\n"
         "  --remove ID     take the row ID off the lists for good, then exit\n"
         "  --remove-daily ID  take the run ID off its day's board for good, then exit\n"
         "  --reverify      replay every listed run again (after a game update) and unlist those that fail, then exit\n"
         "  --quiet         log warnings and errors only\n"
         "The server key may also come from the environment variable REEFBITE_SERVER_KEY.\n";
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* error) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      line.help = true;
      continue;
    }
    if (flag == "--quiet") {
      line.quiet = true;
      continue;
    }
    if (flag == "--reverify") {
      line.reverify = true;
      continue;
    }
    if (flag == "--remove" || flag == "--remove-daily") {
      const std::string id = i + 1 < args.size() ? args[++i] : "";
      if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) {
        if (error) *error = flag == "--remove" ? "--remove needs a row id" : "--remove-daily needs a run id";
        return std::nullopt;
      }
      (flag == "--remove" ? line.remove : line.removeDaily) = std::stoll(id);
      continue;
    }
    if (flag != "--db" && flag != "--port" && flag != "--bind" && flag != "--config" && flag != "--threads" &&
        flag != "--web-root" && flag != "--export" && flag != "--import") {
      if (error) *error = "unknown flag " + flag;
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      if (error) *error = flag + " needs a value";
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (flag != "--port" && flag != "--threads") {
      if (value.empty()) {
        if (error) *error = flag + " needs a value";
        return std::nullopt;
      }
      (flag == "--db"       ? line.db
       : flag == "--bind"   ? line.bind
       : flag == "--config" ? line.config
       : flag == "--export" ? line.exportTo
       : flag == "--import" ? line.importFrom
                            : line.webRoot) = value;
    } else {
      const bool isPort = flag == "--port";
      const auto number = parseInt(value, isPort ? 0 : 1, isPort ? 65535 : 1024);
      if (!number) {
        if (error) *error = flag + (isPort ? " must be a port from 0 to 65535" : " must be from 1 to 1024");
        return std::nullopt;
      }
      (isPort ? line.port : line.threads) = *number;
    }
  }
  if (!line.exportTo.empty() && !line.importFrom.empty()) {
    if (error) *error = "--export and --import cannot be used together";
    return std::nullopt;
  }
  return line;
}

std::string redactedLocation(const std::string& location) {
  // postgresql://user:secret@host/db -> postgresql://user:***@host/db; a password=... in the
  // query likewise.
  std::string out = location;
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto at = out.rfind('@');  // the last: a password may hold an unencoded "@"
    const auto colon = out.find(':', scheme + 3);
    if (at != std::string::npos && colon != std::string::npos && colon < at)
      out.replace(colon + 1, at - colon - 1, "***");
  }
  for (std::size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
    const auto end = out.find('&', at);
    out.replace(at + 9, (end == std::string::npos ? out.size() : end) - at - 9, "***");
  }
  return out;
}

}  // namespace reefbite::server
