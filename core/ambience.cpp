#include "core/ambience.h"

#include "core/animation_names.h"
#include "host/services.h"
#include "host/world.h"

namespace tt {

void RagDoll::start() {
  time = random().range(1.0f, 4.0f);
  animator_ = getComponent<Animator>();
}

void RagDoll::update() {
  counter += deltaTime();
  // Kept disabled every frame, in case something else switches it back on.
  if (counter > time)
    if (Animator* a = animator_.get()) a->enabled = false;
}

void poses::start() {
  // A scene value of 1..12 is kept; a random draw is 1..11 (never 12).
  if (pose <= 0) pose = random().range(1, 12);
  if (pose > 12) pose = random().range(1, 12);
  if (Animator* a = getComponent<Animator>()) a->setInteger(anim_param::pose, pose);
}

}  // namespace tt
