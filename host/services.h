// Small services of the world: seeded random numbers, the diagnostic log, analytics.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tt {

// Seeded, deterministic. Integer ranges exclude the maximum; float ranges include both ends.
class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);
  uint64_t next();
  int32_t range(int32_t minInclusive, int32_t maxExclusive);  // min when max <= min
  float range(float minInclusive, float maxInclusive);
  float value01() { return range(0.0f, 1.0f); }

 private:
  uint32_t next32();
  uint64_t state_ = 0, inc_ = 0;
};

// Plain lines, no levels. Tests read lines(); front ends may echo them.
class Log {
 public:
  void write(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }
  int count(std::string_view line) const;
  void clear() { lines_.clear(); }
  std::function<void(std::string_view)> echo;
  // Keeps memory bounded in long runs: past this many lines the oldest tenth goes at once.
  size_t maxKept = 100000;

 private:
  std::vector<std::string> lines_;
};

enum class TrackingAnswer { NotDetermined, Restricted, Denied, Authorized };

// The four answers a tracking-authorisation request can get.
class TrackingAuthorizationListener {
 public:
  virtual ~TrackingAuthorizationListener() = default;
  virtual void OnNotDetermined() = 0;
  virtual void OnRestricted() = 0;
  virtual void OnDenied() = 0;
  virtual void OnAuthorized() = 0;
};

// The analytics service. The built-in back end is local: it records what was asked of it and
// sends nothing anywhere.
class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void initialize() { ++initializeCount_; }
  virtual void requestTrackingAuthorization(TrackingAuthorizationListener* listener) {
    ++requestCount_;
    pending_ = listener;
  }
  // Forgets `listener` if its request is still unanswered: a listener that goes away (a destroyed
  // component) calls this so a late answer never reaches it. Other listeners are left alone.
  virtual void cancelTrackingRequest(const TrackingAuthorizationListener* listener) {
    if (listener && pending_ == listener) pending_ = nullptr;
  }
  int initializeCount() const { return initializeCount_; }
  int requestCount() const { return requestCount_; }
  bool hasPendingRequest() const { return pending_ != nullptr; }
  // Delivers the user's answer to the pending request (the platform's prompt, or a test).
  void answer(TrackingAnswer a);

 private:
  int initializeCount_ = 0;
  int requestCount_ = 0;
  TrackingAuthorizationListener* pending_ = nullptr;
};

}  // namespace tt
