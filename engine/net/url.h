// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Percent-encoding of text that goes into an address.
#include <string>
#include <string_view>

namespace engine {

// Every byte that is not an ASCII letter or digit, nor one of `unreserved`, becomes %XX
// (upper-case hex). The default keeps the unreserved marks of a query value ("-_.~").
std::string urlEncode(std::string_view text, std::string_view unreserved = "-_.~");

}  // namespace engine
