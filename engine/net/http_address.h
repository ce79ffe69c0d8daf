// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What both HTTP back ends (libcurl on the desktop, the page's fetch in the browser) check of
// an address, and what the log may show of it.
#include <string>

namespace engine::httpAddress {

// http:// or https://, in any case: the only schemes a request may use.
bool hasWebScheme(const std::string& url);

// Logs show where a request went, never its query (it may carry keys).
std::string withoutQuery(const std::string& url);

}  // namespace engine::httpAddress
