// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/services/daily_upload.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/net/http.h"
#include "engine/net/url.h"
#include "engine/system/device.h"
#include "game/state/daily_log.h"
#include "game/state/options.h"
#include "game/state/settings_keys.h"
#include "game/services/score_client.h"

namespace game::dailyUpload {

namespace {

// Sends the queue of unsent daily runs to the score server one at a time, from the front. A single
// static record holds the request in flight, and sendQueued does nothing while one is set. The
// reply callback clears it, then either drops the run and calls sendQueued for the next, or keeps
// the run and stops, leaving the retry to a later call.
struct State {
  engine::RequestId request = 0;
  int sent = 0;
  std::string last;  // the last answer: "taken", "refused 409", "kept (no answer)" ...
};

State& state() {
  static State s;
  return s;
}

// Other failures, such as 404 or 500, are not in this set, so their run stays queued.
bool refusedForGood(long status) { return status == 400 || status == 409 || status == 413; }

}  // namespace

void sendQueued() {
  auto& s = state();
  if (s.request != 0) return;
  const auto& queue = unsentDailyRuns();
  if (queue.empty()) return;
  // A copy, so the name and slot stay usable after the run has left the queue.
  const UnsentRun run = queue.front();
  const std::string name = scoreClient::trim(run.name);
  if (scoreClient::checkName(name) != scoreClient::NameCheck::ok) {
    engine::log("daily: an unsent run's name is not one the server takes, it leaves the queue");
    dropUnsent(run.slot);
    return sendQueued();
  }
  auto bytes = unsentRecord(run);
  if (!bytes) {
    engine::log("daily: an unsent run's record is gone, it leaves the queue");
    dropUnsent(run.slot);
    return sendQueued();
  }
  auto& d = engine::rt().device();
  const std::string url =
      scoreClient::runsUrl(scoreClient::serverBase(), name, run.score, d.model(), d.pixelWidth(), d.pixelHeight()) +
      "&daily=" + reefbite::daily::formatDate(run.date);
  // The callback takes the slot by value because run no longer exists when a later reply arrives.
  const int slot = run.slot;
  s.request = engine::http().post(
      url, std::move(*bytes), scoreClient::kRecordType,
      [slot](const engine::HttpResponse& r) {
        auto& st = state();
        // Must be cleared before the sendQueued calls below, which would otherwise return at their
        // first check.
        st.request = 0;
        if (!r.isError && (r.status == 200 || r.status == 202)) {
          st.last = "taken";
          ++st.sent;
          dropUnsent(slot);
          sendQueued();
        } else if (!r.isError && refusedForGood(r.status)) {
          // A board closed since (409), or a run it will never take: trying again cannot help.
          st.last = "refused " + std::to_string(r.status);
          engine::log("daily: the server refused a day's run for good (" + std::to_string(r.status) + ")");
          dropUnsent(slot);
          sendQueued();
        } else {
          // No sendQueued here: the same run is still queued and would go out again at once, in a
          // loop while the server is down.
          st.last = r.isError ? "kept (no answer)" : "kept (" + std::to_string(r.status) + ")";
        }
      },
      {.timeoutMs = settings::scoreTimeoutMs()});
  // An id of 0 means no request is out, so the run stays and the next call may try again.
  if (s.request == 0) s.last = "kept (not sent)";
}

nlohmann::json dump() {
  const auto& s = state();
  return {{"queued", unsentDailyRuns().size()}, {"sending", s.request != 0}, {"sent", s.sent}, {"last", s.last}};
}

}  // namespace game::dailyUpload
