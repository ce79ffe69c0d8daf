// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Counters for GET /metrics, in the Prometheus text format: requests by path and status, a
// latency histogram, and what the front end and the store report. Paths outside the API are
// counted together so that no client can make the table grow.

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "server/lib/http_front.h"

namespace reefbite::server {

class Metrics {
 public:
  // The label a request path is counted under.
  static std::string pathLabel(const std::string& path, bool staticFiles);
  void observe(const std::string& label, int status, double seconds);
  std::string render(const HttpCounters& front) const;

  std::atomic<long> listQueries{0};    // list reads that went to the store
  std::atomic<long> listCacheHits{0};  // list reads answered from memory
  std::atomic<long> uploadsStored{0};
  std::atomic<long> storeUnavailable{0};
  std::atomic<long> runsListed{0};      // runs whose replay gave their score
  std::atomic<long> runsRefused{0};     // runs refused after their replay (or without one)
  std::atomic<long> runsQueued{0};      // waiting now
  std::atomic<long> runsOverBudget{0};  // of those refused: stopped at their time budget

 private:
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1,    5};
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, long> requests_;
  std::array<long, kBuckets.size() + 1> histogram_{};
  double latencySum_ = 0;
  long latencyCount_ = 0;
};

}  // namespace reefbite::server
