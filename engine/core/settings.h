// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String settings in layers: compiled defaults < settings.json < environment < flags.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Settings {
 public:
  enum class Layer { Default = 0, File = 1, Env = 2, Flag = 3 };

  void set(const std::string& key, const std::string& value, Layer layer = Layer::Flag);
  void setDefault(const std::string& key, const std::string& value) { set(key, value, Layer::Default); }
  std::optional<std::string> get(const std::string& key) const;
  std::string getOr(const std::string& key, const std::string& fallback) const;
  std::optional<long long> getInt(const std::string& key) const;
  std::optional<double> getDouble(const std::string& key) const;
  bool getBool(const std::string& key, bool fallback = false) const;  // true/1/yes/on
  bool has(const std::string& key) const { return get(key).has_value(); }

  // Reads a JSON object of key -> string/number/bool. A missing file is fine; a bad one is logged.
  bool loadFile(const std::string& path);
  // For every key known so far, reads PREFIX_KEY (upper case, '-' and '.' as '_').
  void loadEnvironment(const std::string& prefix, const std::vector<std::string>& extraKeys = {});
  static std::string envName(const std::string& prefix, const std::string& key);
  std::vector<std::string> keys() const;
  void clear();

 private:
  std::map<std::string, std::string> layers_[4];
};

}  // namespace engine
