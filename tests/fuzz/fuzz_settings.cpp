// SPDX-License-Identifier: GPL-3.0-or-later
// settings.json from the config folder, as the start-up reads it over the compiled-in
// defaults: whatever the file holds, every value reads back as text, number or flag.
#include "engine/core/settings.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::scratchDir("settings") / "settings.json";
  fuzz::putFile(path, fuzz::asText(data, size));
  engine::Settings s;
  s.setDefault("score-server", "http://127.0.0.1:8080");
  s.setDefault("ads-app-id", "app");
  s.setDefault("window", "800x480");
  s.set("seed", "7");
  const bool loaded = s.loadFile(path.string());
  // A flag given on the command line outranks the file.
  FUZZ_CHECK(s.getOr("seed", "") == "7");
  if (!loaded) FUZZ_CHECK(s.getOr("score-server", "") == "http://127.0.0.1:8080");
  for (const auto& key : s.keys()) {
    FUZZ_CHECK(s.get(key).has_value());
    s.getInt(key);
    s.getDouble(key);
    s.getBool(key);
    engine::Settings::envName("REEFBITE", key);
  }
  return 0;
}
