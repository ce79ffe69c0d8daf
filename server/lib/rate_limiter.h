// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Per-address token buckets: `burst` uploads at once, then `perMinute` a minute on average.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace reefbite::server {

// What a per-address limit counts by: an IPv4 address as it is; an IPv6 one by its /64, which
// one machine usually holds whole ("2001:db8:1:2::/64"); anything else as it is.
std::string limitKeyOf(const std::string& address);

class RateLimiter {
 public:
  // perMinute <= 0 turns the limit off.
  RateLimiter(double burst, double perMinute, std::size_t maxTracked = 10000);

  // Takes one token for key when it has one. Thread-safe.
  bool allow(const std::string& key, std::int64_t nowMs);
  std::size_t tracked() const;

 private:
  struct Bucket {
    double tokens;
    std::int64_t lastMs;
  };
  double refill(const Bucket& bucket, std::int64_t nowMs) const;
  void makeRoom(std::int64_t nowMs);

  double burst_;
  double perMs_;
  std::size_t maxTracked_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace reefbite::server
