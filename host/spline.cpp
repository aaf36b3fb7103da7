#include "host/spline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/bits.h"
#include "host/object.h"
#include "host/world.h"

namespace tt {

namespace {

constexpr int kSamplesPerSegment = 32;
constexpr float kEndSnap = 1e-3f;

float clamp01(float t) { return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f; }

// Point at fraction u of the segment p1..p2 of a centripetal Catmull-Rom curve (Barry-Goldman).
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
  auto knot = [](Vec3 a, Vec3 b) { return std::max(std::sqrt(distance(a, b)), 1e-4f); };
  float t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  float t = t1 + (t2 - t1) * u;
  Vec3 a1 = p0 * ((t1 - t) / (t1 - t0)) + p1 * ((t - t0) / (t1 - t0));
  Vec3 a2 = p1 * ((t2 - t) / (t2 - t1)) + p2 * ((t - t1) / (t2 - t1));
  Vec3 a3 = p2 * ((t3 - t) / (t3 - t2)) + p3 * ((t - t2) / (t3 - t2));
  Vec3 b1 = a1 * ((t2 - t) / (t2 - t0)) + a2 * ((t - t0) / (t2 - t0));
  Vec3 b2 = a2 * ((t3 - t) / (t3 - t1)) + a3 * ((t - t1) / (t3 - t1));
  return b1 * ((t2 - t) / (t2 - t1)) + b2 * ((t - t1) / (t2 - t1));
}

}  // namespace

void SplinePath::refreshSlow() const {
  // Every follower asks several times a frame and paths rarely move: while neither the points nor
  // the pose of the path's object or an ancestor changed, the samples stand as they are.
  // Points handed in since the last look count as changed only if they differ from the kept ones;
  // from here on a valid cache has cachedPoints_ == points_.
  if (pointsTouched_) {
    if (cacheValid_ && !samePoints()) cacheValid_ = false;
    pointsTouched_ = false;
  }
  const GameObject& obj = gameObject();
  if (cacheValid_ && obj.chainPoseStamp() <= cachedAtClock_) {
    cachedAtClock_ = world().poseClock();  // nothing of it moved up to now: the next look is the quick one
    return;
  }
  cachedAtClock_ = world().poseClock();
  Vec3 frame[4] = {obj.transformPoint({0, 0, 0}), obj.transformPoint({1, 0, 0}), obj.transformPoint({0, 1, 0}),
                   obj.transformPoint({0, 0, 1})};
  if (cacheValid_ && std::equal(frame, frame + 4, cachedFrame_)) return;
  cacheValid_ = true;
  ++version_;
  cachedPoints_ = points_;
  cachedHasNaN_ = std::any_of(points_.begin(), points_.end(),
                              [](Vec3 v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); });
  std::copy(frame, frame + 4, cachedFrame_);

  // World control points without repeats (a repeated point would give a zero knot interval).
  std::vector<Vec3> p;
  for (Vec3 local : points_) {
    if (!local.isFinite()) continue;
    Vec3 w = obj.transformPoint(local);
    if (p.empty() || (w - p.back()).sqrLength() > kZeroSqrLength) p.push_back(w);
  }
  samples_.clear();
  cumulative_.clear();
  if (p.size() <= 2) {
    samples_ = p;
  } else {
    samples_.push_back(p[0]);
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      // The ends get mirrored phantom neighbours, so the curve starts and ends at real points.
      Vec3 p0 = i == 0 ? p[0] * 2.0f - p[1] : p[i - 1];
      Vec3 p3 = i + 2 < p.size() ? p[i + 2] : p[i + 1] * 2.0f - p[i];
      for (int k = 1; k < kSamplesPerSegment; ++k)
        samples_.push_back(catmullRom(p0, p[i], p[i + 1], p3, float(k) / kSamplesPerSegment));
      samples_.push_back(p[i + 1]);
    }
  }
  float total = 0;
  for (size_t i = 0; i < samples_.size(); ++i) {
    if (i > 0) total += distance(samples_[i - 1], samples_[i]);
    cumulative_.push_back(total);
  }
}

float SplinePath::length() const {
  refresh();
  return cumulative_.empty() ? 0.0f : cumulative_.back();
}

size_t SplinePath::locate(float s, float& frac) const {
  // Callers guarantee at least two samples.
  auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), s);
  size_t i = it == cumulative_.begin() ? 0 : size_t(it - cumulative_.begin()) - 1;
  i = std::min(i, samples_.size() - 2);
  float seg = cumulative_[i + 1] - cumulative_[i];
  frac = seg > 0 ? std::clamp((s - cumulative_[i]) / seg, 0.0f, 1.0f) : 0.0f;
  return i;
}

Vec3 SplinePath::evaluate(float t) const {
  refresh();
  if (samples_.empty()) return gameObject().position();
  if (samples_.size() == 1) return samples_[0];
  t = clamp01(t);
  if (t >= 1.0f) return samples_.back();
  float frac;
  size_t i = locate(t * cumulative_.back(), frac);
  return lerp(samples_[i], samples_[i + 1], frac);
}

Vec3 SplinePath::tangent(float t) const {
  refresh();
  if (samples_.size() < 2) return gameObject().forward();
  float frac;
  size_t i = locate(clamp01(t) * cumulative_.back(), frac);
  return (samples_[i + 1] - samples_[i]).normalized();
}

float SplinePath::project(Vec3 q) const {
  refresh();
  if (samples_.size() < 2 || !(cumulative_.back() > 0)) return 0;
  float best = INFINITY, bestS = 0;
  for (size_t i = 0; i + 1 < samples_.size(); ++i) {
    Vec3 a = samples_[i], ab = samples_[i + 1] - a;
    float len2 = ab.sqrLength();
    float u = len2 > 0 ? std::clamp(dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    float d = (a + ab * u - q).sqrLength();
    if (d < best) {
      best = d;
      bestS = cumulative_[i] + (cumulative_[i + 1] - cumulative_[i]) * u;
    }
  }
  return bestS / cumulative_.back();
}

// ---- SplineFollower ----------------------------------------------------------------------------

void SplineFollower::setPosition(float t) {
  position = clamp01(t);
  place();
}

void SplineFollower::start() { place(); }

void SplineFollower::place() {
  if (SplinePath* p = path.get()) {
    p->refresh();
    placeOn(*p);
  }
}

void SplineFollower::update() {
  SplinePath* p = path.get();
  if (!p || !alive()) return;
  float len = p->length();
  float pos = clamp01(position);
  if (len > 0 && std::isfinite(followSpeed)) pos = clamp01(pos + followSpeed * deltaTime() / len);
  // Float sums of per-frame steps fall a hair short; within a millimetre of the end is the end.
  if (followSpeed > 0 && (1.0f - pos) * len < kEndSnap) pos = 1.0f;
  position = pos;
  placeOn(*p);  // length() refreshed it
}

// Inline: every follower asks every frame and most stand still; the placing itself stays out of line.
inline void SplineFollower::placeOn(SplinePath& p) {
  if (!placedStillHolds(p)) placeNow(p);
}

inline bool SplineFollower::placedStillHolds(const SplinePath& p) const {
  return placed_.clock != 0 && placed_.path == p.id() && placed_.pathVersion == p.version_ &&
         sameBits(placed_.position, position) && placed_.faceDirection == faceDirection &&
         gameObject().chainPoseStamp() <= placed_.clock;
}

void SplineFollower::placeNow(SplinePath& p) {
  GameObject& obj = gameObject();
  uint64_t pathVersion = p.version_;
  // One look-up of the sample segment serves the point and, unless placing moved the path, the
  // direction (the same segment SplinePath::tangent would find).
  const std::vector<Vec3>& samples = p.samples_;
  size_t i = 0;
  float t = clamp01(position);
  Vec3 at;
  if (samples.empty()) {
    at = p.gameObject().position();
  } else if (samples.size() == 1) {
    at = samples[0];
  } else {
    float frac;
    i = p.locate(t * p.cumulative_.back(), frac);
    at = t >= 1.0f ? samples.back() : lerp(samples[i], samples[i + 1], frac);
  }
  obj.setPosition(at);
  if (faceDirection) {
    p.refresh();  // placing this object may have moved the path
    Vec3 dir;
    if (p.version_ == pathVersion && samples.size() >= 2) dir = (samples[i + 1] - samples[i]).normalized();
    else dir = p.tangent(position);
    dir.y = 0;
    if (dir.sqrLength() > kZeroSqrLength) obj.setRotation(Quat::lookRotation(dir));
  }
  placed_ = {p.id(), pathVersion, position, faceDirection, world().poseClock()};
}

}  // namespace tt
