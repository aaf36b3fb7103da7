#include "app/render/camera.h"

#include <algorithm>
#include <cmath>

#include "core/camera_follow.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

// Upright views keep the width a view of this aspect shows.
constexpr float kUprightWidth = 0.7f;

View sceneView(const World& world, int w, int h) {
  View v;
  v.w = w, v.h = h;
  float aspect = float(w) / float(std::max(h, 1));
  float fov = 50;
  Vec3 eye{0, 12, -12}, forward{0, -0.7f, 0.7f};
  if (const Camera* cam = world.findFirstInScene<Camera>()) {
    const GameObject& o = cam->gameObject();
    fov = std::clamp(cam->fieldOfView, 10.0f, 120.0f);
    eye = o.position();
    forward = o.rotation() * Vec3{0, 0, 1};
    // A follow camera left unrotated in the scene looks at what it follows.
    const auto* follow = o.getComponent<CameraFollow>();
    if (o.rotation() == Quat{} && follow && follow->camTarget.get())
      forward = follow->camTarget.get()->position() - eye;
  }
  if (forward.sqrLength() < 1e-6f) forward = {0, 0, 1};
  Vec3 up = std::fabs(forward.normalized().y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
  float tanHalf = std::tan(fov * kDeg2Rad * 0.5f);
  // Phones held upright: keep the town's width as a near-square view would show it, so the
  // player still sees the counter and the stops beside it.
  if (aspect < kUprightWidth) tanHalf = tanHalf * kUprightWidth / aspect;
  float fovY = 2 * std::atan(tanHalf);
  // Widened like that, an upright view also reaches past the town into the sky; it is shifted up
  // so that band goes and the floor around the player shows instead. The camera itself is the scene's.
  float shift = std::clamp((kUprightWidth - aspect) * 0.8f, 0.0f, 0.15f);
  v.viewProj = Mat4::translate({0, shift, 0}) * Mat4::perspective(fovY, aspect, 0.3f, 400.0f) *
               Mat4::lookAlong(eye, forward, up);
  v.eye = eye;
  v.focalPx = float(h) * 0.5f / tanHalf;
  return v;
}

bool View::project(Vec3 p, float& sx, float& sy, float& depth) const {
  float cw = viewProj.w(p);
  if (cw < 0.3f) return false;  // behind the camera
  Vec3 c = viewProj.point(p);
  sx = (c.x / cw * 0.5f + 0.5f) * float(w);
  sy = (0.5f - c.y / cw * 0.5f) * float(h);
  depth = cw;
  return sx > -200 && sx < float(w) + 200 && sy > -200 && sy < float(h) + 200;
}

}  // namespace tt::app
