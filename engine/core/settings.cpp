// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/system/files.h"

namespace engine {

// Keeps string settings in one map per layer and looks a key up from the flags down to the
// defaults. The typed getters parse the winning string at each call; if it does not parse, they
// give nothing or the fallback and do not try a lower layer. loadEnvironment() looks only for keys
// already set or passed in, so the defaults have to be in place before it runs.
void Settings::set(const std::string& key, const std::string& value, Layer layer) {
  layers_[static_cast<int>(layer)][key] = value;
}

std::optional<std::string> Settings::get(const std::string& key) const {
  // Highest layer first: a key set to 1 in File and to 2 in Env gives 2.
  for (int i = 3; i >= 0; --i) {
    auto it = layers_[i].find(key);
    if (it != layers_[i].end()) return it->second;
  }
  return std::nullopt;
}

std::string Settings::getOr(const std::string& key, const std::string& fallback) const {
  auto v = get(key);
  return v ? *v : fallback;
}

std::optional<long long> Settings::getInt(const std::string& key) const {
  auto v = get(key);
  // strtoll would read an empty string as 0 with end at the terminator, so it is refused here.
  if (!v || v->empty()) return std::nullopt;
  char* end = nullptr;
  long long n = std::strtoll(v->c_str(), &end, 10);
  // The whole string must be used: "12px" stops at 'p' and gives nothing. A number out of range
  // comes back as the nearest long long limit.
  if (*end != '\0') return std::nullopt;
  return n;
}

std::optional<double> Settings::getDouble(const std::string& key) const {
  auto v = get(key);
  if (!v || v->empty()) return std::nullopt;
  char* end = nullptr;
  double n = std::strtod(v->c_str(), &end);
  // strtod also takes exponents, "inf" and "nan", so a caller that needs a finite number must
  // check.
  if (*end != '\0') return std::nullopt;
  return n;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
  auto v = get(key);
  if (!v) return fallback;
  std::string s;
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (char c : *v) s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
  // An empty value means false, not unset; an unknown word gives the fallback.
  if (s == "false" || s == "0" || s == "no" || s == "off" || s.empty()) return false;
  return fallback;
}

bool Settings::loadFile(const std::string& path) {
  std::error_code ec;
  // exists() follows links and is false for a dangling one; the second test sends that case on to
  // the read instead of treating it as no file.
  if (!std::filesystem::exists(path, ec) && !std::filesystem::is_symlink(path, ec))
    return true;  // no settings file is the usual case
  // Read as the documents files are: never blocking on a pipe, a regular file only, capped.
  auto text = Files::readRegular(path, Files::kMaxDocumentBytes);
  if (!text) {
    log("settings: " + path + " cannot be used, ignored");
    return false;
  }
  auto j = parseJson(*text);
  if (j.is_discarded() || !j.is_object()) {
    log("settings: " + path + " is not a JSON object, ignored");
    return false;
  }
  for (auto& [k, v] : j.items()) {
    // Numbers and booleans are stored as their JSON text, so 30 becomes "30" for the getters to
    // parse.
    if (v.is_string())
      set(k, v.get<std::string>(), Layer::File);
    else if (v.is_boolean() || v.is_number())
      set(k, v.dump(), Layer::File);
    else
      log("settings: " + path + ": value of " + k + " is not a string, number or boolean");
  }
  return true;
}

// With prefix "APP", the key "log.max-size" gives APP_LOG_MAX_SIZE. Keys that differ only in case,
// or in '.' against '-', share one variable.
std::string Settings::envName(const std::string& prefix, const std::string& key) {
  std::string n = prefix + "_";
  for (char c : key) {
    if (c == '-' || c == '.')
      n += '_';
    else
      n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return n;
}

void Settings::loadEnvironment(const std::string& prefix, const std::vector<std::string>& extraKeys) {
  std::set<std::string> all(extraKeys.begin(), extraKeys.end());
  for (auto& k : keys()) all.insert(k);
  for (auto& k : all) {
    if (const char* v = std::getenv(envName(prefix, k).c_str())) set(k, v, Layer::Env);
  }
}

std::vector<std::string> Settings::keys() const {
  std::set<std::string> s;
  for (auto& l : layers_)
    for (auto& [k, v] : l) s.insert(k);
  return {s.begin(), s.end()};
}

void Settings::clear() {
  for (auto& l : layers_) l.clear();
}

}  // namespace engine
