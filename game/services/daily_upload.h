// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sending the day's runs kept unsent on this device to the day's board, one at a time:
// POST /api/runs?username=…&score=…&devicename=…&resolution=…&daily=YYYY-MM-DD with the
// run's record as the body (see docs/daily.md). A run the server takes (200, 202) or
// refuses for good (400, 409, 413) leaves the queue; any other answer, or none, keeps it for
// the next try. Each goes up under the name the player gave last (the name entry's), else
// "Player".
#include <nlohmann/json.hpp>

namespace game::dailyUpload {

// Starts sending the oldest unsent run, unless one is on its way or none waits; the next
// follows when its answer comes.
void sendQueued();

// The dump's `dailyUpload`: {queued, sending, sent, last}.
nlohmann::json dump();

}  // namespace game::dailyUpload
