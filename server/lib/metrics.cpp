// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/metrics.h"

#include <cstdio>

namespace reefbite::server {

// Tallies answered requests by label and status, keeps a latency histogram, and renders both as
// Prometheus text along with the front end's counters and this class's atomics. pathLabel reduces
// a path to one of a fixed set of names by exact match, which bounds the table that observe fills.
// observe and render share mutex_, so the request counts and the histogram in one rendering agree
// with each other. The atomics are read after the lock is released and may be slightly newer.
std::string Metrics::pathLabel(const std::string& path, bool staticFiles) {
  static const char* const kKnown[] = {"/api/brinovo/getscore.php",
                                       "/api/brinovo/getscore2.php",
                                       "/api/brinovo/getscore3.php",
                                       "/api/brinovo/sendscore.php",
                                       "/api/runs",
                                       "/adsmanager/getdata",
                                       "/api/daily",
                                       "/api/daily/board",
                                       "/api/daily/run",
                                       "/healthz",
                                       "/metrics"};
  for (const char* known : kKnown) {
    if (path == known) return known;
  }
  return staticFiles ? "static" : "other";
}

void Metrics::observe(const std::string& label, int status, double seconds) {
  std::lock_guard lock(mutex_);
  // A pair not seen before starts at zero and stays in the map, so labels must come from a bounded
  // set.
  ++requests_[{label, status}];
  // Bounds are inclusive: 0.003 s passes the first three and lands in slot 3 (0.005), as does
  // exactly 0.005 s. 7 s passes all twelve and lands in slot 12, the extra one at the end.
  std::size_t bucket = 0;
  while (bucket < kBuckets.size() && seconds > kBuckets[bucket]) ++bucket;
  ++histogram_[bucket];
  latencySum_ += seconds;
  ++latencyCount_;
}

std::string Metrics::render(const HttpCounters& front) const {
  std::string out;
  char line[256];
  // The name is printed three times into one 256-byte buffer, and snprintf cuts what does not fit,
  // so a long name or help text would cost the value at the end.
  const auto add = [&](const char* name, const char* help, const char* type, long value) {
    std::snprintf(line, sizeof line, "# HELP %s %s\n# TYPE %s %s\n%s %ld\n", name, help, name, type, name, value);
    out += line;
  };
  {
    std::lock_guard lock(mutex_);
    out +=
        "# HELP reefbite_requests_total Requests answered, by path and status.\n# TYPE reefbite_requests_total "
        "counter\n";
    for (const auto& [key, count] : requests_) {
      // The label goes in unescaped, which suits pathLabel's plain names; a quote, backslash or
      // newline in it would break the format.
      std::snprintf(line, sizeof line, "reefbite_requests_total{path=\"%s\",status=\"%d\"} %ld\n", key.first.c_str(),
                    key.second, count);
      out += line;
    }
    out +=
        "# HELP reefbite_request_seconds Time from a request's first byte to the end of its reply.\n"
        "# TYPE reefbite_request_seconds histogram\n";
    long cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      // observe bumps a single slot, while the format wants each bucket to include all smaller
      // ones: slots 2, 3, 1 come out as 2, 5, 6.
      cumulative += histogram_[i];
      std::snprintf(line, sizeof line, "reefbite_request_seconds_bucket{le=\"%g\"} %ld\n", kBuckets[i], cumulative);
      out += line;
    }
    // Adding the last slot brings the sum to latencyCount_, as the format requires of the +Inf
    // bucket.
    cumulative += histogram_[kBuckets.size()];
    std::snprintf(line, sizeof line,
                  "reefbite_request_seconds_bucket{le=\"+Inf\"} %ld\nreefbite_request_seconds_sum %.6f\n"
                  "reefbite_request_seconds_count %ld\n",
                  cumulative, latencySum_, latencyCount_);
    out += line;
  }
  add("reefbite_open_connections", "Connections open now.", "gauge", front.open.load());
  // Written by hand rather than through add, because the samples below share one metric name and
  // its HELP and TYPE lines may appear only once.
  out +=
      "# HELP reefbite_refused_total Connections and requests refused or cut by a limit.\n"
      "# TYPE reefbite_refused_total counter\n";
  const std::pair<const char*, long> refused[] = {{"per_address", front.refusedPerAddress.load()},
                                                  {"total", front.refusedTotal.load()},
                                                  {"evicted_idle", front.evictedIdle.load()},
                                                  {"head_deadline", front.cutHeadDeadline.load()},
                                                  {"idle", front.cutIdle.load()},
                                                  {"stalled", front.cutStalled.load()},
                                                  {"headers", front.refusedHeaders.load()},
                                                  {"body", front.refusedBody.load()}};
  for (const auto& [limit, value] : refused) {
    std::snprintf(line, sizeof line, "reefbite_refused_total{limit=\"%s\"} %ld\n", limit, value);
    out += line;
  }
  add("reefbite_list_queries_total", "List reads that queried the store.", "counter", listQueries.load());
  add("reefbite_list_cache_hits_total", "List reads answered from memory.", "counter", listCacheHits.load());
  add("reefbite_uploads_stored_total", "Scores stored.", "counter", uploadsStored.load());
  add("reefbite_runs_listed_total", "Runs listed after their replay gave their score.", "counter", runsListed.load());
  add("reefbite_runs_refused_total", "Runs refused after their replay, or for want of one.", "counter",
      runsRefused.load());
  add("reefbite_runs_over_budget_total", "Runs refused because their replay ran past its time budget.", "counter",
      runsOverBudget.load());
  add("reefbite_runs_queued", "Runs waiting to be replayed.", "gauge", runsQueued.load());
  add("reefbite_store_unavailable_total", "Requests that found the store busy or unreachable.", "counter",
      storeUnavailable.load());
  return out;
}

}  // namespace reefbite::server
