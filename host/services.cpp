#include "host/services.h"

#include <algorithm>

namespace tt {

// ---- Random: PCG32 (XSH RR), O'Neill's reference stream and seeding ---------------------------

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kStream = 54;  // fixed stream: the seed alone picks the sequence
}  // namespace

void Random::reseed(uint64_t seed) {
  state_ = 0;
  inc_ = (kStream << 1u) | 1u;
  next32();
  state_ += seed;
  next32();
}

uint32_t Random::next32() {
  uint64_t old = state_;
  state_ = old * kMultiplier + inc_;
  auto xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
  auto rot = uint32_t(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint64_t Random::next() {
  uint64_t hi = next32();
  return (hi << 32) | next32();
}

int32_t Random::range(int32_t minInclusive, int32_t maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  auto span = uint32_t(int64_t(maxExclusive) - int64_t(minInclusive));
  // Rejection keeps every value equally likely (no modulo bias).
  uint32_t threshold = uint32_t(-span) % span;
  uint32_t r;
  do r = next32();
  while (r < threshold);
  return int32_t(int64_t(minInclusive) + int64_t(r % span));
}

float Random::range(float minInclusive, float maxInclusive) {
  // Dividing by 2^32 - 1 makes both ends reachable.
  double u = double(next32()) / 4294967295.0;
  double v = double(minInclusive) + (double(maxInclusive) - double(minInclusive)) * u;
  auto lo = std::min(minInclusive, maxInclusive), hi = std::max(minInclusive, maxInclusive);
  return std::clamp(float(v), lo, hi);  // rounding to float must not step outside the range
}

// ---- Log ---------------------------------------------------------------------------------------

void Log::write(std::string_view line) {
  if (echo) echo(line);
  if (maxKept == 0) return;
  lines_.emplace_back(line);
  if (lines_.size() > maxKept) {
    // Drop the oldest tenth at once, so a full log costs one move per ten lines, not per line.
    size_t drop = std::max<size_t>(1, maxKept / 10) + (lines_.size() - maxKept - 1);
    lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(std::min(drop, lines_.size())));
  }
}

int Log::count(std::string_view line) const { return int(std::count(lines_.begin(), lines_.end(), line)); }

// ---- Analytics ---------------------------------------------------------------------------------

void Analytics::answer(TrackingAnswer a) {
  TrackingAuthorizationListener* listener = pending_;
  if (!listener) return;
  pending_ = nullptr;  // cleared first: the listener may ask again from its callback
  switch (a) {
    case TrackingAnswer::NotDetermined: listener->OnNotDetermined(); break;
    case TrackingAnswer::Restricted: listener->OnRestricted(); break;
    case TrackingAnswer::Denied: listener->OnDenied(); break;
    case TrackingAnswer::Authorized: listener->OnAuthorized(); break;
  }
}

}  // namespace tt
