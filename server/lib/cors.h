// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Cross-origin answers for a game page served from another origin than the API. Only the
// origins listed in the settings get CORS headers; every other page's scripts are left to the
// browser's same-origin rule.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reefbite::server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// "scheme://host[:port]" as a browser sends it in Origin: http or https, a host, no path.
bool isValidOrigin(std::string_view origin);

class CorsPolicy {
 public:
  CorsPolicy() = default;
  explicit CorsPolicy(std::vector<std::string> allowedOrigins);

  bool allows(std::string_view origin) const;
  // Headers for a normal reply to a request that carried this Origin (none when not allowed).
  HeaderList replyHeaders(std::string_view origin) const;

  struct Preflight {
    int status;
    HeaderList headers;
  };
  // The answer to OPTIONS with Origin, Access-Control-Request-Method and -Headers.
  Preflight preflight(std::string_view origin, std::string_view method, std::string_view requestHeaders) const;

 private:
  std::vector<std::string> allowed_;  // lower case
};

}  // namespace reefbite::server
