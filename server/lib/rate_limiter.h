#pragma once
// Per-address token buckets: `burst` uploads at once, then `perMinute` a minute on average.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace reefbite::server {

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
