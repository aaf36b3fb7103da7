// The character mover: moves a capsule through the solid colliders, sliding along them.
#include <algorithm>
#include <cmath>

#include "host/broad_phase.h"
#include "host/float_to_int.h"
#include "host/narrow_phase.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt {

using narrow::Contact;
using narrow::Shape;

void CharacterController::move(Vec3 motion) {
  if (!motion.isFinite() || !alive()) return;
  GameObject& o = gameObject();
  Physics& ph = world().physics();
  Shape cap = narrow::capsuleShape(o, center, radius, height);
  if (!narrow::finiteShape(cap)) return;

  // Everything solid the capsule could touch on the way, gathered once for the whole move.
  Aabb from = narrow::boundsOf(cap);
  Vec3 margin{0.01f, 0.01f, 0.01f};
  Aabb sweep{vmin(from.min, from.min + motion) - margin, vmax(from.max, from.max + motion) + margin};
  std::vector<const Shape*> solids;
  const std::vector<ComponentId>& all = ph.colliders_;
  auto readCollider = [&](size_t k) {
    auto* col = static_cast<Collider*>(world().get(all[k]));
    if (!col || col->isTrigger() || !col->alive() || !col->enabled()) return;
    GameObject* body;
    uint64_t stamp;
    if (!ph.chainOf(col->gameObject(), body, stamp) || body == &o) return;
    const Physics::Memo* m = ph.memoOf(*col, stamp);
    if (m->finite && m->box.overlaps(sweep)) solids.push_back(&m->shape);
  };
  if (ph.markStale()) {
    // A collider nothing changed since the last step is read from what that step saw of it; the
    // few that changed are read themselves, in the same slot order.
    const std::vector<Physics::Memo>& memos = ph.broad_->memos;
    const uint64_t round = ph.round_;
    for (size_t k = 0; k < all.size(); ++k) {
      const Physics::Memo& m = memos[k];
      if (m.staleRound == round) readCollider(k);
      else if (m.seenIn && !m.seenTrigger && m.seenBody != &o && m.box.overlaps(sweep)) solids.push_back(&m.shape);
    }
  } else {
    for (size_t k = 0; k < all.size(); ++k) {
      if (k + 8 < all.size()) world().prefetchComponent(all[k + 8]);  // scattered over the heap
      readCollider(k);
    }
  }

  // Sub-steps of at most half the radius, so a thin wall is never stepped over.
  float maxStep = std::max(0.5f * cap.r, 0.02f);
  int steps = clampedInt(std::ceil(motion.length() / maxStep), 1, 256);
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
        Contact ct = narrow::penetration(moved, *s);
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
