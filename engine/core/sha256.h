// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SHA-256 (FIPS 180-4) of a byte string, as 64 lower-case hex digits: a digest that tells
// two inputs apart, for records and their duplicates.
#include <string>
#include <string_view>

namespace engine {

std::string sha256Hex(std::string_view data);

}  // namespace engine
