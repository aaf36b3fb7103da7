#include "core/camera_follow.h"

#include "host/object.h"

namespace tt {

void CameraFollow::lateUpdate() {
  GameObject* target = camTarget.get();
  if (!target) return;  // no live target: the camera stays where it is
  Vec3 t = target->position();
  Vec3 goal{t.x, t.y + height, t.z - distance};
  GameObject& cam = gameObject();
  cam.setPosition(smoothDamp(cam.position(), goal, velocity, smoothness, deltaTime()));
}

}  // namespace tt
