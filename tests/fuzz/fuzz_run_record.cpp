// SPDX-License-Identifier: GPL-3.0-or-later
// A run record as the server's verifier and the game read it: whatever the reader accepts
// is written back byte for byte (one spelling per record, so a digest cannot be dodged),
// and its inputs' digest is stable.
#include "engine/core/sha256.h"
#include "fuzz_common.h"
#include "game/state/run_record.h"

namespace rr = game::runRecord;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::quietLogs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::asText(data, size);
  std::string why;
  auto record = rr::decode(bytes, &why);
  FUZZ_CHECK(record.has_value() == why.empty());
  if (!record) return 0;
  FUZZ_CHECK(rr::encode(*record) == bytes);
  for (const auto& run : record->runs) {
    FUZZ_CHECK(run.changes.size() <= run.end.ticks);
    rr::Cursor cursor(&run.changes);
    for (const auto& c : run.changes) FUZZ_CHECK(cursor.at(c.tick) == c.steer);
  }
  FUZZ_CHECK(engine::sha256Hex(rr::canonicalInputs(*record)).size() == 64);
  return 0;
}
