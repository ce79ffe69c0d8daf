// SPDX-License-Identifier: GPL-3.0-or-later
// The headless driver's script parser, and the dump paths and values its until and expect
// lines compare.
#include <nlohmann/json.hpp>

#include "engine/driver/script.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::asText(data, size));
  const auto parsed = engine::parseScript(text);
  if (parsed.error) {
    FUZZ_CHECK(parsed.error->line >= 1);
    FUZZ_CHECK(!parsed.error->message.empty());
  }
  int last = 0;
  for (const auto& c : parsed.commands) {
    FUZZ_CHECK(c.line > last);  // one command a line, in order
    last = c.line;
    if (c.kind == engine::ScriptCommand::Kind::Wait || c.kind == engine::ScriptCommand::Kind::Until)
      FUZZ_CHECK(c.ms >= 0);
  }

  static const nlohmann::json dump = {
      {"scene", "scripts.level"},
      {"global", {{"level", 3}, {"name", nullptr}, {"volume", 0.5}}},
      {"audio", {{"1", {{"sound", "bg.mp3"}, {"playing", true}}}}},
      {"texts", {"Level 3", "Điểm"}},
  };
  // Every field an until or expect names is looked up and compared with its value.
  for (const auto& c : parsed.commands) {
    if (c.kind != engine::ScriptCommand::Kind::Until && c.kind != engine::ScriptCommand::Kind::Expect) continue;
    const auto v = engine::dumpField(dump, c.field);
    engine::valueMatches(v, c.value);
    engine::compactValue(v);
  }
  // And the whole text as one path.
  const auto v = engine::dumpField(dump, text);
  FUZZ_CHECK(engine::valueMatches(v, engine::compactValue(v)));
  return 0;
}
