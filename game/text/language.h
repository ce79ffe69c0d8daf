// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game's texts in English ("en") and Vietnamese ("vn"), and the lookup `get`.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace game::language {

// One argument of a lookup. Absent and false arguments are skipped: their placeholder stays.
class Arg {
 public:
  Arg() = default;
  Arg(std::nullopt_t) {}
  Arg(const char* s) : value_(s ? std::optional<std::string>(s) : std::nullopt) {}
  Arg(std::string s) : value_(std::move(s)) {}
  Arg(std::string_view s) : value_(std::string(s)) {}
  Arg(bool b) : value_(b ? std::optional<std::string>("true") : std::nullopt) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Arg(T n) : value_(std::to_string(n)) {}
  template <std::floating_point T>
  Arg(T d) : value_(numberText(static_cast<double>(d))) {}
  template <class T>
  Arg(const std::optional<T>& o) {
    if (o) *this = Arg(*o);
  }
  const std::optional<std::string>& text() const { return value_; }

 private:
  static std::string numberText(double d);  // 30 -> "30", 2.5 -> "2.5"
  std::optional<std::string> value_;
};

// The text table of "en" or "vn": texts, the group `uploadscore` and the list `leaderboard`.
// Any other name gives the "en" table.
const nlohmann::json& table(std::string_view lang);
inline const nlohmann::json& en() { return table("en"); }
inline const nlohmann::json& vn() { return table("vn"); }

// The text for a dotted key ("uploadscore.error_text_long") in the given language, with
// "{n}" replaced by argument n. "" when the key does not lead to a text.
std::string getIn(std::string_view lang, std::string_view key, const std::vector<Arg>& args = {});

// The same in the current language (`language` of global).
std::string get(std::string_view key, const std::vector<Arg>& args);
inline std::string get(std::string_view key) { return get(key, std::vector<Arg>{}); }
template <class... A>
requires(sizeof...(A) > 0 && (std::is_constructible_v<Arg, A> && ...)) std::string
    get(std::string_view key, A&&... args) {
  return get(key, std::vector<Arg>{Arg(std::forward<A>(args))...});
}

}  // namespace game::language
