// Narrow phase: world shapes of colliders and the exact tests between them.
#include "host/narrow_phase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/bits.h"
#include "host/object.h"

namespace tt::narrow {

// Touching counts as overlap; this absorbs the rounding of exactly touching shapes.
constexpr float kTouch = 1e-5f;

namespace {

Vec3 absv(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float comp(Vec3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
Vec3 toLocal(const Shape& box, Vec3 w) {
  Vec3 d = w - box.c;
  return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])};
}
Vec3 dirToLocal(const Shape& box, Vec3 d) { return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])}; }
Vec3 dirToWorld(const Shape& box, Vec3 l) { return box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z; }

}  // namespace

// Upright capsule of the object's local y axis; radius scales with the larger horizontal scale.
Shape capsuleShape(const GameObject& o, Vec3 center, float radius, float height) {
  Vec3 s = absv(o.lossyScale());
  Shape sh;
  sh.kind = ColliderShape::Capsule;
  sh.c = o.transformPoint(center);
  sh.r = std::fabs(radius) * std::max(s.x, s.z);
  float halfSeg = std::max(0.0f, std::fabs(height) * s.y * 0.5f - sh.r);
  Vec3 up = o.rotation() * Vec3{0, 1, 0};
  sh.p0 = sh.c - up * halfSeg;
  sh.p1 = sh.c + up * halfSeg;
  return sh;
}

Shape shapeOf(const Collider& col) {
  const GameObject& o = col.gameObject();
  switch (col.shape()) {
    case ColliderShape::Box: {
      const auto& b = static_cast<const BoxCollider&>(col);
      Shape sh;
      sh.kind = ColliderShape::Box;
      sh.c = o.transformPoint(col.center());
      Quat q = o.rotation();
      sh.axis[0] = q * Vec3{1, 0, 0};
      sh.axis[1] = q * Vec3{0, 1, 0};
      sh.axis[2] = q * Vec3{0, 0, 1};
      sh.half = scale(absv(b.size()), absv(o.lossyScale())) * 0.5f;
      return sh;
    }
    case ColliderShape::Sphere: {
      const auto& sp = static_cast<const SphereCollider&>(col);
      Vec3 s = absv(o.lossyScale());
      Shape sh;
      sh.kind = ColliderShape::Sphere;
      sh.c = sh.p0 = sh.p1 = o.transformPoint(col.center());
      sh.r = std::fabs(sp.radius()) * std::max({s.x, s.y, s.z});
      return sh;
    }
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(col);
      return capsuleShape(o, col.center(), cp.radius(), cp.height());
    }
  }
  return {};
}

Aabb boundsOf(const Shape& s) {
  if (s.kind == ColliderShape::Box) {
    Vec3 e;
    for (int j = 0; j < 3; ++j) e += absv(s.axis[j]) * comp(s.half, j);
    return {s.c - e, s.c + e};
  }
  Vec3 r{s.r, s.r, s.r};
  return {vmin(s.p0, s.p1) - r, vmax(s.p0, s.p1) + r};
}

namespace {

// Closest points of segments p1..q1 and p2..q2 (Ericson, Real-Time Collision Detection 5.1.9).
float segSegSqr(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2, Vec3& c1, Vec3& c2) {
  constexpr float eps = 1e-12f;
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  float s = 0, t = 0;
  if (a <= eps && e <= eps) {
  } else if (a <= eps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = dot(d1, r);
    if (e <= eps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = dot(d1, d2), denom = a * e - b * b;
      s = denom > eps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
  return (c1 - c2).sqrLength();
}

float pointBoxSqr(Vec3 x, Vec3 h) {
  float d = 0;
  for (int k = 0; k < 3; ++k) {
    float o = std::fabs(comp(x, k)) - comp(h, k);
    if (o > 0) d += o * o;
  }
  return d;
}

// Squared distance from the segment a + t d (box frame, t in 0..1) to a box of half extents h,
// minimised exactly: the distance is convex and quadratic between the points where the segment
// crosses a face plane, so each such piece is minimised in closed form.
float segBoxSqr(Vec3 a, Vec3 d, Vec3 h, float& tBest) {
  float ts[8];
  int n = 0;
  ts[n++] = 0;
  ts[n++] = 1;
  for (int k = 0; k < 3; ++k) {
    float dk = comp(d, k);
    if (std::fabs(dk) < 1e-12f) continue;
    for (float sgn : {-1.0f, 1.0f}) {
      float t = (sgn * comp(h, k) - comp(a, k)) / dk;
      if (t > 0 && t < 1) ts[n++] = t;
    }
  }
  for (int i = 1; i < n; ++i)  // at most 8 values
    for (int j = i; j > 0 && ts[j] < ts[j - 1]; --j) std::swap(ts[j], ts[j - 1]);
  float best = std::numeric_limits<float>::infinity();
  tBest = 0;
  for (int i = 0; i + 1 < n; ++i) {
    float t0 = ts[i], t1 = ts[i + 1], tm = 0.5f * (t0 + t1);
    float num = 0, den = 0;
    for (int k = 0; k < 3; ++k) {
      float ak = comp(a, k), dk = comp(d, k), hk = comp(h, k), x = ak + tm * dk;
      float off = x > hk ? ak - hk : x < -hk ? ak + hk : 0;
      if (x > hk || x < -hk) {
        num += dk * off;
        den += dk * dk;
      }
    }
    float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
    float f = pointBoxSqr(a + d * t, h);
    if (f < best) {
      best = f;
      tBest = t;
    }
  }
  return best;
}

// Separating-axis test of two oriented boxes (Ericson 4.4.1); the small term added to the
// absolute rotation keeps near-parallel edge pairs from making up an axis.
bool boxBox(const Shape& A, const Shape& B) {
  float R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = dot(A.axis[i], B.axis[j]);
      AR[i][j] = std::fabs(R[i][j]) + 1e-6f;
    }
  Vec3 tw = B.c - A.c;
  float t[3] = {dot(tw, A.axis[0]), dot(tw, A.axis[1]), dot(tw, A.axis[2])};
  float a[3] = {A.half.x, A.half.y, A.half.z}, b[3] = {B.half.x, B.half.y, B.half.z};
  for (int i = 0; i < 3; ++i) {
    float rb = b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2];
    if (std::fabs(t[i]) > a[i] + rb + kTouch) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j];
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + b[j] + kTouch) return false;
  }
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
      float rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
      float d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
      if (std::fabs(d) > ra + rb + kTouch) return false;
    }
  }
  return true;
}

float segShapeBoxSqr(const Shape& seg, const Shape& box, float& t) {
  Vec3 a = toLocal(box, seg.p0);
  return segBoxSqr(a, dirToLocal(box, seg.p1 - seg.p0), box.half, t);
}

}  // namespace

bool overlaps(const Shape& a, const Shape& b) {
  bool aBox = a.kind == ColliderShape::Box, bBox = b.kind == ColliderShape::Box;
  float t;
  if (aBox && bBox) return boxBox(a, b);
  if (aBox || bBox) {
    const Shape& box = aBox ? a : b;
    const Shape& seg = aBox ? b : a;
    float r = seg.r + kTouch;
    return segShapeBoxSqr(seg, box, t) <= r * r;
  }
  Vec3 c1, c2;
  float r = a.r + b.r + kTouch;
  return segSegSqr(a.p0, a.p1, b.p0, b.p1, c1, c2) <= r * r;
}

Contact penetration(const Shape& m, const Shape& s) {
  Contact ct;
  if (s.kind == ColliderShape::Box) {
    Vec3 a = toLocal(s, m.p0), d = dirToLocal(s, m.p1 - m.p0);
    float t;
    float sq = segBoxSqr(a, d, s.half, t);
    if (sq > 1e-8f) {
      Vec3 x = a + d * t;
      Vec3 q{std::clamp(x.x, -s.half.x, s.half.x), std::clamp(x.y, -s.half.y, s.half.y),
             std::clamp(x.z, -s.half.z, s.half.z)};
      float dist = std::sqrt(sq);
      ct.depth = m.r - dist;
      ct.normal = dirToWorld(s, (x - q) / dist);
      return ct;
    }
    // The core segment is inside the box: push out through the nearest face.
    Vec3 e0 = a, e1 = a + d;
    ct.depth = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k)
      for (float sgn : {-1.0f, 1.0f}) {
        float push = comp(s.half, k) + m.r - std::min(sgn * comp(e0, k), sgn * comp(e1, k));
        if (push < ct.depth) {
          ct.depth = push;
          Vec3 n;
          (k == 0 ? n.x : k == 1 ? n.y : n.z) = sgn;
          ct.normal = dirToWorld(s, n);
        }
      }
    return ct;
  }
  Vec3 c1, c2;
  float dist = std::sqrt(segSegSqr(m.p0, m.p1, s.p0, s.p1, c1, c2));
  ct.depth = m.r + s.r - dist;
  if (dist > 1e-6f) {
    ct.normal = (c1 - c2) / dist;
  } else {
    Vec3 h = m.c - s.c;
    h.y = 0;
    ct.normal = h.sqrLength() > 1e-12f ? h.normalized() : Vec3{1, 0, 0};
  }
  return ct;
}

// Distance along a unit ray to the shape, or a negative number (0 when the origin is inside).
float raycast(const Shape& s, Vec3 origin, Vec3 dir, float maxDist) {
  if (s.kind == ColliderShape::Box) {
    Vec3 o = toLocal(s, origin), d = dirToLocal(s, dir);
    float tmin = 0, tmax = maxDist;
    for (int k = 0; k < 3; ++k) {
      float ok = comp(o, k), dk = comp(d, k), hk = comp(s.half, k);
      if (std::fabs(dk) < 1e-12f) {
        if (std::fabs(ok) > hk) return -1;
        continue;
      }
      float t1 = (-hk - ok) / dk, t2 = (hk - ok) / dk;
      if (t1 > t2) std::swap(t1, t2);
      tmin = std::max(tmin, t1);
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return -1;
    }
    return tmin;
  }
  // Distance from the ray to the core segment is convex along the ray: find the closest
  // approach, then bisect for the first point within the radius.
  auto distAt = [&](float t) {
    Vec3 c1, c2, p = origin + dir * t;
    return std::sqrt(segSegSqr(p, p, s.p0, s.p1, c1, c2));
  };
  if (distAt(0) <= s.r) return 0;
  Vec3 c1, c2;
  float closest = std::sqrt(segSegSqr(origin, origin + dir * maxDist, s.p0, s.p1, c1, c2));
  if (closest > s.r + kTouch) return -1;
  float lo = 0, hi = dot(c1 - origin, dir);
  for (int i = 0; i < 40; ++i) {
    float mid = 0.5f * (lo + hi);
    (distAt(mid) <= s.r ? hi : lo) = mid;
  }
  return hi;
}

bool finiteShape(const Shape& s) {
  return s.c.isFinite() && s.p0.isFinite() && s.p1.isFinite() && s.half.isFinite() && std::isfinite(s.r);
}

// Recomputes `m` from the collider's fields `d` and its object's pose now.
void recomputeMemo(ShapeMemo& m, const Collider& col, uint64_t clock, const float (&d)[3]) {
  m.at = clock;
  m.center = col.center();
  std::memcpy(m.dims, d, sizeof d);
  Shape fresh = shapeOf(col);
  if (m.version == 0 || !sameBits(fresh, m.shape)) ++m.version;
  m.shape = fresh;
  m.finite = finiteShape(m.shape);
  m.box = boundsOf(m.shape);
}

}  // namespace tt::narrow
