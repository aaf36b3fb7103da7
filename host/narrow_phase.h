// Narrow phase: colliders as exact world shapes, the overlap, push-out and ray tests between
// them, and the per-collider memo that keeps a shape while nothing it depends on changes.
// Internal to the physics files.
#pragma once
#include <cstdint>

#include "host/bits.h"
#include "host/colliders.h"
#include "host/math.h"

namespace tt::narrow {

// A collider in world space. Boxes: centre, unit axes and half extents. Spheres and capsules: a
// segment p0..p1 (a point for spheres) swept by radius r.
struct Shape {
  ColliderShape kind = ColliderShape::Box;
  Vec3 c;
  Vec3 axis[3];
  Vec3 half;
  Vec3 p0, p1;
  float r = 0;
};

// How far, and along which world direction, the swept sphere `m` must move to leave `s`.
struct Contact {
  Vec3 normal;
  float depth = 0;  // > 0: penetrating
};

// A collider's world shape, kept while its fields and the poses of its parent chain stay as they
// were: most colliders (walls, zones, seats) never move, and movers stand still between frames.
struct ShapeMemo {
  uint64_t at = 0;  // world pose clock when computed; 0: never
  Vec3 center;
  float dims[3] = {};  // box size; sphere radius; capsule radius and height
  Shape shape;
  Aabb box;
  bool finite = false;
  uint64_t version = 0;  // advances whenever a recomputation gives a different shape
};

// Upright capsule of the object's local y axis; radius scales with the larger horizontal scale.
Shape capsuleShape(const GameObject& o, Vec3 center, float radius, float height);
Shape shapeOf(const Collider& col);
Aabb boundsOf(const Shape& s);
bool finiteShape(const Shape& s);
// Exact overlap; touching counts.
bool overlaps(const Shape& a, const Shape& b);
Contact penetration(const Shape& m, const Shape& s);
// Distance along a unit ray to the shape, or a negative number (0 when the origin is inside).
float raycast(const Shape& s, Vec3 origin, Vec3 dir, float maxDist);
// A collider's size fields: box size; sphere radius; capsule radius and height.
inline void dimsOf(ColliderShape kind, const Collider& col, float (&d)[3]) {
  d[0] = d[1] = d[2] = 0;
  switch (kind) {
    case ColliderShape::Box: {
      Vec3 sz = static_cast<const BoxCollider&>(col).size();
      d[0] = sz.x;
      d[1] = sz.y;
      d[2] = sz.z;
      break;
    }
    case ColliderShape::Sphere: d[0] = static_cast<const SphereCollider&>(col).radius(); break;
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(col);
      d[0] = cp.radius();
      d[1] = cp.height();
      break;
    }
  }
}

void recomputeMemo(ShapeMemo& m, const Collider& col, uint64_t clock, const float (&d)[3]);

// Recomputes `m` unless it still holds for `col` (bitwise the same fields, no pose change since).
// Inline: every collider asks every step, and nearly always it holds.
inline const ShapeMemo& refreshMemo(ShapeMemo& m, const Collider& col, uint64_t chainStamp, uint64_t clock) {
  float d[3];
  if (m.at != 0 && chainStamp <= m.at && sameBits(m.center, col.center())) {
    dimsOf(m.shape.kind, col, d);  // a collider keeps its class: the memo's kind says which fields
    if (sameBits(m.dims, d)) return m;
  } else {
    dimsOf(col.shape(), col, d);
  }
  recomputeMemo(m, col, clock, d);
  return m;
}

}  // namespace tt::narrow
