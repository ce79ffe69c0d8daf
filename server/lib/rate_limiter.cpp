// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/lib/rate_limiter.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

namespace reefbite::server {

// Limits requests with one token bucket per key, refilled lazily from the time passed since its
// last use. An IPv6 address is reduced to its first 64 bits, so hosts within one such network
// share a bucket, and an IPv4-mapped one becomes plain IPv4. Buckets sit in a table of bounded
// size behind one mutex.
std::string limitKeyOf(const std::string& address) {
  in6_addr v6{};
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
    return text;
  }
  for (int i = 8; i < 16; ++i) v6.s6_addr[i] = 0;
  char text[INET6_ADDRSTRLEN] = {0};
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

// A burst below 1 would leave every bucket short of a whole token, and makeRoom needs a limit of
// at least 1 to end its loop. 30 per minute becomes 0.0005 tokens per ms, one every 2 seconds.
RateLimiter::RateLimiter(double burst, double perMinute, std::size_t maxTracked)
    : burst_(std::max(1.0, burst)),
      perMs_(perMinute > 0 ? perMinute / 60000.0 : 0),
      maxTracked_(std::max<std::size_t>(1, maxTracked)) {}

// A clock reading older than lastMs counts as no time passed, so tokens never shrink here.
double RateLimiter::refill(const Bucket& bucket, std::int64_t nowMs) const {
  const auto elapsed = static_cast<double>(std::max<std::int64_t>(0, nowMs - bucket.lastMs));
  return std::min(burst_, bucket.tokens + elapsed * perMs_);
}

// Call with mutex_ held. Both passes scan the table, so allow comes here only for a new key when
// it is full.
void RateLimiter::makeRoom(std::int64_t nowMs) {
  // Addresses whose bucket has filled up again are the same as new ones: forget them.
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    it = refill(it->second, nowMs) >= burst_ ? buckets_.erase(it) : std::next(it);
  }
  // Still full (a flood from many addresses): forget the one seen longest ago, so the table
  // stays bounded without shutting out newcomers.
  while (buckets_.size() >= maxTracked_) {
    const auto oldest = std::min_element(buckets_.begin(), buckets_.end(), [](const auto& a, const auto& b) {
      return a.second.lastMs < b.second.lastMs;
    });
    buckets_.erase(oldest);
  }
}

bool RateLimiter::allow(const std::string& key, std::int64_t nowMs) {
  // A rate of zero or less turns limiting off.
  if (perMs_ == 0) return true;
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= maxTracked_) makeRoom(nowMs);
    it = buckets_.emplace(key, Bucket{burst_, nowMs}).first;
  }
  Bucket& bucket = it->second;
  bucket.tokens = refill(bucket, nowMs);
  // Never moves back, or a late caller with an older time would let the same interval be credited
  // twice.
  bucket.lastMs = std::max(bucket.lastMs, nowMs);
  // A refused call costs no token and keeps the fraction refilled so far.
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

std::size_t RateLimiter::tracked() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace reefbite::server
