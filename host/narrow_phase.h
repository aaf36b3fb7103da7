// Narrow phase: colliders as exact world shapes, the overlap, push-out and ray tests between
// them, and the per-collider memo that keeps a shape while nothing it depends on changes.
// Internal to the physics files.
#pragma once
#include <cstdint>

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
// Recomputes `m` unless it still holds for `col` (bitwise the same fields, no pose change since).
const ShapeMemo& refreshMemo(ShapeMemo& m, const Collider& col, uint64_t chainStamp, uint64_t clock);

}  // namespace tt::narrow
