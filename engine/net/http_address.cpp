// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/net/http_address.h"

#include <algorithm>
#include <cctype>

namespace engine::httpAddress {

bool hasWebScheme(const std::string& url) {
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// Without a '?', find returns npos and substr copies the whole url.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }

}  // namespace engine::httpAddress
