// Spline paths placed in the scene and followers that walk them.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/world.h"

namespace tt {

// A smooth curve (centripetal Catmull-Rom) through control points given in the object's local
// space, parameterised by arc length. No points: the object's position; one point: that point;
// two points: a straight line. Samples are cached in world space and rebuilt when the points or
// the object's pose change.
class SplinePath : public ComponentT<SplinePath> {
 public:
  static constexpr const char* kTypeName = "SplinePath";

  // The control points ("points" in a scene). Set through setPoints or the scene fields only, so
  // the kept curve knows when to look at them again instead of comparing them at every question.
  const std::vector<Vec3>& points() const { return points_; }
  void setPoints(std::vector<Vec3> points) {
    points_ = std::move(points);
    pointsTouched_ = true;
  }
  void fields(FieldVisitor& v) override {
    v("points", points_);
    pointsTouched_ = true;  // a visitor may write them, even after it returns (copying fields)
  }
  float length() const;
  // World position and direction at fraction t of the length (0 start, 1 end; clamped).
  Vec3 evaluate(float t) const;
  Vec3 tangent(float t) const;
  // Fraction of the length nearest to a world point.
  float project(Vec3 worldPoint) const;
  // Advances whenever the curve is rebuilt (its points or the pose of its object changed).
  uint64_t version() const {
    refresh();
    return version_;
  }

 private:
  friend class SplineFollower;  // places its object from one refresh
  // No points handed in and no pose anywhere changed since the last look (inline: asked many
  // times a frame), or else the full check.
  void refresh() const {
    if (!(cacheValid_ && !pointsTouched_ && worldPoseClock() == cachedAtClock_)) refreshSlow();
  }
  // cachedPoints_ == points_. Bit for bit the same and free of NaN is equal; anything else is
  // compared value by value (0 and -0 are equal).
  bool samePoints() const {
    if (cachedPoints_.size() != points_.size()) return false;
    if (points_.empty()) return true;
    if (!cachedHasNaN_ && std::memcmp(cachedPoints_.data(), points_.data(), points_.size() * sizeof(Vec3)) == 0)
      return true;
    return cachedPoints_ == points_;
  }
  void refreshSlow() const;
  uint64_t worldPoseClock() const { return world().poseClock(); }
  // Index i of the sample segment [i, i+1] holding arc length s, and the fraction within it.
  size_t locate(float s, float& frac) const;
  std::vector<Vec3> points_;
  // points_ may differ from cachedPoints_; while false and the cache is valid they are the same.
  mutable bool pointsTouched_ = false;
  mutable std::vector<Vec3> cachedPoints_;
  mutable bool cachedHasNaN_ = false;  // some coordinate of cachedPoints_ is NaN
  mutable Vec3 cachedFrame_[4];        // the object's transform of origin and unit axes
  mutable bool cacheValid_ = false;
  mutable uint64_t cachedAtClock_ = 0;     // world pose clock when the frame was last read
  mutable std::vector<Vec3> samples_;      // world positions along the curve
  mutable std::vector<float> cumulative_;  // arc length at each sample
  mutable uint64_t version_ = 0;
};

// Moves and turns its object along `path` at `followSpeed` units per second; stops at the end
// (position 1). While it has a path it places its object on the path every frame (also at speed
// 0); without one it does nothing. Facing turns about world up only.
class SplineFollower : public ComponentT<SplineFollower> {
 public:
  static constexpr const char* kTypeName = "SplineFollower";
  Ref<SplinePath> path;
  float position = 0;     // 0..1 along the path
  float followSpeed = 1;  // units per second
  bool faceDirection = true;

  void fields(FieldVisitor& v) override {
    v("path", path);
    v("position", position);
    v("followSpeed", followSpeed, kSpeedRange);
    v("faceDirection", faceDirection);
  }
  void setPath(SplinePath* p) { path = p; }
  // Places the object at once at the given fraction of the path.
  void setPosition(float t);
  bool atEnd() const { return position >= 1.0f; }

  void start() override;
  void update() override;

 private:
  void place();
  // Right after a refresh of `p`: places the object unless the last placing still stands.
  void placeOn(SplinePath& p);
  bool placedStillHolds(const SplinePath& p) const;
  void placeNow(SplinePath& p);
  // What the last placing used; while all of it holds and nothing moved the object since, placing
  // again would give the same pose to the last bit, so it is skipped (most followers stand still).
  struct Placed {
    ComponentId path;  // an id, not a pointer: a new path may reuse the memory of a gone one
    uint64_t pathVersion = 0;
    float position = 0;
    bool faceDirection = false;
    uint64_t clock = 0;  // the world pose clock just after placing; 0: never placed
  } placed_;
};

}  // namespace tt
