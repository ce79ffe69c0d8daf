// SPDX-License-Identifier: GPL-3.0-or-later
// The name entry's checks and the encoding of what it uploads, and the split of a list
// reply (the leaderboard's reply and its score<page>.sys caches go through it).
#include <cctype>

#include "fuzz_common.h"
#include "game/services/score_client.h"

namespace sc = game::scoreClient;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::asText(data, size);

  const std::string name = sc::trim(text);
  const auto check = sc::checkName(name);
  if (check == sc::NameCheck::ok) FUZZ_CHECK(!name.empty() && name.size() <= sc::kMaxNameBytes);
  if (name.empty()) FUZZ_CHECK(check == sc::NameCheck::empty);

  const std::string enc = sc::encode(text);
  for (std::size_t i = 0; i < enc.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(enc[i]);
    FUZZ_CHECK(std::isalnum(c) || c == '+' || c == '%');
    if (c == '%')
      FUZZ_CHECK(i + 2 < enc.size() + 0 && std::isxdigit(static_cast<unsigned char>(enc[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(enc[i + 2])));
    if (c == '+' && i + 1 < enc.size()) FUZZ_CHECK(enc[i + 1] != '+');
  }
  const std::string url = sc::uploadUrl("http://127.0.0.1:1/x", text, static_cast<long long>(size), text, 800, 480);
  FUZZ_CHECK(url.find('#') == std::string::npos && url.find(' ') == std::string::npos);

  std::size_t rows = 0;
  const auto records = sc::parseList(text);
  for (const auto& rec : records) {
    ++rows;
    FUZZ_CHECK(!rec.empty() && rec.size() <= sc::kFieldsPerRecord);
    for (std::size_t i = 0; i < rec.size(); ++i) {
      const std::string& f = rec[i];
      FUZZ_CHECK(!f.empty());
      FUZZ_CHECK(f.find_first_of("~#|") == std::string::npos);
      FUZZ_CHECK(f.size() <= sc::kFieldCaps[i].bytes);
    }
  }
  FUZZ_CHECK(rows <= 200);
  // the cache form reads back as the same list
  FUZZ_CHECK(sc::parseList(sc::formatList(records)) == records);
  FUZZ_CHECK(sc::parseList(text, 3).size() <= 3);
  return 0;
}
