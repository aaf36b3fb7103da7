// Customers queueing along a path, counter or room alike: each stops behind the one ahead and
// steps forward, after a pause, once that one has moved on.
#pragma once
#include "core/animation_names.h"
#include "host/animator.h"
#include "host/component.h"
#include "host/spline.h"
#include "host/world.h"

namespace tt {

// The component's path follower while it still walks its path, else null.
inline SplineFollower* liveFollower(const Component& c) {
  SplineFollower* f = c.getComponent<SplineFollower>();
  return f && f->alive() ? f : nullptr;
}

// Stops behind the one ahead, standing idle.
inline void holdInQueue(SplineFollower& f, Animator* anim) {
  f.followSpeed = 0;
  if (anim) anim->setBool(anim_param::Idle, true);
}

// Walks on at `speed` once the one ahead has moved on.
inline void stepForwardInQueue(SplineFollower& f, Animator* anim, float speed) {
  f.followSpeed = speed;
  if (anim) anim->setBool(anim_param::Idle, false);
}

}  // namespace tt
