// Physics step: bodies move, overlaps are found through a broad phase of uniform grids, and the
// trigger reports go out (leave reports first, then enter and stay, each in pair order).
#include "host/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/object.h"
#include "host/world.h"

namespace tt {

// ---- geometry ------------------------------------------------------------------------------------

namespace {

// Touching counts as overlap; this absorbs the rounding of exactly touching shapes.
constexpr float kTouch = 1e-5f;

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

Vec3 absv(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float comp(Vec3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
Vec3 toLocal(const Shape& box, Vec3 w) {
  Vec3 d = w - box.c;
  return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])};
}
Vec3 dirToLocal(const Shape& box, Vec3 d) {
  return {dot(d, box.axis[0]), dot(d, box.axis[1]), dot(d, box.axis[2])};
}
Vec3 dirToWorld(const Shape& box, Vec3 l) {
  return box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}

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
      sh.c = o.transformPoint(col.center);
      Quat q = o.rotation();
      sh.axis[0] = q * Vec3{1, 0, 0};
      sh.axis[1] = q * Vec3{0, 1, 0};
      sh.axis[2] = q * Vec3{0, 0, 1};
      sh.half = scale(absv(b.size), absv(o.lossyScale())) * 0.5f;
      return sh;
    }
    case ColliderShape::Sphere: {
      const auto& sp = static_cast<const SphereCollider&>(col);
      Vec3 s = absv(o.lossyScale());
      Shape sh;
      sh.kind = ColliderShape::Sphere;
      sh.c = sh.p0 = sh.p1 = o.transformPoint(col.center);
      sh.r = std::fabs(sp.radius) * std::max({s.x, s.y, s.z});
      return sh;
    }
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(col);
      return capsuleShape(o, col.center, cp.radius, cp.height);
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
      if (t < 0) { t = 0; s = std::clamp(-c / a, 0.0f, 1.0f); }
      else if (t > 1) { t = 1; s = std::clamp((b - c) / a, 0.0f, 1.0f); }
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
      if (x > hk || x < -hk) { num += dk * off; den += dk * dk; }
    }
    float t = den > 0 ? std::clamp(-num / den, t0, t1) : t0;
    float f = pointBoxSqr(a + d * t, h);
    if (f < best) { best = f; tBest = t; }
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

// How far, and along which world direction, the swept sphere `m` must move to leave `s`.
struct Contact {
  Vec3 normal;
  float depth = 0;  // > 0: penetrating
};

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
  return s.c.isFinite() && s.p0.isFinite() && s.p1.isFinite() && s.half.isFinite() &&
         std::isfinite(s.r);
}

// A collider's world shape, kept while its fields and the poses of its parent chain stay as they
// were: most colliders (walls, zones, seats) never move, and movers stand still between frames.
struct ShapeMemo {
  uint64_t at = 0;  // world pose clock when computed; 0: never
  Vec3 center;
  float dims[3] = {};  // box size; sphere radius; capsule radius and height
  Shape shape;
  Aabb box;
  bool finite = false;
  uint64_t gridBuild = 0;  // the static grid build that holds this collider (see Broad)
  uint32_t gridIndex = 0;
};

void dimsOf(const Collider& col, float (&d)[3]) {
  d[0] = d[1] = d[2] = 0;
  switch (col.shape()) {
    case ColliderShape::Box: {
      Vec3 sz = static_cast<const BoxCollider&>(col).size;
      d[0] = sz.x; d[1] = sz.y; d[2] = sz.z;
      break;
    }
    case ColliderShape::Sphere: d[0] = static_cast<const SphereCollider&>(col).radius; break;
    case ColliderShape::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(col);
      d[0] = cp.radius; d[1] = cp.height;
      break;
    }
  }
}

// Recomputes `m` unless it still holds for `col` (bitwise the same fields, no pose change since).
const ShapeMemo& refreshMemo(ShapeMemo& m, const Collider& col, uint64_t chainStamp, uint64_t clock) {
  float d[3];
  dimsOf(col, d);
  if (m.at != 0 && chainStamp <= m.at && std::memcmp(&m.center, &col.center, sizeof(Vec3)) == 0 &&
      std::memcmp(m.dims, d, sizeof d) == 0)
    return m;
  m.at = clock;
  m.center = col.center;
  std::memcpy(m.dims, d, sizeof d);
  m.shape = shapeOf(col);
  m.finite = finiteShape(m.shape);
  m.box = boundsOf(m.shape);
  return m;
}

}  // namespace

// ---- colliders and bodies ------------------------------------------------------------------------

void Collider::colliderFields(FieldVisitor& v) {
  v("isTrigger", isTrigger);
  v("center", center);
  v("enabled", enabled_);
}

bool Collider::participates() const {
  return alive() && enabled_ && gameObject().activeInHierarchy();
}

GameObject* Collider::bodyObject() const { return world().physics().bodyOf(gameObject()); }

void Collider::awake() { world().physics().addCollider(*this); }
void Collider::onDestroy() { world().physics().removeCollider(*this); }

void RigidBody::awake() { world().physics().addBody(*this); }
void RigidBody::onDestroy() { world().physics().removeBody(*this); }
void CharacterController::awake() { world().physics().addBody(*this); }
void CharacterController::onDestroy() { world().physics().removeBody(*this); }

GameObject* Physics::bodyOf(const GameObject& obj) const {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (o->bodyCount_ > 0) return const_cast<GameObject*>(o);
  return nullptr;
}

bool Physics::chainOf(const GameObject& obj, GameObject*& body, uint64_t& poseStamp) const {
  bool active = !obj.template_;
  body = nullptr;
  poseStamp = 0;
  for (const GameObject* o = &obj; o; o = o->parent()) {
    active = active && o->active_;
    if (!body && o->bodyCount_ > 0) body = const_cast<GameObject*>(o);
    poseStamp = std::max(poseStamp, o->poseStamp_);
  }
  return active;
}

void Physics::addBody(Component& c) {
  ++c.gameObject().bodyCount_;
  if (dynamic_cast<RigidBody*>(&c)) rigidBodies_.push_back(c.id());
}

void Physics::removeBody(Component& c) {
  int& n = c.gameObject().bodyCount_;
  if (n > 0) --n;
}

void Physics::moveBodies(double dt) {
  size_t live = 0;
  for (size_t i = 0; i < rigidBodies_.size(); ++i) {
    auto* rb = static_cast<RigidBody*>(world_.get(rigidBodies_[i]));
    if (!rb) continue;
    rigidBodies_[live++] = rigidBodies_[i];
    GameObject& o = rb->gameObject();
    if (!o.activeInHierarchy() || !rb->velocity.isFinite()) continue;
    if (rb->velocity.sqrLength() == 0) continue;
    o.setPosition(o.position() + rb->velocity * float(dt));
  }
  rigidBodies_.resize(live);
}

// ---- broad phase ---------------------------------------------------------------------------------

namespace {

struct Proxy {
  ComponentId id;
  Collider* col = nullptr;
  GameObject* obj = nullptr;
  GameObject* body = nullptr;  // nullptr: static
  const Shape* shape = nullptr;  // in Broad::memos, which stay put for the whole step
  ShapeMemo* memo = nullptr;
  Aabb box;
  bool trigger = false;
};

// Uniform grid keys: three cell coordinates of 21 bits packed in one integer.
struct CellRange {
  int lo[3], hi[3];
  // In double: a collider as wide as the whole grid spans 2^63 cells, past long long.
  double count() const {
    return double(hi[0] - lo[0] + 1) * double(hi[1] - lo[1] + 1) * double(hi[2] - lo[2] + 1);
  }
};

int cellCoord(float v, float inv) {
  float c = std::floor(v * inv);
  return int(std::clamp(c, -1048576.0f, 1048575.0f));
}
CellRange cellsOf(const Aabb& b, float inv) {
  return {{cellCoord(b.min.x, inv), cellCoord(b.min.y, inv), cellCoord(b.min.z, inv)},
          {cellCoord(b.max.x, inv), cellCoord(b.max.y, inv), cellCoord(b.max.z, inv)}};
}
uint64_t cellKey(int x, int y, int z) {
  auto u = [](int v) { return uint64_t(uint32_t(v + 1048576) & 0x1FFFFF); };
  return (u(x) << 42) | (u(y) << 21) | u(z);
}
// The one cell that reports a pair found in several: the cell of the overlap's min corner.
uint64_t ownerCell(const Aabb& a, const Aabb& b, float inv) {
  Vec3 m = vmax(a.min, b.min);
  return cellKey(cellCoord(m.x, inv), cellCoord(m.y, inv), cellCoord(m.z, inv));
}

// Objects that span more cells than this (floors, long walls) are tested against everything
// instead. A collider about as large as a cell spans up to 2 x 2 x 2 cells, so this must be well
// above 8, or nearly every collider lands on the everything list and the cost grows with the square.
constexpr double kMaxCells = 64;

float cellSizeFor(const std::vector<Proxy>& ps, float factor) {
  if (ps.empty()) return 1;
  std::vector<float> ext;
  ext.reserve(ps.size());
  for (const Proxy& p : ps) {
    Vec3 e = p.box.max - p.box.min;
    ext.push_back(std::max({e.x, e.y, e.z}));
  }
  auto mid = ext.begin() + ext.size() / 2;
  std::nth_element(ext.begin(), mid, ext.end());
  return std::clamp(*mid * factor, 0.25f, 64.0f);
}

bool mayReport(const Proxy& a, const Proxy& b) {
  return (a.trigger || b.trigger) && a.body != b.body;
}

}  // namespace

struct Physics::Memo : ShapeMemo {};

struct Physics::Broad {
  std::vector<Memo> memos;  // by collider slot (Physics::colliders_)
  std::vector<Proxy> moving, statics;
  // Static grid of the static colliders as they were at its last build. Statics that came or
  // moved since then go into the per-step grid with the movers instead (two statics never make
  // a pair); when many have piled up there, or many grid entries are gone, the grid is rebuilt.
  uint64_t gridBuild = 0;
  std::vector<std::pair<ComponentId, Aabb>> staticKey;  // grid entries: collider, box when built
  std::vector<int32_t> gridProxy;  // per grid entry: its proxy in `statics` this step, or -1
  std::vector<uint32_t> loose;     // statics this step that the grid does not hold as they are
  float staticInv = 1;
  std::vector<std::pair<uint64_t, uint32_t>> staticCells;  // sorted by cell
  // Where each cell's entries are in staticCells. The cells the statics cover form a box; when
  // that box is small enough its cells are counted x-major (as cellKey sorts) in a dense table,
  // otherwise the cell keys are looked up by binary search.
  int cellLo[3] = {0, 0, 0}, cellHi[3] = {-1, -1, -1};
  bool dense = false;
  std::vector<uint32_t> denseStart;  // dense: entries of cell c are [denseStart[c], denseStart[c + 1])
  std::vector<uint64_t> keys;        // sparse: each cell key once, sorted
  std::vector<uint32_t> keyStart;    // sparse: entries of keys[i] are [keyStart[i], keyStart[i + 1])
  std::vector<uint32_t> staticLarge;
  std::vector<uint8_t> staticIsLarge;
  // Moving grid scratch, rebuilt every step.
  std::vector<std::pair<uint64_t, uint32_t>> movingCells;
  std::vector<uint32_t> movingLarge;
  struct Found {
    PairKey key;
    const Proxy* a;
    const Proxy* b;
  };
  std::vector<Found> found;

  void add(const Proxy& p, const Proxy& q) {
    if (!overlaps(*p.shape, *q.shape)) return;
    bool pFirst = p.id.index < q.id.index;
    const Proxy& a = pFirst ? p : q;
    const Proxy& b = pFirst ? q : p;
    found.push_back({{a.id, b.id}, &a, &b});
  }

  void placeStatics() {
    gridProxy.assign(staticKey.size(), -1);
    loose.clear();
    for (uint32_t i = 0; i < statics.size(); ++i) {
      const Proxy& p = statics[i];
      const ShapeMemo& m = *p.memo;
      bool kept = m.gridBuild == gridBuild && m.gridIndex < staticKey.size() &&
                  staticKey[m.gridIndex].first == p.id && staticKey[m.gridIndex].second.min == p.box.min &&
                  staticKey[m.gridIndex].second.max == p.box.max;
      if (kept) gridProxy[m.gridIndex] = int32_t(i);
      else loose.push_back(i);
    }
    size_t gone = staticKey.size() - (statics.size() - loose.size());
    if (loose.size() > 32 + statics.size() / 8 || gone > 32 + staticKey.size() / 2) rebuildStatics();
  }

  void rebuildStatics() {
    ++gridBuild;
    staticKey.clear();
    gridProxy.clear();
    loose.clear();
    for (uint32_t i = 0; i < statics.size(); ++i) {
      staticKey.push_back({statics[i].id, statics[i].box});
      gridProxy.push_back(int32_t(i));
      statics[i].memo->gridBuild = gridBuild;
      statics[i].memo->gridIndex = i;
    }
    // Cells fit the movers too: sized by many small statics (money on the floor), a walking
    // customer would span hundreds of cells. Any size finds the same pairs.
    float cell = cellSizeFor(statics, 1.0f);
    if (!moving.empty()) cell = std::max(cell, cellSizeFor(moving, 1.0f));
    staticInv = 1.0f / cell;
    staticCells.clear();
    staticLarge.clear();
    staticIsLarge.assign(statics.size(), 0);
    for (uint32_t i = 0; i < statics.size(); ++i) {
      CellRange r = cellsOf(statics[i].box, staticInv);
      if (r.count() > kMaxCells) { staticLarge.push_back(i); staticIsLarge[i] = 1; continue; }
      for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
          for (int z = r.lo[2]; z <= r.hi[2]; ++z) staticCells.push_back({cellKey(x, y, z), i});
    }
    std::sort(staticCells.begin(), staticCells.end());
    indexCells();
  }

  void indexCells() {
    for (int k = 0; k < 3; ++k) { cellLo[k] = 0; cellHi[k] = -1; }
    for (size_t i = 0; i < statics.size(); ++i) {
      if (staticIsLarge[i]) continue;
      CellRange r = cellsOf(statics[i].box, staticInv);
      for (int k = 0; k < 3; ++k) {
        bool first = cellHi[0] < cellLo[0];
        cellLo[k] = first ? r.lo[k] : std::min(cellLo[k], r.lo[k]);
        cellHi[k] = first ? r.hi[k] : std::max(cellHi[k], r.hi[k]);
      }
    }
    double cells = 1;
    for (int k = 0; k < 3; ++k) cells *= std::max(0, cellHi[k] - cellLo[k] + 1);
    dense = cells <= std::max(4096.0, 16.0 * double(staticCells.size()));
    denseStart.clear();
    keys.clear();
    keyStart.clear();
    if (dense) {
      denseStart.assign(size_t(cells) + 1, 0);
      for (const auto& [key, i] : staticCells) ++denseStart[denseIndex(key) + 1];
      for (size_t c = 1; c < denseStart.size(); ++c) denseStart[c] += denseStart[c - 1];
      return;
    }
    for (uint32_t i = 0; i < staticCells.size(); ++i)
      if (keys.empty() || keys.back() != staticCells[i].first) {
        keys.push_back(staticCells[i].first);
        keyStart.push_back(i);
      }
    keyStart.push_back(uint32_t(staticCells.size()));
  }

  size_t denseIndex(int x, int y, int z) const {
    size_t ny = size_t(cellHi[1] - cellLo[1] + 1), nz = size_t(cellHi[2] - cellLo[2] + 1);
    return (size_t(x - cellLo[0]) * ny + size_t(y - cellLo[1])) * nz + size_t(z - cellLo[2]);
  }
  size_t denseIndex(uint64_t key) const {
    auto coord = [](uint64_t bits) { return int(bits & 0x1FFFFF) - 1048576; };
    return denseIndex(coord(key >> 42), coord(key >> 21), coord(key));
  }

  // Entries of staticCells in cell (x, y, z), which lies within cellLo..cellHi.
  std::pair<uint32_t, uint32_t> entriesOf(int x, int y, int z, uint64_t key) const {
    if (dense) {
      size_t c = denseIndex(x, y, z);
      return {denseStart[c], denseStart[c + 1]};
    }
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it == keys.end() || *it != key) return {0, 0};
    size_t i = size_t(it - keys.begin());
    return {keyStart[i], keyStart[i + 1]};
  }

  // The proxy of grid entry e this step, or nullptr.
  const Proxy* held(uint32_t e) const { return gridProxy[e] < 0 ? nullptr : &statics[size_t(gridProxy[e])]; }

  void movingAgainstStatics() {
    for (const Proxy& m : moving) {
      for (uint32_t e : staticLarge)
        if (const Proxy* s = held(e); s && mayReport(m, *s) && m.box.overlaps(s->box)) add(m, *s);
      CellRange r = cellsOf(m.box, staticInv);
      if (r.count() > kMaxCells) {  // a huge moving collider: check every static one
        for (uint32_t e = 0; e < staticKey.size(); ++e)
          if (const Proxy* s = held(e); s && !staticIsLarge[e] && mayReport(m, *s) && m.box.overlaps(s->box))
            add(m, *s);
        continue;
      }
      // Cells outside the box the statics cover hold nothing (nor can they own a pair).
      for (int k = 0; k < 3; ++k) {
        r.lo[k] = std::max(r.lo[k], cellLo[k]);
        r.hi[k] = std::min(r.hi[k], cellHi[k]);
      }
      for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
          for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
            uint64_t key = cellKey(x, y, z);
            auto [from, to] = entriesOf(x, y, z, key);
            for (uint32_t k = from; k < to; ++k) {
              const Proxy* sp = held(staticCells[k].second);
              if (!sp) continue;
              const Proxy& s = *sp;
              if (!mayReport(m, s) || !m.box.overlaps(s.box)) continue;
              if (ownerCell(m.box, s.box, staticInv) != key) continue;
              add(m, s);
            }
          }
    }
  }

  // Movers against movers, then the loose statics against the movers, in a grid of the movers
  // built for this step.
  void movingAgainstMoving() {
    if (moving.empty()) return;  // nothing here can make a pair
    float inv = 1.0f / cellSizeFor(moving, 2.0f);
    movingCells.clear();
    movingLarge.clear();
    for (uint32_t i = 0; i < moving.size(); ++i) {
      CellRange r = cellsOf(moving[i].box, inv);
      if (r.count() > kMaxCells) { movingLarge.push_back(i); continue; }
      for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
          for (int z = r.lo[2]; z <= r.hi[2]; ++z) movingCells.push_back({cellKey(x, y, z), i});
    }
    std::sort(movingCells.begin(), movingCells.end());
    for (size_t i = 0; i < movingCells.size();) {
      size_t j = i;
      uint64_t key = movingCells[i].first;
      while (j < movingCells.size() && movingCells[j].first == key) ++j;
      for (size_t a = i; a < j; ++a)
        for (size_t b = a + 1; b < j; ++b) {
          const Proxy& p = moving[movingCells[a].second];
          const Proxy& q = moving[movingCells[b].second];
          if (!mayReport(p, q) || !p.box.overlaps(q.box)) continue;
          if (ownerCell(p.box, q.box, inv) != key) continue;
          add(p, q);
        }
      i = j;
    }
    for (size_t li = 0; li < movingLarge.size(); ++li) {
      const Proxy& l = moving[movingLarge[li]];
      for (uint32_t k = 0; k < moving.size(); ++k) {
        if (k == movingLarge[li]) continue;
        bool otherLarge = std::binary_search(movingLarge.begin(), movingLarge.end(), k);
        if (otherLarge && k < movingLarge[li]) continue;  // that pair was seen from the other side
        if (mayReport(l, moving[k]) && l.box.overlaps(moving[k].box)) add(l, moving[k]);
      }
    }
    looseAgainstMoving(inv);
  }

  void looseAgainstMoving(float inv) {
    for (uint32_t i : loose) {
      const Proxy& s = statics[i];
      for (uint32_t l : movingLarge)
        if (mayReport(s, moving[l]) && s.box.overlaps(moving[l].box)) add(s, moving[l]);
      CellRange r = cellsOf(s.box, inv);
      if (r.count() > kMaxCells) {  // a huge static: check every mover in the grid
        for (uint32_t k = 0; k < moving.size(); ++k)
          if (!std::binary_search(movingLarge.begin(), movingLarge.end(), k) && mayReport(s, moving[k]) &&
              s.box.overlaps(moving[k].box))
            add(s, moving[k]);
        continue;
      }
      for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
          for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
            uint64_t key = cellKey(x, y, z);
            auto it = std::lower_bound(movingCells.begin(), movingCells.end(), std::make_pair(key, 0u));
            for (; it != movingCells.end() && it->first == key; ++it) {
              const Proxy& m = moving[it->second];
              if (!mayReport(s, m) || !s.box.overlaps(m.box)) continue;
              if (ownerCell(s.box, m.box, inv) != key) continue;
              add(s, m);
            }
          }
    }
  }
};

Physics::Physics(World& w) : world_(w), broad_(std::make_unique<Broad>()) {}
Physics::~Physics() = default;

const Physics::Memo* Physics::memoOf(const Collider& c, uint64_t chainPoseStamp) const {
  if (c.slot_ >= colliders_.size() || !(colliders_[c.slot_] == c.id())) return nullptr;
  Memo& m = broad_->memos[c.slot_];
  refreshMemo(m, c, chainPoseStamp, world_.poseClock());
  return &m;
}

Aabb Collider::worldBounds() const {
  if (auto* m = world().physics().memoOf(*this, gameObject().chainPoseStamp())) return m->box;
  return boundsOf(shapeOf(*this));
}

void Physics::addCollider(Collider& c) {
  if (c.slot_ < colliders_.size() && colliders_[c.slot_] == c.id()) return;
  c.slot_ = uint32_t(colliders_.size());
  colliders_.push_back(c.id());
  broad_->memos.emplace_back();
}

void Physics::removeCollider(Collider& c) {
  ComponentId id = c.id();
  endPairs([&](ComponentId side) { return side == id; });
  uint32_t slot = c.slot_;
  if (slot >= colliders_.size() || !(colliders_[slot] == id)) return;
  colliders_[slot] = colliders_.back();
  colliders_.pop_back();
  broad_->memos[slot] = broad_->memos.back();
  broad_->memos.pop_back();
  if (slot < colliders_.size())
    if (auto* moved = static_cast<Collider*>(world_.get(colliders_[slot]))) moved->slot_ = slot;
  c.slot_ = UINT32_MAX;
}

void Physics::findOverlaps() {
  Broad& bp = *broad_;
  bp.moving.clear();
  bp.statics.clear();
  bp.found.clear();
  uint64_t clock = world_.poseClock();
  for (uint32_t slot = 0; slot < colliders_.size(); ++slot) {
    ComponentId id = colliders_[slot];
    auto* col = static_cast<Collider*>(world_.get(id));
    if (!col || !col->alive() || !col->enabled_) continue;
    Proxy p;
    uint64_t stamp;
    p.obj = &col->gameObject();
    if (!chainOf(*p.obj, p.body, stamp)) continue;  // not active in the hierarchy
    Memo& m = bp.memos[slot];
    refreshMemo(m, *col, stamp, clock);
    if (!m.finite) continue;
    p.id = id;
    p.col = col;
    p.memo = &m;
    p.shape = &m.shape;
    p.box = m.box;
    p.trigger = col->isTrigger;
    (p.body ? bp.moving : bp.statics).push_back(p);
  }
  bp.placeStatics();
  bp.movingAgainstStatics();
  bp.movingAgainstMoving();
  std::sort(bp.found.begin(), bp.found.end(), [](const Broad::Found& x, const Broad::Found& y) {
    return x.key.a.index != y.key.a.index ? x.key.a.index < y.key.a.index : x.key.b.index < y.key.b.index;
  });
}

// ---- trigger reports -----------------------------------------------------------------------------

struct Physics::Event {
  PairKey key;
  World::TriggerPhase phase;
  PairState* st;  // node pointers stay valid until that pair is erased
};

namespace {
bool keyLess(const ComponentId& xa, const ComponentId& xb, const ComponentId& ya, const ComponentId& yb) {
  return xa.index != ya.index ? xa.index < ya.index : xb.index < yb.index;
}
}  // namespace

void Physics::step(double dt) {
  ++stepCount_;
  moveBodies(dt);
  findOverlaps();

  std::vector<Event> events;
  std::vector<Event> stays;
  for (const Broad::Found& f : broad_->found) {
    auto [it, fresh] = pairs_.try_emplace(f.key);
    PairState& st = it->second;
    st.lastStep = stepCount_;
    if (fresh) {
      st.recv[0] = f.a->obj->id();
      if (f.a->body && f.a->body != f.a->obj) st.recv[1] = f.a->body->id();
      st.recv[2] = f.b->obj->id();
      if (f.b->body && f.b->body != f.b->obj) st.recv[3] = f.b->body->id();
    }
    stays.push_back({f.key, fresh ? World::TriggerPhase::Enter : World::TriggerPhase::Stay, &st});
  }
  // Pairs not seen this step have separated or lost a side (disabled, deactivated).
  for (auto& [key, st] : pairs_)
    if (st.lastStep != stepCount_) events.push_back({key, World::TriggerPhase::Exit, &st});
  std::sort(events.begin(), events.end(),
            [](const Event& x, const Event& y) { return keyLess(x.key.a, x.key.b, y.key.a, y.key.b); });
  events.insert(events.end(), stays.begin(), stays.end());
  dispatch(events);
}

void Physics::report(PairState& st, int r, World::TriggerPhase phase) {
  if (st.recv[r].isNull()) return;
  uint8_t bit = uint8_t(1u << r);
  if (phase == World::TriggerPhase::Enter) st.entered |= bit;
  else if (!(st.entered & bit)) return;
  if (phase == World::TriggerPhase::Exit) st.entered &= uint8_t(~bit);
  GameObject* receiver = world_.get(st.recv[r]);
  GameObject* other = world_.get(r < 2 ? st.recv[2] : st.recv[0]);
  if (receiver && other) world_.reportTrigger(*receiver, *other, phase);
}

void Physics::erasePair(const PairKey& key) {
  if (pairs_.erase(key)) ++pairErasures_;
}

void Physics::dispatch(const std::vector<Event>& events) {
  // Each key comes once in `events`, so erasing the current exit leaves the other pointers good;
  // only a pair ended from elsewhere (a destroy) makes them look their pair up again.
  const uint64_t erasuresBefore = pairErasures_;
  for (const Event& e : events) {
    auto live = [&]() -> PairState* {
      if (pairErasures_ == erasuresBefore) return e.st;
      auto it = pairs_.find(e.key);
      return it == pairs_.end() ? nullptr : &it->second;
    };
    if (!live()) continue;  // ended meanwhile by a destroy
    for (int side = 0; side < 2; ++side) {
      if (e.phase == World::TriggerPhase::Exit) {
        // A side that no longer takes part (disabled, deactivated) hears nothing.
        auto* col = static_cast<Collider*>(world_.get(side == 0 ? e.key.a : e.key.b));
        if (!col || !col->participates()) continue;
      }
      for (int r = side * 2; r <= side * 2 + 1; ++r)
        if (PairState* st = live()) report(*st, r, e.phase);
    }
    if (e.phase == World::TriggerPhase::Exit) pairs_.erase(e.key);
  }
}

template <class Leaving>
void Physics::endPairs(Leaving leaving) {
  std::vector<PairKey> ending;
  for (auto& [key, st] : pairs_)
    if (leaving(key.a) || leaving(key.b)) ending.push_back(key);
  std::sort(ending.begin(), ending.end(),
            [](const PairKey& x, const PairKey& y) { return keyLess(x.a, x.b, y.a, y.b); });
  for (const PairKey& key : ending) {
    if (!pairs_.count(key)) continue;
    for (int side = 0; side < 2; ++side) {
      ComponentId self = side == 0 ? key.a : key.b;
      auto* col = static_cast<Collider*>(world_.get(self));
      if (leaving(self) || !col || !col->participates()) continue;
      for (int r = side * 2; r <= side * 2 + 1; ++r) {
        auto it = pairs_.find(key);
        if (it != pairs_.end()) report(it->second, r, World::TriggerPhase::Exit);
      }
    }
    erasePair(key);
  }
}

void Physics::objectLeaving(GameObject& root) {
  endPairs([&](ComponentId id) {
    Component* c = world_.get(id);
    return c && c->gameObject().isDescendantOf(root);
  });
}

// ---- queries -------------------------------------------------------------------------------------

std::vector<Collider*> Physics::overlapSolids(const Aabb& box) const {
  std::vector<Collider*> out;
  for (ComponentId id : colliders_) {
    auto* col = static_cast<Collider*>(world_.get(id));
    if (!col || col->isTrigger || !col->alive() || !col->enabled_) continue;
    GameObject* body;
    uint64_t stamp;
    if (!chainOf(col->gameObject(), body, stamp)) continue;
    if (memoOf(*col, stamp)->box.overlaps(box)) out.push_back(col);
  }
  return out;
}

float Physics::raycastSolid(Vec3 origin, Vec3 dir, float maxDistance) const {
  if (!origin.isFinite() || !dir.isFinite() || !(maxDistance >= 0)) return -1;
  Vec3 d = dir.normalized();
  if (d.sqrLength() == 0) return -1;
  float best = -1;
  for (ComponentId id : colliders_) {
    auto* col = static_cast<Collider*>(world_.get(id));
    if (!col || col->isTrigger || !col->alive() || !col->enabled_) continue;
    GameObject* body;
    uint64_t stamp;
    if (!chainOf(col->gameObject(), body, stamp)) continue;
    float t = raycast(memoOf(*col, stamp)->shape, origin, d, maxDistance);
    if (t >= 0 && t <= maxDistance && (best < 0 || t < best)) best = t;
  }
  return best;
}

// ---- character mover -----------------------------------------------------------------------------

void CharacterController::move(Vec3 motion) {
  if (!motion.isFinite() || !alive()) return;
  GameObject& o = gameObject();
  Physics& ph = world().physics();
  Shape cap = capsuleShape(o, center, radius, height);
  if (!finiteShape(cap)) return;

  // Everything solid the capsule could touch on the way, gathered once for the whole move.
  Aabb from = boundsOf(cap);
  Vec3 margin{0.01f, 0.01f, 0.01f};
  Aabb sweep{vmin(from.min, from.min + motion) - margin, vmax(from.max, from.max + motion) + margin};
  std::vector<const Shape*> solids;
  for (ComponentId id : ph.colliders_) {
    auto* col = static_cast<Collider*>(world().get(id));
    if (!col || col->isTrigger || !col->alive() || !col->enabled()) continue;
    GameObject* body;
    uint64_t stamp;
    if (!ph.chainOf(col->gameObject(), body, stamp) || body == &o) continue;
    const Physics::Memo* m = ph.memoOf(*col, stamp);
    if (m->finite && m->box.overlaps(sweep)) solids.push_back(&m->shape);
  }

  // Sub-steps of at most half the radius, so a thin wall is never stepped over.
  float maxStep = std::max(0.5f * cap.r, 0.02f);
  int steps = std::clamp(int(std::ceil(motion.length() / maxStep)), 1, 256);
  Vec3 stepMotion = motion / float(steps);
  Vec3 disp;
  bool grounded = false;
  for (int i = 0; i < steps; ++i) {
    disp += stepMotion;
    // Push out of the deepest overlap first; a few rounds settle corners.
    for (int iter = 0; iter < 4; ++iter) {
      Shape moved = cap;
      moved.c += disp;
      moved.p0 += disp;
      moved.p1 += disp;
      Contact deepest;
      for (const Shape* s : solids) {
        Contact ct = penetration(moved, *s);
        if (ct.depth > deepest.depth) deepest = ct;
      }
      if (deepest.depth <= 1e-6f) break;
      disp += deepest.normal * deepest.depth;
      if (deepest.normal.y > 0.5f) grounded = true;
    }
  }
  Vec3 start = o.position();
  o.setPosition(start + disp);
  grounded_ = grounded;
  float dt = world().deltaTime();
  velocity_ = dt > 0 ? (o.position() - start) / dt : Vec3{};
}

}  // namespace tt
