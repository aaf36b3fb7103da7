/*
 * Both answers come from world positions and the parent chain at the time of the call.
 */
#include "app/render/fills.h"

#include <algorithm>

#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

bool fillsOnFloor(const GameObject& o) {
  const GameObject* p = o.parent();
  float base = p ? p->position().y : 0.0f;
  // Both limits must hold: 0.2 above a parent at 0.4 is 0.6, so not on the floor.
  return o.position().y - base < 0.3f && o.position().y < 0.5f;
}

float floorFillRadius(const GameObject& o) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (const Visual* v = p->getComponent<Visual>()) {
      Vec3 s = scale(v->size, p->lossyScale());
      // A 2 x 1 footprint gives 0.42, inside its half-width of 0.5.
      return std::max(0.3f, 0.42f * std::min(s.x, s.z));
    }
  return 1.0f;
}

}  // namespace tt::app
