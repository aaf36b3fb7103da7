// Colliders and bodies: their fields and how they sign on with the world's physics.
#include "host/colliders.h"

#include "host/broad_phase.h"
#include "host/narrow_phase.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt {

// Visitors write (scene loading, cloning) as well as read: the fields count as changed either way.
void Collider::colliderFields(FieldVisitor& v) {
  v("isTrigger", isTrigger_);
  v("center", center_);
  v("enabled", enabled_);
  fieldsChanged();
}

// A collider not yet registered has no step memory to keep fresh: registering reads it whole.
void Collider::fieldsChanged() {
  if (slot_ != UINT32_MAX) world().noteColliderChanged(id(), listedRound_);
}

bool Collider::participates() const { return alive() && enabled_ && gameObject().activeInHierarchy(); }

GameObject* Collider::bodyObject() const { return world().physics().bodyOf(gameObject()); }

Aabb Collider::worldBounds() const {
  if (auto* m = world().physics().memoOf(*this, gameObject().chainPoseStamp())) return m->box;
  return narrow::boundsOf(narrow::shapeOf(*this));
}

void Collider::awake() { world().physics().addCollider(*this); }
void Collider::onDestroy() { world().physics().removeCollider(*this); }

void RigidBody::awake() { world().physics().addBody(*this); }
void RigidBody::onDestroy() { world().physics().removeBody(*this); }
void CharacterController::awake() { world().physics().addBody(*this); }
void CharacterController::onDestroy() { world().physics().removeBody(*this); }

}  // namespace tt
