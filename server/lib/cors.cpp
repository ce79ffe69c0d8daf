// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/cors.h"

#include <algorithm>

namespace reefbite::server {

namespace {

// Matches a request's Origin against the configured list and builds the CORS headers for normal
// replies and preflights. The constructor lowers the listed origins and allows() lowers the
// incoming one, so ASCII case never decides a match, while replies repeat the origin as it was
// sent. Both replyHeaders and preflight take their decision from allows(). The constructor stores
// entries without calling isValidOrigin.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The result is a view into the caller's text, so it must not outlive it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Request headers a page of the game may send; a browser always allows the simple ones.
bool isAllowedRequestHeader(std::string_view name) {
  static const char* const kAllowed[] = {"accept", "accept-language", "content-language", "content-type",
                                         "cache-control"};
  const std::string n = lower(name);
  return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const char* a) { return n == a; });
}

}  // namespace

bool isValidOrigin(std::string_view origin) {
  const std::string o = lower(origin);
  std::string_view rest = o;
  if (rest.rfind("http://", 0) == 0) {
    rest.remove_prefix(7);
  } else if (rest.rfind("https://", 0) == 0) {
    rest.remove_prefix(8);
  } else {
    return false;
  }
  if (rest.empty() || rest.size() > 253) return false;
  return rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.:[]") == std::string_view::npos;
}

CorsPolicy::CorsPolicy(std::vector<std::string> allowedOrigins) {
  for (auto& origin : allowedOrigins) allowed_.push_back(lower(origin));
}

bool CorsPolicy::allows(std::string_view origin) const {
  if (origin.empty() || allowed_.empty()) return false;
  const std::string o = lower(origin);
  // Whole strings are compared: an entry without a port does not match the same host with ":8443".
  return std::find(allowed_.begin(), allowed_.end(), o) != allowed_.end();
}

HeaderList CorsPolicy::replyHeaders(std::string_view origin) const {
  // With no origins listed, replies are the same for every origin, so Vary is not needed.
  if (allowed_.empty()) return {};
  // With origins listed, every reply depends on the Origin header: a cache must not hand
  // one origin's reply (with or without the allow header) to another.
  if (!allows(origin)) return {{"Vary", "Origin"}};
  return {{"Access-Control-Allow-Origin", std::string(origin)}, {"Vary", "Origin"}};
}

CorsPolicy::Preflight CorsPolicy::preflight(std::string_view origin, std::string_view method,
                                            std::string_view requestHeaders) const {
  // Starts as the refusal, which each early return below hands back unchanged.
  Preflight answer{403, {{"Vary", "Origin"}}};
  if (!allows(origin) || (method != "GET" && method != "HEAD")) return answer;
  std::string_view rest = requestHeaders;
  std::string echoed;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto name = trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (name.empty()) continue;
    // One name outside the list refuses the whole preflight.
    if (!isAllowedRequestHeader(name)) return answer;
    if (!echoed.empty()) echoed += ", ";
    // "Content-Type, , ACCEPT" becomes "content-type, accept": the blank item is skipped.
    echoed += lower(name);
  }
  answer.status = 204;
  answer.headers = {{"Access-Control-Allow-Origin", std::string(origin)},
                    {"Access-Control-Allow-Methods", "GET, HEAD, OPTIONS"},
                    {"Access-Control-Max-Age", "600"},
                    {"Vary", "Origin"}};
  if (!echoed.empty()) answer.headers.emplace_back("Access-Control-Allow-Headers", echoed);
  return answer;
}

}  // namespace reefbite::server
