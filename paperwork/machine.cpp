#include "paperwork/machine.h"

#include "host/object.h"
#include "host/world.h"

namespace tt {

void Machine::start() {
  invoke("Waittimer", 5.0);
  if (GameObject* out = finalcouriesposition.get()) out->setActive(true);
  paperY = 0.1f;
}

void Machine::Waittimer() { istimeover = true; }

void Machine::fixedUpdate() {
  GameObject& self = gameObject();
  if (self.childCount() <= kFrameChildren || !istimeover) return;
  invoke("Waittimer", 2.0);

  if (GameObject* out = finalcouriesposition.get(); out && finalcouries) {
    // Created at the output point's local coordinates, then moved under it to its world point.
    GameObject& product = world().clone(*finalcouries.get(), out->localPosition(), Quat::identity());
    product.setParent(out, true);
    product.setPosition(out->position());
    if (Paper* p = product.getComponent<Paper>()) p->pt = Paper::third_state;
  }
  istimeover = false;

  // Stock is used up from the highest child index down.
  world().destroy(self.child(self.childCount() - 1));

  if (GameObject* holder = machineholder.get()) {
    Vec3 p = holder->position();
    p.y -= paperY;
    holder->setPosition(p);
  }
}

}  // namespace tt
