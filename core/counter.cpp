#include "core/counter.h"

#include "host/object.h"
#include "host/world.h"

namespace tt {

void Counter::start() { Recipt(); }

void Counter::Recipt() {
  GameObject* holder = tableholder.get();
  GameObject* templ = receipt.get();
  if (!holder || !templ) return;
  GameObject& r = world().clone(*templ, holder->position(), gameObject().rotation());
  r.setParent(holder, true);
  // Lies across the counter; no extra tilt, so receipts lie flat.
  r.setLocalRotation(r.localRotation() * Quat::yaw(-90.0f));
}

}  // namespace tt
