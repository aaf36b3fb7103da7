// Queries against the solid colliders: overlap with a box, ray casts.
#include "host/broad_phase.h"
#include "host/narrow_phase.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt {

std::vector<Collider*> Physics::overlapSolids(const Aabb& box) const {
  std::vector<Collider*> out;
  for (ComponentId id : colliders_) {
    auto* col = static_cast<Collider*>(world_.get(id));
    if (!col || col->isTrigger() || !col->alive() || !col->enabled_) continue;
    GameObject* body;
    uint64_t stamp;
    // One walk up the parents gives the active state, the body and the newest pose stamp;
    // templates fail here too.
    if (!chainOf(col->gameObject(), body, stamp)) continue;
    // The id comes from colliders_, so memoOf finds its slot and needs no null check; the stamp
    // lets it refresh a shape whose chain moved since the last step.
    if (memoOf(*col, stamp)->box.overlaps(box)) out.push_back(col);
  }
  return out;
}

void Physics::staticSolidBounds(std::vector<Aabb>& out, bool (*skip)(const GameObject&)) const {
  for (ComponentId id : colliders_) {
    auto* col = static_cast<Collider*>(world_.get(id));
    if (!col || col->isTrigger() || !col->alive() || !col->enabled_) continue;
    GameObject* body;
    uint64_t stamp;
    // skip is called without a null check, and only for active colliders with no body.
    if (!chainOf(col->gameObject(), body, stamp) || body || skip(col->gameObject())) continue;
    const Aabb& b = memoOf(*col, stamp)->box;
    if (b.min.isFinite() && b.max.isFinite()) out.push_back(b);
  }
}

float Physics::raycastSolid(Vec3 origin, Vec3 dir, float maxDistance) const {
  // Written as a negation so that a NaN maxDistance is refused too.
  if (!origin.isFinite() || !dir.isFinite() || !(maxDistance >= 0)) return -1;
  Vec3 d = dir.normalized();
  if (d.sqrLength() == 0) return -1;
  float best = -1;
  for (ComponentId id : colliders_) {
    auto* col = static_cast<Collider*>(world_.get(id));
    if (!col || col->isTrigger() || !col->alive() || !col->enabled_) continue;
    GameObject* body;
    uint64_t stamp;
    if (!chainOf(col->gameObject(), body, stamp)) continue;
    float t = narrow::raycast(memoOf(*col, stamp)->shape, origin, d, maxDistance);
    // A negative best means no hit yet: distances 7, 3, 5 leave best at 7, 3, 3. A hit at 0
    // counts.
    if (t >= 0 && t <= maxDistance && (best < 0 || t < best)) best = t;
  }
  return best;
}

}  // namespace tt
